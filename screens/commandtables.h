#pragma once
// The two command tables, as data: the menu movie's commands and the lesson
// movies' commands, each with its action and the content it names.
#include <QString>
#include <span>

namespace tavrin {

enum class MenuAction { Exit, OpenLesson };

struct MenuCommand {
    const char16_t* command;
    MenuAction action;
    int lesson;             // 0 for exit
    const char* movie;      // relative content paths; null for exit
    const char* firstPage;
};

// "exit" first; then "01".."09" and "mn1".."mn4" for lessons 1 to 13.
std::span<const MenuCommand> menuCommands();

enum class LessonAction { Back, Exit, ShowPage };

struct LessonCommand {
    const char16_t* command;
    LessonAction action;
    int unit;               // section codes only
    int page;
    const char* pagePath;   // relative content path; null for back and exit
};

// "back", "exit", then the 45 section codes "1-1" .. "13-2".
std::span<const LessonCommand> lessonCommands();

// The exact, case-sensitive test of a whole command, code unit by code unit.
inline bool commandIs(const QString& command, const char16_t* literal)
{
    return command == QStringView(literal);
}

}  // namespace tavrin

#pragma once
// The two command tables, as data: the menu movie's commands and the lesson
// movies' commands, each with its action and the part of the course it
// opens. The files are the course's own table; the strings the movies raise
// are written here, once. No Qt here: the demo course gives its buttons
// these commands.
#include "content/contentlayout.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <span>

namespace tavrin {

enum class MenuAction { Exit, OpenLesson };

struct MenuCommand {
    const char16_t* command;
    MenuAction action;
    int lesson;  // 0 for exit
};

// "exit" first; then "01".."09" and "mn1".."mn4" for lessons 1 to 13.
inline constexpr MenuCommand kMenuCommands[] = {
    {u"exit", MenuAction::Exit, 0},       {u"01", MenuAction::OpenLesson, 1},   {u"02", MenuAction::OpenLesson, 2},
    {u"03", MenuAction::OpenLesson, 3},   {u"04", MenuAction::OpenLesson, 4},   {u"05", MenuAction::OpenLesson, 5},
    {u"06", MenuAction::OpenLesson, 6},   {u"07", MenuAction::OpenLesson, 7},   {u"08", MenuAction::OpenLesson, 8},
    {u"09", MenuAction::OpenLesson, 9},   {u"mn1", MenuAction::OpenLesson, 10}, {u"mn2", MenuAction::OpenLesson, 11},
    {u"mn3", MenuAction::OpenLesson, 12}, {u"mn4", MenuAction::OpenLesson, 13},
};

// The section code of each page of the course, in the order of its pages.
inline constexpr const char16_t* kSectionCodes[] = {
    u"1-1", u"1-2",  u"1-3",  u"1-4",  u"2-1",  u"2-2",  u"2-3",  u"2-4",  u"3-1",  u"3-2", u"3-3", u"3-4",
    u"4-1", u"4-2",  u"4-3",  u"4-4",  u"5-1",  u"5-2",  u"5-3",  u"5-4",  u"6-1",  u"6-2", u"6-3", u"6-4",
    u"7-1", u"7-2",  u"7-3",  u"7-4",  u"8-1",  u"8-2",  u"8-3",  u"8-4",  u"9-1",  u"9-2", u"9-3", u"9-4",
    u"9-5", u"10-1", u"10-2", u"11-1", u"11-2", u"12-1", u"12-2", u"13-1", u"13-2",
};
static_assert(std::size(kSectionCodes) == content::kPageCount, "one section code for each page");

enum class LessonAction { Back, Exit, ShowPage };

struct LessonCommand {
    const char16_t* command;
    LessonAction action;
    const content::Page* page;  // section codes only
};

// "back", "exit", then the section codes "1-1" .. "13-2".
inline constexpr std::array<LessonCommand, 2 + content::kPageCount> kLessonCommands = [] {
    std::array<LessonCommand, 2 + content::kPageCount> rows{};
    rows[0] = {u"back", LessonAction::Back, nullptr};
    rows[1] = {u"exit", LessonAction::Exit, nullptr};
    for (std::size_t i = 0; i < content::kPageCount; ++i)
        rows[2 + i] = {kSectionCodes[i], LessonAction::ShowPage, &content::kPages[i]};
    return rows;
}();

constexpr std::span<const MenuCommand> menuCommands()
{
    return kMenuCommands;
}

constexpr std::span<const LessonCommand> lessonCommands()
{
    return kLessonCommands;
}

}  // namespace tavrin

// Stage geometry of the demo course, and its structure as the course's and
// the screens' tables give it, shared by its generator and by tests that
// click its buttons. Coordinates are stage pixels, origin top left.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/contentlayout.h"
#include "screens/commandtables.h"
#include "screens/screensizes.h"

namespace tavrin::democourse {

struct Box {
    int x, y, w, h;
    constexpr bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    constexpr int centerX() const { return x + w / 2; }
    constexpr int centerY() const { return y + h / 2; }
    friend constexpr bool operator==(const Box&, const Box&) = default;
};

struct Point {
    int x, y;
};

// Both movie controls show their movie at one size, the stage's.
inline constexpr int kStageWidth = TshowFlashSizes::kMovieWidth;
inline constexpr int kStageHeight = TshowFlashSizes::kMovieHeight;
static_assert(TzymSizes::kMovieWidth == kStageWidth && TzymSizes::kMovieHeight == kStageHeight);
inline constexpr int kLessonCount = content::kLessonCount;

// The lesson screen lays its HTML page over this part of a lesson movie.
inline constexpr Box kPageArea{TshowFlashSizes::kPageLeft, TshowFlashSizes::kPageTop, TshowFlashSizes::kPageWidth,
                               TshowFlashSizes::kPageHeight};

// A point free of buttons and labels on the menu and on every lesson movie.
inline constexpr Point kBackgroundSample{60, 720};

// Pages of unit U; lesson N teaches unit N.
constexpr int pageCount(int unit)
{
    return static_cast<int>(content::unitPages(unit).size());
}

// A relative content path as a path below the course's image/ folder.
inline std::string belowImage(std::string_view relative)
{
    std::string path(relative.substr(relative.find('\\') + 1));
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

inline std::string introPath()
{
    return belowImage(content::kIntroVideo);
}
inline std::string menuPath()
{
    return belowImage(content::kMenuMovie);
}
inline std::string lessonPath(int lesson)
{
    return belowImage(content::lessonMovie(lesson));
}
inline std::string pagePath(int unit, int page)
{
    return belowImage(content::unitPages(unit)[page - 1].path);
}

// The commands are ASCII; the movies raise them as such.
inline std::string ascii(const char16_t* command)
{
    std::string text;
    for (; *command; ++command)
        text.push_back(static_cast<char>(*command));
    return text;
}

// The menu's commands, in button order: lessons 1 to 13, then exit.
inline std::vector<std::string> menuCommands()
{
    std::vector<std::string> commands;
    for (int lesson = 1; lesson <= kLessonCount; ++lesson)
        for (const MenuCommand& row : tavrin::menuCommands())
            if (row.lesson == lesson)
                commands.push_back(ascii(row.command));
    for (const MenuCommand& row : tavrin::menuCommands())
        if (row.action == MenuAction::Exit)
            commands.push_back(ascii(row.command));
    return commands;
}

inline std::string menuLabel(int index)
{
    return index < kLessonCount ? "Lesson " + std::to_string(index + 1) : "Exit";
}

// Two columns of seven: lessons 1-7 on the left, 8-13 and Exit on the right.
constexpr Box menuButtonRect(int index)
{
    return {182 + (index / 7) * 360, 170 + (index % 7) * 70, 300, 56};
}

// "back", "exit", then the section code of each page of the lesson's unit.
inline std::vector<std::string> lessonCommands(int lesson)
{
    std::vector<std::string> commands;
    for (const LessonCommand& row : tavrin::lessonCommands())
        if (!row.page || row.page->unit == lesson)
            commands.push_back(ascii(row.command));
    return commands;
}

inline std::string lessonLabel(std::string_view command)
{
    if (command == "back")
        return "Back";
    if (command == "exit")
        return "Exit";
    const auto dash = command.find('-');
    return "Page " + std::string(dash == std::string_view::npos ? command : command.substr(dash + 1));
}

// Back and Exit in the top strip, the page buttons down the left strip: all
// clear of kPageArea. Empty for a command the lesson does not have.
inline std::optional<Box> lessonButtonRect(int lesson, std::string_view command)
{
    const std::vector<std::string> commands = lessonCommands(lesson);
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i] != command)
            continue;
        if (i < 2)
            return Box{720 + static_cast<int>(i) * 152, 44, 136, 60};
        return Box{16, 170 + static_cast<int>(i - 2) * 76, 137, 56};
    }
    return std::nullopt;
}

// The fixture movie's one button, raising FSCommand("clicked", "button").
inline constexpr Box kFixtureButton{412, 344, 200, 80};

}  // namespace tavrin::democourse

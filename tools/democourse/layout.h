// Structure and stage geometry of the demo course, shared by its generator and
// by tests that click its buttons. Coordinates are stage pixels of a
// 1024 x 768 movie, origin top left.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

inline constexpr int kStageWidth = 1024;
inline constexpr int kStageHeight = 768;
inline constexpr int kLessonCount = 13;

// The lesson screen lays its HTML page over this part of a lesson movie.
inline constexpr Box kPageArea{169, 149, 1016 - 169, 757 - 149};

// A point free of buttons and labels on the menu and on every lesson movie.
inline constexpr Point kBackgroundSample{60, 720};

// Pages of unit U; lesson N teaches unit N.
constexpr int pageCount(int unit) {
  if (unit >= 1 && unit <= 8) return 4;
  if (unit == 9) return 5;
  if (unit >= 10 && unit <= kLessonCount) return 2;
  return 0;
}

inline std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Paths below the course's image/ folder.
inline std::string introPath() { return "flash/ptdh.wmv"; }
inline std::string menuPath() { return "flash/zym.swf"; }
inline std::string lessonPath(int lesson) { return "flash/" + twoDigits(lesson) + ".swf"; }
inline std::string pagePath(int unit, int page) {
  return "web/unit" + std::to_string(unit) + "/index" + std::to_string(page) + ".html";
}

// The menu's commands, in button order: lessons 1-9 are "01".."09", lessons
// 10-13 are "mn1".."mn4", then "exit".
inline std::vector<std::string> menuCommands() {
  std::vector<std::string> commands;
  for (int lesson = 1; lesson <= kLessonCount; ++lesson)
    commands.push_back(lesson <= 9 ? twoDigits(lesson) : "mn" + std::to_string(lesson - 9));
  commands.push_back("exit");
  return commands;
}

inline std::string menuLabel(int index) {
  return index < kLessonCount ? "Lesson " + std::to_string(index + 1) : "Exit";
}

// Two columns of seven: lessons 1-7 on the left, 8-13 and Exit on the right.
constexpr Box menuButtonRect(int index) {
  return {182 + (index / 7) * 360, 170 + (index % 7) * 70, 300, 56};
}

// "back", "exit", then one command "N-P" for each page of the lesson's unit.
inline std::vector<std::string> lessonCommands(int lesson) {
  std::vector<std::string> commands{"back", "exit"};
  for (int page = 1; page <= pageCount(lesson); ++page)
    commands.push_back(std::to_string(lesson) + "-" + std::to_string(page));
  return commands;
}

inline std::string lessonLabel(std::string_view command) {
  if (command == "back") return "Back";
  if (command == "exit") return "Exit";
  const auto dash = command.find('-');
  return "Page " + std::string(dash == std::string_view::npos ? command : command.substr(dash + 1));
}

// Back and Exit in the top strip, the page buttons down the left strip: all
// clear of kPageArea. Empty for a command the lesson does not have.
inline std::optional<Box> lessonButtonRect(int lesson, std::string_view command) {
  const std::vector<std::string> commands = lessonCommands(lesson);
  for (size_t i = 0; i < commands.size(); ++i) {
    if (commands[i] != command) continue;
    if (i < 2) return Box{720 + static_cast<int>(i) * 152, 44, 136, 60};
    return Box{16, 170 + static_cast<int>(i - 2) * 76, 137, 56};
  }
  return std::nullopt;
}

// The fixture movie's one button, raising FSCommand("clicked", "button").
inline constexpr Box kFixtureButton{412, 344, 200, 80};

}  // namespace tavrin::democourse

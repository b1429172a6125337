// The demo course's screens as movies and pages, and the files that hold them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/swf/swfwriter.h"

namespace tavrin::democourse {

swf::Movie menuMovie();
swf::Movie lessonMovie(int lesson);
std::string pageHtml(int unit, int page);

struct Command {
    std::string command, args;
};

// Raises each command on its own frame (1, 2, ...), then stops; its button in
// kFixtureButton raises FSCommand("clicked", "button").
swf::Movie fixtureMovie(const std::vector<Command>& commands);

// Throws std::runtime_error when a file cannot be written.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::filesystem::path& path, const std::string& text);

// Writes the menu, the lesson movies and the pages below imageDir (not the
// intro video).
void writeScreens(const std::filesystem::path& imageDir);

}  // namespace tavrin::democourse

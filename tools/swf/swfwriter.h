// Writes small AVM1 Flash movies: coloured rectangles, device-font labels and
// buttons that raise FSCommands, enough for demo courses and test fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::swf {

struct Rgb {
    uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Positions and sizes are in pixels; strings are UTF-8.
struct Label {
    int x, y, w, h;
    std::string text;
    Rgb color{0, 0, 0};
    int size = 20;
};

// Raises FSCommand(command, args) when released over it.
struct Button {
    int x, y, w, h;
    Rgb face;
    std::string label;
    std::string command;
    std::string args;
};

struct Rect {
    int x, y, w, h;
    Rgb fill;
};

// frame is 1-based.
struct FrameCommand {
    int frame;
    std::string command;
    std::string args;
};

// Run each time its frame plays: getURL(url, target) opens url in a window
// (a "javascript:" URL runs in the page), or, with variables set,
// loadVariables(url, target) reads name=value pairs from url into the
// variables of the target clip.
struct FrameLoad {
    int frame;
    std::string url;
    std::string target;
    bool variables = false;
};

// FSCommand(command, the value of a variable), each time its frame plays.
struct FrameReport {
    int frame;
    std::string command;
    std::string variable;
};

struct Movie {
    int width = 1024, height = 768;
    double fps = 24;
    int frames = 1;
    bool stopAtEnd = true;  // otherwise a movie of several frames loops
    Rgb background{255, 255, 255};
    std::vector<Rect> rects;  // drawn first, then labels, then buttons
    std::vector<Label> labels;
    std::vector<Button> buttons;
    std::vector<FrameCommand> frameCommands;  // on each frame: commands, then loads, then reports
    std::vector<FrameLoad> frameLoads;
    std::vector<FrameReport> frameReports;
};

// An uncompressed SWF (version 10, ActionScript 1/2). Throws
// std::invalid_argument for a movie that cannot be written (no frames, a
// command on a frame the movie lacks, a non-positive size, a NUL in a string).
std::vector<uint8_t> write(const Movie& movie);

// The bit-packed RECT record for bounds given in twips (1/20 pixel).
std::vector<uint8_t> encodeRect(int xMin, int xMax, int yMin, int yMax);

}  // namespace tavrin::swf

// Decodes the parts of a SWF file that tavrin_swf writes, independently of the
// writer, so tests can check the bytes. Throws std::runtime_error on anything
// malformed or truncated.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace swfread {

struct Color {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Bounds {
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // twips
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Tag {
    int code = 0;
    std::vector<uint8_t> body;
};

struct Header {
    std::string signature;
    int version = 0;
    uint32_t declaredLength = 0;
    Bounds frame;
    double fps = 0;
    int frameCount = 0;
    std::vector<Tag> tags;
};

Header parseHeader(const std::vector<uint8_t>& file);
Bounds decodeRect(const std::vector<uint8_t>& bytes);

// An action as text: "fscommand(CMD,ARGS)" for getURL("FSCommand:CMD", ARGS),
// "geturl(URL,TARGET)" for another getURL, "push(S)" for each string pushed,
// "getvariable", "geturl2(FLAGS)", "stop", or "action 0xNN".
using Actions = std::vector<std::string>;

struct Shape {
    Bounds bounds;
    std::vector<Color> fills;
    Bounds outline;  // extent of the pen's path
    bool closed = false;
    int fillStyle1 = 0, fillStyle0 = 0;
};

struct Text {
    Bounds bounds;
    int flags1 = 0, flags2 = 0;
    int fontId = 0;
    int height = 0;  // twips
    Color color;
    int alpha = 0;
    int align = -1;
    std::string variable, text;
};

struct Font {
    std::string name;
    int glyphs = 0;
    int flags = 0;
};

struct ButtonRecord {
    int states = 0;  // 1 up, 2 over, 4 down, 8 hit
    int id = 0, depth = 0;
    int x = 0, y = 0;  // twips
};

struct ButtonCondition {
    int conditions = 0;  // first byte << 8 | second byte, as stored
    Actions actions;
};

struct Button {
    std::vector<ButtonRecord> records;
    std::vector<ButtonCondition> conditions;
};

struct Placement {
    int depth = 0, id = 0;
    int x = 0, y = 0;  // twips
};

struct Movie {
    Header header;
    int fileAttributes = -1;
    int tagsBeforeFileAttributes = 0;
    std::vector<Color> backgrounds;
    std::map<int, Shape> shapes;
    std::map<int, Text> texts;
    std::map<int, Font> fonts;
    std::map<int, Button> buttons;
    std::vector<Placement> placements;  // in file order
    std::vector<Actions> frames;        // the frame actions of each shown frame
    bool endsWithEnd = false;
};

Movie decode(const std::vector<uint8_t>& file);

// A placed button as a user sees it, in stage pixels.
struct StageButton {
    int x, y, w, h;  // the hit area
    std::string caption;
    std::string command, args;
    int conditions;
};
std::vector<StageButton> stageButtons(const Movie& movie);

}  // namespace swfread

/*
 * Splices a frame command into SWF movies at the byte level. The action's bytes are not encoded by
 * hand: a tiny donor movie goes through the SWF writer and its action tag is cut out. The same tag
 * walk then finds the place for it in the real movie. Marking the course rewrites its files in
 * place, and a second run leaves their bytes as they were.
 */
#include "bench/markers.h"

#include "tools/swf/swfwriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tavrin::bench {

namespace {

constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kDoAction = 12;

// A half-open byte range over header and body, so a tag can be copied whole, or another put before
// it, by offsets alone.
struct Tag {
    uint16_t code;
    size_t start;  // of its header
    size_t end;
};

// The tags of an uncompressed SWF, after its header and frame fields.
std::vector<Tag> tagsOf(const std::vector<uint8_t>& swf)
{
    if (swf.size() < 9 || swf[0] != 'F' || swf[1] != 'W' || swf[2] != 'S')
        throw std::invalid_argument("not an uncompressed SWF");
    // The frame rectangle opens with a 5-bit width for its four fields. With a width of 15 it
    // takes 5 + 60 = 65 bits, so 9 bytes, and the tags start at 8 + 9 + 4 = 21; the 4 are the
    // frame rate and frame count.
    const unsigned rectBits = 5 + 4 * (swf[8] >> 3);
    size_t at = 8 + (rectBits + 7) / 8 + 4;
    std::vector<Tag> tags;
    while (at + 2 <= swf.size()) {
        const uint16_t head = uint16_t(swf[at] | swf[at + 1] << 8);
        size_t length = head & 0x3F;
        size_t body = at + 2;
        // A six-bit length of 0x3F means that the real length follows as 32 bits, low byte first.
        if (length == 0x3F) {
            if (body + 4 > swf.size())
                throw std::invalid_argument("cut SWF tag");
            length = size_t(swf[body]) | size_t(swf[body + 1]) << 8 | size_t(swf[body + 2]) << 16
                     | size_t(swf[body + 3]) << 24;
            body += 4;
        }
        // Checked before the tag is stored, so the ranges handed back lie inside the buffer.
        if (body + length > swf.size())
            throw std::invalid_argument("cut SWF tag");
        tags.push_back({uint16_t(head >> 6), at, body + length});
        if (head >> 6 == 0)
            break;
        at = body + length;
    }
    return tags;
}

// The DoAction tag the SWF writer makes for FSCommand(command, args) alone.
std::vector<uint8_t> markerAction(const std::string& name)
{
    swf::Movie donor;
    donor.width = donor.height = 1;
    donor.stopAtEnd = false;
    donor.frameCommands.push_back({1, kMarkerCommand, name});
    const std::vector<uint8_t> bytes = swf::write(donor);
    for (const Tag& t : tagsOf(bytes))
        if (t.code == kDoAction)
            return {bytes.begin() + long(t.start), bytes.begin() + long(t.end)};
    throw std::logic_error("the SWF writer made no action for a frame command");
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<std::string> courseMovies()
{
    std::vector<std::string> names{"zym"};
    for (int lesson = 1; lesson <= 13; ++lesson)
        names.push_back((lesson < 10 ? "0" : "") + std::to_string(lesson));
    return names;
}

std::vector<uint8_t> withMarker(const std::vector<uint8_t>& swf, const std::string& name)
{
    const std::vector<uint8_t> action = markerAction(name);
    // The whole tag is compared, name included, so only a marker for this same movie counts as
    // present.
    if (std::search(swf.begin(), swf.end(), action.begin(), action.end()) != swf.end())
        return swf;
    const std::vector<Tag> tags = tagsOf(swf);
    const auto firstFrame = std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == kShowFrame; });
    if (firstFrame == tags.end())
        throw std::invalid_argument("SWF without a frame");
    std::vector<uint8_t> out(swf.begin(), swf.begin() + long(firstFrame->start));
    out.insert(out.end(), action.begin(), action.end());
    out.insert(out.end(), swf.begin() + long(firstFrame->start), swf.end());
    // The header's file length, low byte first at offsets 4 to 7, has to grow with the inserted
    // tag.
    const uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(size >> (8 * i));
    return out;
}

void markCourse(const std::filesystem::path& folder)
{
    for (const std::string& name : courseMovies()) {
        const std::filesystem::path movie = folder / "image" / "flash" / (name + ".swf");
        // The movie is read in full before the next line opens it, since trunc empties the file.
        const std::vector<uint8_t> marked = withMarker(readFile(movie), name);
        std::ofstream out(movie, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(marked.data()), std::streamsize(marked.size()));
        // Flushing here brings a failed open or write to light; the stream's destructor would not
        // report it.
        if (!out.flush())
            throw std::runtime_error("cannot write " + movie.string());
    }
}

}  // namespace tavrin::bench

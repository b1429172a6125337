/*
 * Decodes an SWF movie from bytes into plain structs and throws std::runtime_error on constructs
 * outside the small subset it expects. decode has parseHeader split the file into header and tags,
 * then runs a fresh Reader over each tag body and passes it to the read function for that kind of
 * tag. Those functions share the Reader's position and leftover bits, so fields must be read in
 * file order, even the ones whose values are dropped. stageButtons works afterwards on the
 * finished Movie, joining placements, buttons, shapes and texts by id.
 */
#include "tools/swfreader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <tuple>

namespace swfread {
namespace {

// A cursor over a vector it only references, so the vector must outlive it. Byte reads drop
// leftover bits first; bit reads continue within the current byte and run on into the next.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& data, size_t begin = 0, size_t end = SIZE_MAX)
        : data_(data), pos_(begin), end_(std::min(end, data.size()))
    {
    }

    bool atEnd() const { return pos_ >= end_ && bitCount_ == 0; }
    size_t pos() const { return pos_; }
    // Counts whole untouched bytes: a byte that bit reads have begun is already behind pos_, so
    // padding bits at the end of a tag don't count as left over.
    size_t remaining() const { return end_ - pos_; }

    uint8_t u8()
    {
        align();
        if (pos_ >= end_)
            throw std::runtime_error("read past the end");
        return data_[pos_++];
    }
    // Low byte first: 0x34 0x12 gives 0x1234.
    uint16_t u16()
    {
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | u8() << 8);
    }
    uint32_t u32()
    {
        const uint32_t lo = u16();
        return lo | static_cast<uint32_t>(u16()) << 16;
    }
    // Consumes the terminating zero without storing it; a string with no terminator ends in the
    // exception from u8.
    std::string str()
    {
        std::string s;
        for (uint8_t c = u8(); c != 0; c = u8())
            s.push_back(static_cast<char>(c));
        return s;
    }
    std::vector<uint8_t> bytes(size_t n)
    {
        align();
        // Comparing with what remains, not adding n to pos_, keeps a huge length from overflowing
        // the check.
        if (n > remaining())
            throw std::runtime_error("read past the end");
        std::vector<uint8_t> out(data_.begin() + static_cast<long>(pos_), data_.begin() + static_cast<long>(pos_ + n));
        pos_ += n;
        return out;
    }

    // Takes bits from the highest down: on a fresh byte 0xB0 (10110000), ub(3) gives binary 101,
    // that is 5, and leaves five bits for the next call. A width of 0 reads nothing and gives 0.
    uint32_t ub(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (bitCount_ == 0) {
                if (pos_ >= end_)
                    throw std::runtime_error("read past the end");
                bits_ = data_[pos_++];
                bitCount_ = 8;
            }
            v = v << 1 | ((bits_ >> --bitCount_) & 1u);
        }
        return v;
    }
    int32_t sb(int n)
    {
        // A zero width is legal and means 0; without this return the shift by n - 1 below would be
        // negative, which is undefined.
        if (n == 0)
            return 0;
        const uint32_t v = ub(n);
        const bool negative = (v >> (n - 1)) & 1u;
        // Two's complement in n bits: for n = 5, binary 11101 reads as 29, its top bit is set, and
        // 29 - 32 gives -3. The 64-bit arithmetic keeps the subtraction in range for wide fields.
        return negative ? static_cast<int32_t>(static_cast<int64_t>(v) - (int64_t{1} << n)) : static_cast<int32_t>(v);
    }
    // pos_ already stands behind the byte being split, so forgetting its bits is enough.
    void align() { bitCount_ = 0; }

    Bounds rect()
    {
        align();
        const int n = static_cast<int>(ub(5));
        Bounds b;
        b.xMin = sb(n);
        b.xMax = sb(n);
        b.yMin = sb(n);
        b.yMax = sb(n);
        align();
        return b;
    }
    // Only the translation; scale and rotation are read and dropped.
    std::pair<int, int> matrix()
    {
        align();
        // Each optional pair has its own flag bit and its own width, so both must be consumed for
        // the translation's width to be read from the right bit.
        if (ub(1)) {
            const int n = static_cast<int>(ub(5));
            sb(n), sb(n);
        }
        if (ub(1)) {
            const int n = static_cast<int>(ub(5));
            sb(n), sb(n);
        }
        const int n = static_cast<int>(ub(5));
        const int x = sb(n), y = sb(n);
        align();
        return {x, y};
    }
    Color rgb()
    {
        Color c;
        c.r = u8();
        c.g = u8();
        c.b = u8();
        return c;
    }

private:
    const std::vector<uint8_t>& data_;
    size_t pos_, end_;
    uint8_t bits_ = 0;
    int bitCount_ = 0;
};

// Turns action records into strings up to the zero code, which is consumed; running out of data
// before it throws.
Actions readActions(Reader& r)
{
    Actions out;
    for (;;) {
        const uint8_t code = r.u8();
        if (code == 0)
            return out;
        // Codes below 0x80 stand alone, while higher ones carry a 16-bit length and that many
        // bytes.
        if (code < 0x80) {
            if (code == 0x07) {
                out.push_back("stop");
            } else if (code == 0x1C) {
                out.push_back("getvariable");
            } else {
                char name[16];
                std::snprintf(name, sizeof name, "action 0x%02x", code);
                out.push_back(name);
            }
            continue;
        }
        const uint16_t length = r.u16();
        const std::vector<uint8_t> payload = r.bytes(length);
        if (code == 0x96) {
            Reader p(payload);
            // One push record can hold several values, each a type byte followed by its data; each
            // string gets its own entry.
            while (p.remaining() != 0) {
                if (p.u8() != 0)
                    throw std::runtime_error("only string pushes are expected");
                out.push_back("push(" + p.str() + ")");
            }
            continue;
        }
        if (code == 0x9A) {
            if (payload.size() != 1)
                throw std::runtime_error("getURL2 takes one byte");
            out.push_back("geturl2(" + std::to_string(payload[0]) + ")");
            continue;
        }
        // The payload was taken by its length above, so an action known only by number still
        // leaves the reader at the next one.
        if (code != 0x83) {
            char name[16];
            std::snprintf(name, sizeof name, "action 0x%02x", code);
            out.push_back(name);
            continue;
        }
        Reader p(payload);
        const std::string url = p.str();
        const std::string target = p.str();
        if (p.remaining() != 0)
            throw std::runtime_error("getURL longer than its strings");
        // With this prefix, url "FSCommand:quit" and target "now" become "fscommand(quit,now)",
        // the form stageButtons takes apart again.
        const std::string prefix = "FSCommand:";
        if (url.compare(0, prefix.size(), prefix) == 0)
            out.push_back("fscommand(" + url.substr(prefix.size()) + "," + target + ")");
        else
            out.push_back("geturl(" + url + "," + target + ")");
    }
}

// Follows the edges with a running pen position to work out the outline actually drawn,
// independently of the bounds the shape declares.
Shape readShape(Reader& r)
{
    Shape s;
    s.bounds = r.rect();
    const int fillCount = r.u8();
    for (int i = 0; i < fillCount; ++i) {
        if (r.u8() != 0x00)
            throw std::runtime_error("only solid fills are expected");
        s.fills.push_back(r.rgb());
    }
    const int lineCount = r.u8();
    for (int i = 0; i < lineCount; ++i) {
        r.u16();
        r.rgb();
    }
    // These widths apply to the style indexes in the records below, which follow as one bit stream
    // with no alignment between them.
    const int fillBits = static_cast<int>(r.ub(4));
    const int lineBits = static_cast<int>(r.ub(4));
    int x = 0, y = 0, startX = 0, startY = 0;
    bool drawn = false;
    // Inverted extremes let the first visited point set all four sides; a shape without edges
    // keeps them.
    s.outline = {INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    auto visit = [&s](int px, int py) {
        s.outline.xMin = std::min(s.outline.xMin, px);
        s.outline.xMax = std::max(s.outline.xMax, px);
        s.outline.yMin = std::min(s.outline.yMin, py);
        s.outline.yMax = std::max(s.outline.yMax, py);
    };
    for (;;) {
        // A leading 0 bit means a style change with five flags, and all five clear ends the shape.
        // A leading 1 bit means an edge.
        if (r.ub(1) == 0) {
            const uint32_t flags = r.ub(5);
            if (flags == 0)
                break;
            if (flags & 0x10)
                throw std::runtime_error("new styles are not expected");
            if (flags & 0x01) {
                const int n = static_cast<int>(r.ub(5));
                // A move sets the pen outright, while edges add to it.
                x = r.sb(n);
                y = r.sb(n);
            }
            if (flags & 0x02)
                s.fillStyle0 = static_cast<int>(r.ub(fillBits));
            if (flags & 0x04)
                s.fillStyle1 = static_cast<int>(r.ub(fillBits));
            if (flags & 0x08)
                r.ub(lineBits);
            // The start follows the pen until the first edge, then stays fixed for the closed test
            // at the end.
            if (!drawn)
                startX = x, startY = y;
            continue;
        }
        if (r.ub(1) == 0)
            throw std::runtime_error("curved edges are not expected");
        // The width is stored less two, so a stored 3 means 5-bit deltas.
        const int n = static_cast<int>(r.ub(4)) + 2;
        // The visit after each edge sees only its end, so the first edge's starting point is added
        // here.
        if (!drawn)
            visit(x, y);
        drawn = true;
        // A 1 bit means both deltas follow; otherwise a second bit picks a vertical (1) or
        // horizontal (0) line with a single delta.
        if (r.ub(1)) {
            x += r.sb(n);
            y += r.sb(n);
        } else if (r.ub(1)) {
            y += r.sb(n);
        } else {
            x += r.sb(n);
        }
        visit(x, y);
    }
    s.closed = drawn && x == startX && y == startY;
    return s;
}

// The two flag bytes decide which optional fields are present, but their order is fixed and
// doesn't follow the bits. With flags1 0x85 and flags2 0, the font id, height, colour with alpha,
// variable name and initial text follow in turn.
Text readText(Reader& r)
{
    Text t;
    t.bounds = r.rect();
    t.flags1 = r.u8();
    t.flags2 = r.u8();
    if (t.flags1 & 0x01)
        t.fontId = r.u16();
    if (t.flags2 & 0x80)
        r.str();
    // Tests the font flag again because the optional string above sits between the font id and the
    // height.
    if (t.flags1 & 0x01)
        t.height = r.u16();
    if (t.flags1 & 0x04) {
        t.color = r.rgb();
        t.alpha = r.u8();
    }
    if (t.flags1 & 0x02)
        r.u16();
    if (t.flags2 & 0x20) {
        t.align = r.u8();
        r.u16(), r.u16(), r.u16(), r.u16();
    }
    t.variable = r.str();
    if (t.flags1 & 0x80)
        t.text = r.str();
    return t;
}

// Stops after the glyph count and leaves the rest of the tag unread, which is why decode makes no
// leftover check for fonts. The name is stored by length, not by a terminator.
Font readFont(Reader& r)
{
    Font f;
    f.flags = r.u8();
    r.u8();  // language
    const int nameLength = r.u8();
    const std::vector<uint8_t> name = r.bytes(static_cast<size_t>(nameLength));
    f.name.assign(name.begin(), name.end());
    f.glyphs = r.u16();
    return f;
}

Button readButton(Reader& r, size_t bodyEnd)
{
    Button b;
    r.u8();  // track as menu
    // The action offset counts from its own field, not from the tag's start: with the field at
    // byte 3 and the records ending at byte 20, it must be 17.
    const size_t offsetField = r.pos();
    const uint16_t actionOffset = r.u16();
    for (;;) {
        const uint8_t states = r.u8();
        if (states == 0)
            break;
        if (states & 0x30)
            throw std::runtime_error("filters and blend modes are not expected");
        ButtonRecord rec;
        rec.states = states;
        rec.id = r.u16();
        rec.depth = r.u16();
        std::tie(rec.x, rec.y) = r.matrix();
        // A colour transform with alpha: only the empty one is expected.
        if (r.ub(2) != 0)
            throw std::runtime_error("a real colour transform is not expected");
        // The width field is present even with both flags clear; its value doesn't matter, and
        // align drops the last two bits of the byte.
        r.ub(4);
        r.align();
        b.records.push_back(rec);
    }
    // Zero marks a button without conditions; the loop below expects at least one, so it must not
    // run.
    if (actionOffset == 0)
        return b;
    if (offsetField + actionOffset != r.pos())
        throw std::runtime_error("button action offset is wrong");
    for (;;) {
        const size_t start = r.pos();
        // The size runs from this field to the next condition. The last condition has 0 here, so
        // its end is checked against bodyEnd after the loop instead.
        const uint16_t size = r.u16();
        ButtonCondition c;
        // High byte first, unlike u16: bytes 0x00 0x01 give 1, not 0x0100.
        c.conditions = r.u8() << 8;
        c.conditions |= r.u8();
        c.actions = readActions(r);
        b.conditions.push_back(c);
        if (size == 0)
            break;
        if (start + size != r.pos())
            throw std::runtime_error("condition size is wrong");
    }
    if (r.pos() != bodyEnd)
        throw std::runtime_error("bytes after the button's last condition");
    return b;
}

}  // namespace

Bounds decodeRect(const std::vector<uint8_t>& bytes)
{
    Reader r(bytes);
    Bounds b = r.rect();
    if (r.remaining() != 0)
        throw std::runtime_error("bytes after the rectangle");
    return b;
}

// Records the signature and declared length as found, without judging them, and cuts tags until
// the data runs out.
Header parseHeader(const std::vector<uint8_t>& file)
{
    Reader r(file);
    Header h;
    const std::vector<uint8_t> signature = r.bytes(3);
    h.signature.assign(signature.begin(), signature.end());
    h.version = r.u8();
    h.declaredLength = r.u32();
    h.frame = r.rect();
    const uint16_t rate = r.u16();
    // The rate is 8.8 fixed point: 0x0C00 is 3072, and 3072 / 256 gives 12 frames a second.
    h.fps = rate / 256.0;
    h.frameCount = r.u16();
    while (r.remaining() > 0) {
        const uint16_t codeAndLength = r.u16();
        Tag tag;
        // The code takes the top ten bits and the length the low six: 0x0243 is code 9 with 3
        // bytes. A length of 0x3F says that the real one follows in 32 bits.
        tag.code = codeAndLength >> 6;
        uint32_t length = codeAndLength & 0x3F;
        if (length == 0x3F)
            length = r.u32();
        tag.body = r.bytes(length);
        h.tags.push_back(std::move(tag));
    }
    return h;
}

Movie decode(const std::vector<uint8_t>& file)
{
    Movie m;
    m.header = parseHeader(file);
    // Collects actions until a code 1 tag closes the frame; a frame without actions still gets an
    // empty entry, so frames has one per such tag.
    Actions pending;
    for (size_t i = 0; i < m.header.tags.size(); ++i) {
        const Tag& tag = m.header.tags[i];
        // Checked on the next tag, so End must come last; a movie without it decodes with
        // endsWithEnd left false.
        if (m.endsWithEnd)
            throw std::runtime_error("tags after End");
        Reader r(tag.body);
        auto finished = [&r]() {
            if (r.remaining() != 0)
                throw std::runtime_error("bytes left in a tag");
        };
        switch (tag.code) {
        case 0:
            m.endsWithEnd = true;
            finished();
            break;
        case 1:
            m.frames.push_back(pending);
            pending.clear();
            finished();
            break;
        case 2: {
            const int id = r.u16();
            m.shapes[id] = readShape(r);
            finished();
            break;
        }
        case 9:
            m.backgrounds.push_back(r.rgb());
            finished();
            break;
        case 12: {
            Actions a = readActions(r);
            pending.insert(pending.end(), a.begin(), a.end());
            finished();
            break;
        }
        case 26: {
            const int flags = r.u8();
            // With exactly these flags the id and matrix are both present and nothing follows
            // them, so the fields below need no tests of their own.
            if (flags != 0x06)
                throw std::runtime_error("only character and matrix placements are expected");
            Placement p;
            p.depth = r.u16();
            p.id = r.u16();
            std::tie(p.x, p.y) = r.matrix();
            m.placements.push_back(p);
            finished();
            break;
        }
        case 34: {
            const int id = r.u16();
            // readButton gets the body's size because it compares its own end position with it.
            m.buttons[id] = readButton(r, tag.body.size());
            break;
        }
        case 37: {
            const int id = r.u16();
            m.texts[id] = readText(r);
            finished();
            break;
        }
        case 48: {
            const int id = r.u16();
            m.fonts[id] = readFont(r);
            break;
        }
        case 69:
            m.fileAttributes = static_cast<int>(r.u32());
            // The index equals the number of tags ahead of this one, 0 when it comes first.
            m.tagsBeforeFileAttributes = static_cast<int>(i);
            finished();
            break;
        default: throw std::runtime_error("unexpected tag " + std::to_string(tag.code));
        }
    }
    return m;
}

// Gives one entry per placed button, in placement order; placements of other characters are
// skipped.
std::vector<StageButton> stageButtons(const Movie& movie)
{
    std::vector<StageButton> out;
    for (const Placement& p : movie.placements) {
        const auto button = movie.buttons.find(p.id);
        if (button == movie.buttons.end())
            continue;
        StageButton sb{};
        bool hasHit = false;
        for (const ButtonRecord& rec : button->second.records) {
            // State 0x08 is the hit area. Coordinates are twentieths of a pixel: a placement at
            // 2000, a record at 0 and a left edge at 100 give 2100 / 20 = 105. A hit record whose
            // id names no shape makes at() throw.
            if (rec.states & 0x08) {
                const Shape& hit = movie.shapes.at(rec.id);
                sb.x = (p.x + rec.x + hit.bounds.xMin) / 20;
                sb.y = (p.y + rec.y + hit.bounds.yMin) / 20;
                sb.w = (hit.bounds.xMax - hit.bounds.xMin) / 20;
                sb.h = (hit.bounds.yMax - hit.bounds.yMin) / 20;
                hasHit = true;
            }
            if (const auto text = movie.texts.find(rec.id); text != movie.texts.end())
                sb.caption = text->second.text;
        }
        if (!hasHit)
            throw std::runtime_error("a button without a hit area");
        for (const ButtonCondition& c : button->second.conditions) {
            // Conditions are merged over the whole button, while the command and its arguments
            // come from the last fscommand found.
            sb.conditions |= c.conditions;
            for (const std::string& a : c.actions) {
                const std::string prefix = "fscommand(";
                if (a.compare(0, prefix.size(), prefix) != 0)
                    continue;
                // Cuts the prefix and the closing bracket, so "fscommand(quit,now)" leaves
                // "quit,now". The split is at the first comma, so arguments may contain commas
                // themselves.
                const std::string inner = a.substr(prefix.size(), a.size() - prefix.size() - 1);
                const size_t comma = inner.find(',');
                sb.command = inner.substr(0, comma);
                sb.args = inner.substr(comma + 1);
            }
        }
        out.push_back(sb);
    }
    return out;
}

}  // namespace swfread

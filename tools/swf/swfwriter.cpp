/*
 * Turns a Movie into the bytes of an uncompressed SWF file. MovieWriter validates the frame
 * settings, then appends tags to one shared body: file attributes and background, a font when
 * there is text, each object's definition followed by its placement, and finally the frames with
 * their actions. Definitions draw their ids from one counter and placements their depths from
 * another, so a character's tag precedes any use of its id and later objects cover earlier ones.
 * Bytes assembles byte-aligned fields, BitWriter the bit-packed ones. The file header is built
 * last because it holds the total length.
 */
#include "tools/swf/swfwriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tavrin::swf {
namespace {

constexpr int kTwips = 20;
// Keeps every twips value well inside the 31 bits a RECT field can hold.
constexpr int kMaxPixels = 100000;

enum TagCode : uint16_t {
    kEnd = 0,
    kShowFrame = 1,
    kDefineShape = 2,
    kSetBackgroundColor = 9,
    kDoAction = 12,
    kPlaceObject2 = 26,
    kDefineButton2 = 34,
    kDefineEditText = 37,
    kDefineFont2 = 48,
    kFileAttributes = 69,
};

// Codes from 0x80 up are followed by a 16-bit payload length; those below stand alone as a single
// byte. That is why getUrl, push and getUrl2 write a length while stop and get-variable do not.
enum ActionCode : uint8_t {
    kActionEnd = 0x00,
    kActionStop = 0x07,
    kActionGetVariable = 0x1C,
    kActionGetUrl = 0x83,
    kActionPush = 0x96,
    kActionGetUrl2 = 0x9A,
};

// GetURL2's flags (SWF 19 lists their bits the other way round).
constexpr uint8_t kLoadTarget = 0x40, kLoadVariables = 0x80;

class Bytes {
public:
    void u8(uint8_t v) { data_.push_back(v); }
    // Low byte first, so 0x1234 is stored as 34 12; u32 builds on this and keeps the same order.
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void rgb(Rgb c)
    {
        u8(c.r);
        u8(c.g);
        u8(c.b);
    }
    // NUL-terminated, as every SWF STRING.
    void str(const std::string& s)
    {
        // The terminator is the only length a reader has, so an embedded NUL would end the string
        // early and the rest would be read as the next field.
        if (s.find('\0') != std::string::npos)
            throw std::invalid_argument("string contains a NUL byte");
        data_.insert(data_.end(), s.begin(), s.end());
        u8(0);
    }
    void append(const std::vector<uint8_t>& v) { data_.insert(data_.end(), v.begin(), v.end()); }
    size_t size() const { return data_.size(); }
    std::vector<uint8_t>& data() { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Packs fields most significant bit first, padding the last byte with zeros.
class BitWriter {
public:
    // Bits of value above the given width are dropped, and a width of 0 writes nothing, which the
    // zero-width fields of signedBits rely on. Three bits of 5 followed by finish give 1010 0000,
    // or 0xA0.
    void ub(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1u));
            if (++used_ == 8)
                flushByte();
        }
    }
    // The cast keeps the two's complement pattern, so the low bits alone carry the sign: -20 in 6
    // bits is 101100.
    void sb(int32_t value, int bits) { ub(static_cast<uint32_t>(value), bits); }
    // Moves the buffer out, so this is called once, after the last field.
    std::vector<uint8_t> finish()
    {
        if (used_ > 0) {
            current_ = static_cast<uint8_t>(current_ << (8 - used_));
            flushByte();
        }
        return std::move(bytes_);
    }

private:
    void flushByte()
    {
        bytes_.push_back(current_);
        current_ = 0;
        used_ = 0;
    }
    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

// Bits for a two's complement field holding v; zero needs none.
int signedBits(int32_t v)
{
    if (v == 0)
        return 0;
    // For a negative value the complement has the same significant bits, and the extra one is the
    // sign. Thus 20 needs 5 + 1 = 6 bits, -20 becomes 19 and also needs 6, and -1 becomes 0 and
    // needs 1.
    const auto magnitude = static_cast<uint32_t>(v >= 0 ? v : ~v);
    return std::bit_width(magnitude) + 1;
}

int twips(int pixels, const char* what)
{
    // Checked before multiplying, so the product cannot overflow. The largest result, 2000000,
    // takes 22 signed bits, which fits the five-bit width fields used for matrices and rectangles.
    if (pixels < -kMaxPixels || pixels > kMaxPixels)
        throw std::invalid_argument(std::string(what) + " is out of range");
    return pixels * kTwips;
}

void requireSize(int w, int h, const char* what)
{
    if (w <= 0 || h <= 0)
        throw std::invalid_argument(std::string(what) + " needs a positive size");
}

std::vector<uint8_t> translateMatrix(int xPixels, int yPixels)
{
    const int tx = twips(xPixels, "position"), ty = twips(yPixels, "position");
    // Both offsets share one width, so the larger decides. At (0, 0) the width is 0 and the whole
    // matrix is 7 zero bits, padded to one byte.
    const int bits = std::max(signedBits(tx), signedBits(ty));
    BitWriter w;
    w.ub(0, 1);  // no scale
    w.ub(0, 1);  // no rotation
    w.ub(static_cast<uint32_t>(bits), 5);
    w.sb(tx, bits);
    w.sb(ty, bits);
    return w.finish();
}

// Straight edges carry at most 17 bits, so long sides are split.
void straightEdges(BitWriter& w, int delta, bool vertical)
{
    // The largest positive step that fits 17 signed bits. A side of 4000 pixels is 80000 twips and
    // becomes two edges, 65535 and 14465.
    constexpr int kMaxDelta = 65535;
    while (delta != 0) {
        const int step = std::clamp(delta, -kMaxDelta, kMaxDelta);
        // The width is stored less 2 in four bits, so 2 is the smallest that can be expressed and
        // 17 the largest.
        const int bits = std::max(2, signedBits(step));
        w.ub(1, 1);  // edge
        w.ub(1, 1);  // straight
        w.ub(static_cast<uint32_t>(bits - 2), 4);
        w.ub(0, 1);  // axis-aligned
        w.ub(vertical ? 1 : 0, 1);
        w.sb(step, bits);
        delta -= step;
    }
}

class MovieWriter {
public:
    explicit MovieWriter(const Movie& movie) : movie_(movie) {}

    std::vector<uint8_t> run()
    {
        // Runs before any tag is written. Sizes, strings and positions are checked later as they
        // are encoded, but an exception there still yields no partial movie, since the bytes are
        // returned only at the end.
        validate();
        // No AS3, no network access: an AVM1 movie played from disk.
        Bytes attributes;
        attributes.u32(0);
        tag(kFileAttributes, attributes);

        Bytes background;
        background.rgb(movie_.background);
        tag(kSetBackgroundColor, background);

        // Must come before the labels and buttons, whose text tags refer to fontId_. A movie with
        // rectangles only gets no font.
        if (!movie_.labels.empty() || !movie_.buttons.empty())
            defineDeviceFont();
        // The inner call appends the definition and returns its id before place appends the tag
        // that refers to it. The order of these three loops is also the stacking order.
        for (const Rect& r : movie_.rects)
            place(defineRectShape(r.w, r.h, r.fill), r.x, r.y);
        for (const Label& l : movie_.labels) {
            requireSize(l.w, l.h, "label");
            place(defineText(l.w, l.h, l.text, l.color, l.size, kAlignLeft), l.x, l.y);
        }
        for (const Button& b : movie_.buttons)
            place(defineButton(b), b.x, b.y);

        writeFrames();
        tag(kEnd, Bytes());
        return finish();
    }

private:
    static constexpr uint8_t kAlignLeft = 0, kAlignCenter = 2;

    void validate() const
    {
        if (movie_.frames < 1 || movie_.frames > 0xFFFF)
            throw std::invalid_argument("frames must be between 1 and 65535");
        // Written as a negated comparison so that NaN is rejected too. The rate is stored as a
        // multiple of 1/256, so one that rounds to 0 is refused; 24 becomes 6144, or 0x1800.
        if (!(movie_.fps > 0) || std::lround(movie_.fps * 256) < 1 || std::lround(movie_.fps * 256) > 0xFFFF)
            throw std::invalid_argument("fps must be between 1/256 and 255");
        requireSize(movie_.width, movie_.height, "stage");
        auto onAFrame = [this](int frame) {
            if (frame < 1 || frame > movie_.frames)
                throw std::invalid_argument("frame action on frame " + std::to_string(frame) + " of "
                                            + std::to_string(movie_.frames));
        };
        for (const FrameCommand& c : movie_.frameCommands)
            onAFrame(c.frame);
        for (const FrameLoad& l : movie_.frameLoads)
            onAFrame(l.frame);
        for (const FrameReport& r : movie_.frameReports)
            onAFrame(r.frame);
    }

    uint16_t nextId()
    {
        // Ids run from 1 to 65534. Stopping here keeps the 16-bit counter from wrapping and
        // reusing an id; a single button takes six of them.
        if (nextId_ == 0xFFFF)
            throw std::invalid_argument("too many characters for one movie");
        return nextId_++;
    }

    void tag(uint16_t code, Bytes& body)
    {
        // The header packs the code above a 6-bit length. A length of 63 is the marker for a
        // 32-bit length that follows, so bodies of 63 bytes or more use the long form. A 3-byte
        // background tag gets 9 << 6 | 3 = 0x0243.
        const size_t length = body.size();
        if (length >= 0x3F) {
            body_.u16(static_cast<uint16_t>(code << 6 | 0x3F));
            body_.u32(static_cast<uint32_t>(length));
        } else {
            body_.u16(static_cast<uint16_t>(code << 6 | length));
        }
        body_.append(body.data());
    }
    // Lets callers pass a temporary such as an empty body. Inside, body is an lvalue, so this
    // calls the overload above and does not recurse.
    void tag(uint16_t code, Bytes&& body) { tag(code, body); }

    void defineDeviceFont()
    {
        fontId_ = nextId();
        Bytes b;
        b.u16(fontId_);
        b.u8(0);  // no layout, narrow offsets and codes, not bold or italic
        b.u8(1);  // Latin
        const std::string name = "_sans";
        b.u8(static_cast<uint8_t>(name.size()));
        for (char c : name)
            b.u8(static_cast<uint8_t>(c));
        b.u16(0);  // no glyphs: the player falls back to its own font
        b.u16(2);  // code table offset: right after this field
        tag(kDefineFont2, b);
    }

    uint16_t defineRectShape(int w, int h, Rgb fill)
    {
        requireSize(w, h, "rectangle");
        const int tw = twips(w, "width"), th = twips(h, "height");
        const uint16_t id = nextId();
        Bytes b;
        b.u16(id);
        b.append(encodeRect(0, tw, 0, th));
        b.u8(1);     // one fill style
        b.u8(0x00);  // solid
        b.rgb(fill);
        b.u8(0);  // no line styles

        // The shape's bit fields start on a byte boundary, hence a fresh writer appended as whole
        // bytes.
        BitWriter bits;
        bits.ub(1, 4);  // fill index bits
        bits.ub(0, 4);  // line index bits
        // Style change: fill style 1 (right of the pen) is the fill, pen at the origin.
        bits.ub(0, 1);
        bits.ub(0b00101, 5);  // StateFillStyle1, StateMoveTo
        bits.ub(0, 5);        // move bits: (0, 0)
        // Selects the fill in the one index bit declared above. Fill indexes count from 1, as 0
        // stands for no fill.
        bits.ub(1, 1);
        // Clockwise on screen keeps the inside on the right.
        straightEdges(bits, tw, false);
        straightEdges(bits, th, true);
        straightEdges(bits, -tw, false);
        straightEdges(bits, -th, true);
        bits.ub(0, 6);  // end of shape
        b.append(bits.finish());
        tag(kDefineShape, b);
        return id;
    }

    uint16_t defineText(int w, int h, const std::string& text, Rgb color, int size, uint8_t align)
    {
        // The height is stored in 16 bits as twips; 3000 gives 60000, still below 65535.
        if (size <= 0 || size > 3000)
            throw std::invalid_argument("text size is out of range");
        const uint16_t id = nextId();
        Bytes b;
        b.u16(id);
        b.append(encodeRect(0, twips(w, "width"), 0, twips(h, "height")));
        b.u8(0x80 | 0x08 | 0x04 | 0x01);  // HasText, ReadOnly, HasTextColor, HasFont
        b.u8(0x20 | 0x10 | 0x04);         // HasLayout, NoSelect, WasStatic; no outlines: device font
        // From here the fields must follow the order the format fixes for the flags set above:
        // font and height, colour with alpha, layout, variable name, then the text. Changing a
        // flag means adding or removing its field.
        b.u16(fontId_);
        b.u16(static_cast<uint16_t>(size * kTwips));
        b.rgb(color);
        b.u8(0xFF);
        b.u8(align);
        b.u16(0);   // left margin
        b.u16(0);   // right margin
        b.u16(0);   // indent
        b.u16(0);   // leading
        b.str("");  // no variable
        b.str(text);
        tag(kDefineEditText, b);
        return id;
    }

    static Rgb shade(Rgb c, int percent)
    {
        auto mix = [percent](uint8_t v) {
            const int target = percent > 0 ? 255 : 0;
            // Moves each channel by a percentage of its distance to white or, for a negative
            // percent, to black. With 200, 25 gives 200 + 55 * 25 / 100 = 213 and -45 gives 110.
            // Percentages within -100 to 100 keep the result in a byte.
            return static_cast<uint8_t>(v + (target - v) * std::abs(percent) / 100);
        };
        return {mix(c.r), mix(c.g), mix(c.b)};
    }

    uint16_t defineButton(const Button& button)
    {
        requireSize(button.w, button.h, "button");
        const Rgb faceColor = button.face;
        // A darker rim around the face; the rim is also the hit area.
        const int rim = (button.w > 8 && button.h > 8) ? 2 : 0;
        const int fw = button.w - 2 * rim, fh = button.h - 2 * rim;
        const uint16_t rimShape = defineRectShape(button.w, button.h, shade(faceColor, -45));
        const uint16_t up = defineRectShape(fw, fh, faceColor);
        const uint16_t over = defineRectShape(fw, fh, shade(faceColor, 25));
        const uint16_t down = defineRectShape(fw, fh, shade(faceColor, -25));

        // The weights add up to 1000, so the result stays within 0 to 255. Pure red gives 76 and
        // gets white text; a light grey of 200 gets black.
        const int luminance = (299 * faceColor.r + 587 * faceColor.g + 114 * faceColor.b) / 1000;
        const Rgb ink = luminance >= 140 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
        const int size = std::clamp(button.h * 2 / 5, 8, 24);
        // The text box is kept no taller than the button and is centred vertically below. A height
        // of 40 gives size 16, a box of 28 and an offset of 6.
        const int textH = std::min(button.h, size * 3 / 2 + 4);
        const uint16_t caption = defineText(button.w, textH, button.label, ink, size, kAlignCenter);

        enum State : uint8_t { kUp = 1, kOver = 2, kDown = 4, kHit = 8 };
        Bytes records;
        auto record = [&records](uint8_t states, uint16_t id, uint16_t depth, int x, int y) {
            records.u8(states);
            records.u16(id);
            records.u16(depth);
            records.append(translateMatrix(x, y));
            records.u8(0);  // colour transform with neither add nor multiply terms
        };
        // Depths here are local to the button: rim, face, caption. The three faces can share depth
        // 2 because each shows in a different state. Only the rim carries the hit state, so it
        // alone defines the clickable area.
        record(kUp | kOver | kDown | kHit, rimShape, 1, 0, 0);
        record(kUp, up, 2, rim, rim);
        record(kOver, over, 2, rim, rim);
        record(kDown, down, 2, rim, rim);
        record(kUp | kOver | kDown, caption, 3, 0, (button.h - textH) / 2);

        Bytes actions;
        getUrl(actions, button.command, button.args);
        actions.u8(kActionEnd);

        const uint16_t id = nextId();
        Bytes b;
        b.u16(id);
        b.u8(0);  // a push button, not a menu
        // Counted from this field: itself, the records and their end flag.
        b.u16(static_cast<uint16_t>(2 + records.size() + 1));
        b.append(records.data());
        b.u8(0);
        b.u16(0);    // the only condition record
        b.u8(0x08);  // OverDownToOverUp: released over the button
        b.u8(0x00);
        b.append(actions.data());
        tag(kDefineButton2, b);
        return id;
    }

    // Flash turns getURL("FSCommand:cmd", args) into an FSCommand event.
    static void getUrl(Bytes& actions, const std::string& command, const std::string& args)
    {
        // Command and arguments are literals inside the action itself, so nothing goes through the
        // stack. Command "a" with arguments "b" makes 12 + 2 = 14 bytes, terminators included.
        Bytes payload;
        payload.str("FSCommand:" + command);
        payload.str(args);
        if (payload.size() > 0xFFFF)
            throw std::invalid_argument("command is too long");
        actions.u8(kActionGetUrl);
        actions.u16(static_cast<uint16_t>(payload.size()));
        actions.append(payload.data());
    }

    static void push(Bytes& actions, const std::string& value)
    {
        Bytes payload;
        payload.u8(0);  // a string
        payload.str(value);
        if (payload.size() > 0xFFFF)
            throw std::invalid_argument("string is too long");
        actions.u8(kActionPush);
        actions.u16(static_cast<uint16_t>(payload.size()));
        actions.append(payload.data());
    }

    // Takes the target, then the URL, from the stack.
    static void getUrl2(Bytes& actions, uint8_t flags)
    {
        actions.u8(kActionGetUrl2);
        actions.u16(1);
        actions.u8(flags);
    }

    static void load(Bytes& actions, const FrameLoad& l)
    {
        // The URL is pushed first because getUrl2 pops the target first.
        push(actions, l.url);
        push(actions, l.target);
        getUrl2(actions, l.variables ? kLoadTarget | kLoadVariables : 0);
    }

    static void report(Bytes& actions, const FrameReport& r)
    {
        push(actions, "FSCommand:" + r.command);
        // The variable's name is pushed and then replaced by its value, which ends up in the
        // target position, where an FSCommand carries its arguments.
        push(actions, r.variable);
        actions.u8(kActionGetVariable);
        getUrl2(actions, 0);
    }

    void place(uint16_t id, int x, int y)
    {
        // Each object gets its own depth, counted up from 1, since a depth holds one object at a
        // time. The check stops the counter before it wraps.
        if (nextDepth_ == 0xFFFF)
            throw std::invalid_argument("too many objects on the stage");
        Bytes b;
        b.u8(0x04 | 0x02);  // HasMatrix, HasCharacter
        b.u16(nextDepth_++);
        b.u16(id);
        b.append(translateMatrix(x, y));
        tag(kPlaceObject2, b);
    }

    void writeFrames()
    {
        // Gathers the actions of each frame, whatever order the lists are in. The three loops fix
        // the order within a frame: commands, loads, reports, and entries of one list in their
        // given order.
        std::map<int, Bytes> byFrame;
        for (const FrameCommand& c : movie_.frameCommands)
            getUrl(byFrame[c.frame], c.command, c.args);
        for (const FrameLoad& l : movie_.frameLoads)
            load(byFrame[l.frame], l);
        for (const FrameReport& r : movie_.frameReports)
            report(byFrame[r.frame], r);
        for (int frame = 1; frame <= movie_.frames; ++frame) {
            // Indexing creates an empty entry for a frame without actions, and the size test below
            // then leaves out its action tag.
            Bytes actions = std::move(byFrame[frame]);
            // The stop comes after the last frame's own actions, so those still run.
            if (frame == movie_.frames && movie_.stopAtEnd)
                actions.u8(kActionStop);
            if (actions.size() > 0) {
                // One end code closes the combined actions; the helpers must not add their own, or
                // whatever follows it would be skipped.
                actions.u8(kActionEnd);
                tag(kDoAction, actions);
            }
            tag(kShowFrame, Bytes());
        }
    }

    std::vector<uint8_t> finish()
    {
        Bytes head;
        head.append(encodeRect(0, twips(movie_.width, "width"), 0, twips(movie_.height, "height")));
        head.u16(static_cast<uint16_t>(std::lround(movie_.fps * 256)));  // 8.8 fixed point
        head.u16(static_cast<uint16_t>(movie_.frames));

        Bytes out;
        for (char c : std::string("FWS"))
            out.u8(static_cast<uint8_t>(c));
        out.u8(10);
        // The 8 covers the signature, version and this length field, because the stored length
        // counts the whole file.
        const size_t total = 8 + head.size() + body_.size();
        if (total > 0xFFFFFFFFu)
            throw std::invalid_argument("movie is too large");
        out.u32(static_cast<uint32_t>(total));
        out.append(head.data());
        out.append(body_.data());
        // data() returns a reference, so the move hands over the buffer without copying it.
        return std::move(out.data());
    }

    // Held by reference, so the movie must outlive the writer; write keeps the writer only for the
    // duration of its call.
    const Movie& movie_;
    Bytes body_;
    uint16_t nextId_ = 1;
    uint16_t nextDepth_ = 1;
    uint16_t fontId_ = 0;
};

}  // namespace

std::vector<uint8_t> encodeRect(int xMin, int xMax, int yMin, int yMax)
{
    // All four values share the width of the widest. A 1024 by 768 stage has a maximum of 20480
    // twips and needs 16 bits, so the record is 5 + 4 * 16 = 69 bits, padded to 9 bytes.
    const int bits = std::max({signedBits(xMin), signedBits(xMax), signedBits(yMin), signedBits(yMax)});
    // The width itself is stored in five bits, which cannot express 32.
    if (bits > 31)
        throw std::invalid_argument("rectangle does not fit in 31 bits");
    BitWriter w;
    w.ub(static_cast<uint32_t>(bits), 5);
    for (int v : {xMin, xMax, yMin, yMax})
        w.sb(v, bits);
    return w.finish();
}

std::vector<uint8_t> write(const Movie& movie)
{
    // A new writer for each call starts the ids, depths and body afresh.
    return MovieWriter(movie).run();
}

}  // namespace tavrin::swf

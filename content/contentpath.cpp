/*
 * Converts file names between the bytes of a locale's code page and the UTF-16 a control uses, and
 * finds the content root from the running executable's name. A relative literal is joined to the
 * root, widened for the control, and later turned back by localBytes into bytes with "/"
 * separators; toLocalPath8 does the last step for a name that is still in bytes. The calling
 * thread's locale picks the code page, and both directions have to use the same one. Undecodable
 * bytes become U+FFFD on the way to UTF-16, while on the way back narrow gives nullopt and
 * localBytes throws UnspellableFolder.
 */
#include "content/contentpath.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>

namespace tavrin::content {

namespace {

// Marks bytes that could not be decoded. The original bytes are lost by then, so narrow refuses a
// name that contains it.
constexpr char16_t kReplacement = u'\uFFFD';

// 0x80-0x9F of 1252. The five holes pass through as C1 controls, as
// MultiByteToWideChar does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Above U+FFFF the value less 0x10000 is split into two halves of ten bits: U+1F600 leaves 0xF600,
// which gives D83D DE00.
void appendCodePoint(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// The lead byte carries the length and the top bits, each later byte six more: U+4E2D becomes E4
// B8 AD. Surrogates are not checked here, so callers have to pair or replace them first.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    // The last six bits go out the same way for two, three and four bytes, so the branches above
    // leave them to this line.
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// ASCII is the same in every page here; any other byte goes, with what
// follows it, to decode, which appends its characters and says how many bytes
// it used.
template <typename Decode>
void widenEach(std::string_view s, std::u16string& out, Decode decode)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
        } else {
            // decode gets the whole rest so that it can look ahead, and has to return at least 1,
            // or this loop would never end.
            i += decode(s.substr(i), out);
        }
    }
}

// Each maximal ill-formed subpart becomes one U+FFFD (the Unicode practice,
// which Windows follows too).
size_t decodeUtf8(std::string_view s, std::u16string& out)
{
    const auto b = static_cast<unsigned char>(s[0]);
    size_t len = 0;
    char32_t c = 0;
    // Bounds for the second byte alone. Some lead bytes narrow them below to shut out overlong
    // forms, surrogates and values that are too large.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong forms, and F5 to FF lie beyond U+10FFFF, so no range
    // takes them. Like a stray 80-BF byte they reach the last branch and cost one byte.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        c = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0;  // overlong
        if (b == 0xED)
            hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        c = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;  // overlong
        if (b == 0xF4)
            hi = 0x8F;  // beyond U+10FFFF
    } else {
        out += kReplacement;
        return 1;
    }
    size_t k = 1;
    for (; k < len && k < s.size(); ++k) {
        const auto t = static_cast<unsigned char>(s[k]);
        if (t < lo || t > hi)
            break;
        c = (c << 6) | (t & 0x3F);
        // From the third byte on, the full continuation range applies again.
        lo = 0x80;
        hi = 0xBF;
    }
    // Covers both a bad byte and the end of the input. The byte that didn't fit is not consumed:
    // E4 B8 41 gives one U+FFFD for two bytes, and 41 is then read as "A".
    if (k < len) {
        out += kReplacement;
        return k;
    }
    appendCodePoint(out, c);
    return len;
}

// One character at a time through iconv, so that a bad sequence costs only
// itself. Without the gconv module every non-ASCII character is replaced.
class CharConverter {
public:
    enum Direction { ToUtf16, FromUtf16 };

    // Takes the first charset name that iconv knows. If none opens, cd_ stays invalid and each
    // conversion returns nullopt.
    CharConverter(unsigned codePage, Direction direction)
    {
        for (const char* name : charsetNames(codePage)) {
            if (!name)
                break;
            // UTF-16LE names the byte order, so iconv writes no byte order mark and the low byte
            // comes first, as decode and encode expect.
            cd_ = direction == ToUtf16 ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
            if (cd_ != invalid())
                break;
        }
    }
    ~CharConverter()
    {
        // iconv_close must not be given the failure value.
        if (cd_ != invalid())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    CharConverter(const CharConverter&) = delete;
    CharConverter& operator=(const CharConverter&) = delete;

    std::optional<std::u16string> decode(std::string_view bytes)
    {
        const auto out = convert(bytes);
        if (!out)
            return std::nullopt;
        std::u16string chars;
        // Joins the bytes in pairs, low byte first: 2D 4E becomes 0x4E2D.
        for (size_t k = 0; k + 1 < out->size(); k += 2)
            chars += static_cast<char16_t>(static_cast<unsigned char>((*out)[k])
                                           | static_cast<unsigned char>((*out)[k + 1]) << 8);
        return chars;
    }

    std::optional<std::string> encode(std::u16string_view chars)
    {
        std::string in;
        for (const char16_t c : chars) {
            in += static_cast<char>(c & 0xFF);
            in += static_cast<char>(c >> 8);
        }
        return convert(in);
    }

private:
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    // The Windows names first: glibc's SJIS, unlike CP932, reads 0x5C as a
    // yen sign.
    static std::array<const char*, 2> charsetNames(unsigned codePage)
    {
        switch (codePage) {
        case 936: return {"CP936", "GBK"};
        case 932: return {"CP932", "SJIS"};
        case 949: return {"CP949", "UHC"};
        case 950: return {"CP950", "BIG5"};
        default: return {nullptr, nullptr};
        }
    }

    // One character's worth: a few bytes in, a few out.
    std::optional<std::string> convert(std::string_view bytes)
    {
        // The length test has to come before the copy, because the input buffer holds just 8
        // bytes.
        if (cd_ == invalid() || bytes.size() > 8)
            return std::nullopt;
        char in[8];
        char outBuf[16];
        bytes.copy(in, sizeof in);
        char* inp = in;
        size_t inLeft = bytes.size();
        char* outp = outBuf;
        size_t outLeft = sizeof outBuf;
        const size_t rc = iconv(cd_, &inp, &inLeft, &outp, &outLeft);
        // Success needs all input used and some output made. A positive result, which counts
        // irreversible conversions, passes here; the read-back in narrow catches a character that
        // changed.
        if (rc == static_cast<size_t>(-1) || inLeft != 0 || outp == outBuf) {
            // Puts the descriptor back in its initial state, so a failed character can't affect
            // the next one.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            return std::nullopt;
        }
        return std::string(outBuf, outp);
    }

    iconv_t cd_ = invalid();
};

void widenDoubleByte(std::string_view s, const CodePage& cp, std::u16string& out)
{
    // Opened once for the whole string, since opening a descriptor per character would be costly.
    CharConverter decoder(cp.id(), CharConverter::ToUtf16);
    widenEach(s, out, [&](std::string_view rest, std::u16string& o) -> size_t {
        const bool lead = cp.isLeadByte(static_cast<unsigned char>(rest[0]));
        // A lead byte at the very end has no second byte to go with it.
        if (lead && rest.size() == 1) {
            o += kReplacement;
            return 1;
        }
        // A byte of 0x80 or more that isn't a lead byte stands alone, such as 0xB1 in page 932, a
        // half-width katakana.
        const size_t len = lead ? 2 : 1;
        if (auto chars = decoder.decode(rest.substr(0, len))) {
            o += *chars;
            return len;
        }
        o += kReplacement;
        // A stray lead byte must not swallow the ASCII byte after it.
        return len == 2 && static_cast<unsigned char>(rest[1]) < 0x80 ? 1 : len;
    });
}

void widenSingleByte(std::string_view s, unsigned id, std::u16string& out)
{
    widenEach(s, out, [id](std::string_view rest, std::u16string& o) -> size_t {
        const auto b = static_cast<unsigned char>(rest[0]);
        // Latin-1 bytes equal their code points. In 1252 that holds from 0xA0 up, and the 32
        // values below it need the table.
        if (id == 28591)
            o += static_cast<char16_t>(b);
        else if (id == 1252)
            o += b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
        else
            o += kReplacement;  // no table for this page
        return 1;
    });
}

}  // namespace

// The objects are static, so the returned reference lasts and callers may keep it through a whole
// conversion.
const CodePage& CodePage::get(unsigned id)
{
    static const CodePage cp932(932, {{0x81, 0x9F}, {0xE0, 0xFC}});
    static const CodePage cp936(936, {{0x81, 0xFE}});
    static const CodePage cp949(949, {{0x81, 0xFE}});
    static const CodePage cp950(950, {{0x81, 0xFE}});
    static const CodePage utf8(kUtf8, {});
    static const CodePage cp1252(1252, {});
    static const CodePage latin1(28591, {});
    switch (id) {
    case 932: return cp932;
    case 936: return cp936;
    case 949: return cp949;
    case 950: return cp950;
    case kUtf8: return utf8;
    case 1252: return cp1252;
    case 28591: return latin1;
    default: break;
    }
    // Map nodes never move, so the reference stays good.
    static std::mutex mutex;
    // An id outside the list gets an entry without lead ranges, made on first use. The lock is
    // needed because threads may insert at the same time.
    static std::map<unsigned, CodePage> others;
    std::lock_guard lock(mutex);
    return others.try_emplace(id, CodePage(id, {})).first->second;
}

// Looked up anew on each call, so the answer changes when the thread's locale does. Code that
// needs one page for several steps should call this once and pass the reference on.
const CodePage& CodePage::threadCodePage()
{
    // nl_langinfo answers for the calling thread's locale.
    const char* codeset = nl_langinfo(CODESET);
    return get(codePageForCodeset(codeset ? codeset : ""));
}

bool CodePage::isLeadByte(unsigned char b) const
{
    for (const auto& [lo, hi] : leadRanges_)
        if (b >= lo && b <= hi)
            return true;
    return false;
}

// Drops "-" and "_" and raises the case before the lookup, so the keys below have to be written
// that way: "ANSI_X3.4-1968" is found as "ANSIX3.41968".
unsigned codePageForCodeset(std::string_view codeset)
{
    // glibc spells the same set several ways ("EUC-KR", "euckr").
    std::string key;
    for (const char c : codeset)
        if (c != '-' && c != '_')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // GB2312 and EUC-KR are given the pages that extend them, 936 and 949.
    static const std::map<std::string, unsigned, std::less<>> table = {
        {"UTF8", CodePage::kUtf8},
        {"GBK", 936},
        {"GB2312", 936},
        {"GB18030", 936},
        {"CP936", 936},
        {"SHIFTJIS", 932},
        {"SJIS", 932},
        {"CP932", 932},
        {"EUCKR", 949},
        {"UHC", 949},
        {"CP949", 949},
        {"BIG5", 950},
        {"CP950", 950},
        // The C locale: Qt treats file names as UTF-8 there as well.
        {"ANSIX3.41968", CodePage::kUtf8},
        {"ASCII", CodePage::kUtf8},
        {"ISO88591", 28591},
    };
    // An unknown or empty codeset name falls back to UTF-8.
    const auto it = table.find(key);
    return it == table.end() ? CodePage::kUtf8 : it->second;
}

// Returns an empty name when the link can't be read; contentRoot then gives an empty root, and
// content paths stay relative.
std::string executableName()
{
    // The link can be longer than any fixed buffer; grow until it fits, since
    // a cut name would give a wrong root without any error.
    std::string name(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", name.data(), name.size());
        if (n < 0)
            return {};
        // readlink cuts a long name without an error, so a result that fills the buffer may be
        // incomplete. A name of exactly 256 bytes is read again with 512.
        if (static_cast<size_t>(n) < name.size()) {
            name.resize(static_cast<size_t>(n));
            return name;
        }
        name.resize(name.size() * 2);
    }
}

// Anything that doesn't start with "/", an empty name included, counts as a Windows name.
NameStyle nameStyle(std::string_view exeName)
{
    return !exeName.empty() && exeName.front() == '/' ? NameStyle::Posix : NameStyle::Windows;
}

// Cuts after the last delimiter and keeps it: "/opt/app/player" gives "/opt/app/". A name without
// a delimiter gives an empty root.
std::string contentRoot(std::string_view exeName, NameStyle style, const CodePage& cp)
{
    const auto isDelimiter = [style](unsigned char b) {
        return style == NameStyle::Posix ? b == '/' : (b == '\\' || b == ':');
    };
    size_t i = exeName.size();
    while (i > 0) {
        --i;
        if (!isDelimiter(static_cast<unsigned char>(exeName[i])))
            continue;
        // The system splits a POSIX name at every "/" byte, whatever comes
        // before it; no page here has "/" as a second byte anyway.
        if (style == NameStyle::Windows && cp.isDoubleByte()) {
            // Counts the unbroken run of lead-range bytes just before the delimiter; the byte
            // before that run ends a character, so the run pairs off from its start. In page 932,
            // 95 5C has one such byte, so 5C is a second half; in 81 81 5C the two form a
            // character and 5C is a real separator.
            size_t leads = 0;
            for (size_t j = i; j > 0 && cp.isLeadByte(static_cast<unsigned char>(exeName[j - 1])); --j)
                ++leads;
            if (leads % 2 == 1) {
                --i;  // second byte of a character: skip its lead byte as well
                continue;
            }
        }
        return std::string(exeName.substr(0, i + 1));
    }
    return {};
}

// Adds no separator, so the root has to end in its own, as contentRoot leaves it.
std::string joinContentPath(std::string_view root, std::string_view relative)
{
    std::string path;
    path.reserve(root.size() + relative.size());
    path.append(root).append(relative);
    return path;
}

std::string executableRoot(const CodePage& cp)
{
    const std::string name = executableName();
    return contentRoot(name, nameStyle(name), cp);
}

// The relative part keeps its backslashes, as in "/opt/app/image\flash\01.swf"; toLocalPath8 makes
// the form that can be opened.
std::string contentPath(std::string_view relative)
{
    return joinContentPath(executableRoot(CodePage::threadCodePage()), relative);
}

std::u16string widen(std::string_view path, const CodePage& cp)
{
    std::u16string out;
    out.reserve(path.size());
    if (cp.id() == CodePage::kUtf8)
        widenEach(path, out, decodeUtf8);
    else if (cp.isDoubleByte())
        widenDoubleByte(path, cp, out);
    else
        widenSingleByte(path, cp.id(), out);
    return out;
}

std::u16string widenForControl(std::string_view path)
{
    return widen(path, CodePage::threadCodePage());
}

std::optional<std::string> narrow(std::u16string_view wide, const CodePage& cp)
{
    std::string out;
    out.reserve(wide.size() * 2);
    // Opened at the first non-ASCII character in a double-byte page, so plain ASCII names never
    // need iconv.
    std::optional<CharConverter> encoder;
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (c == kReplacement)
            return std::nullopt;
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool pair = high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        if (cp.id() == CodePage::kUtf8) {
            char32_t u = c;
            // Steps i onto the low half as it reads it, so the loop goes on after the pair.
            if (pair)
                u = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
            else if (c >= 0xD800 && c <= 0xDFFF)
                return std::nullopt;  // a lone surrogate has no UTF-8 form
            appendUtf8(out, u);
        } else if (cp.isDoubleByte()) {
            if (!encoder)
                encoder.emplace(cp.id(), CharConverter::FromUtf16);
            const auto bytes = encoder->encode(wide.substr(i, pair ? 2 : 1));
            if (!bytes)
                return std::nullopt;
            out += *bytes;
            i += pair ? 1 : 0;
        } else if (cp.id() == 28591 && c <= 0xFF) {
            out += static_cast<char>(c);
        } else if (cp.id() == 1252) {
            // The table index gives the byte: U+20AC is at index 0 and becomes 0x80. The table is
            // tried first because it also holds the C1 values that pass through.
            const auto* it = std::find(kCp1252High.begin(), kCp1252High.end(), c);
            if (it != kCp1252High.end())
                out += static_cast<char>(0x80 + (it - kCp1252High.begin()));
            else if (c >= 0xA0 && c <= 0xFF)
                out += static_cast<char>(c);
            else
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Only bytes that read back as the same characters will do: the system
    // must be given what the name is, not a look-alike.
    if (widen(out, cp) != wide)
        return std::nullopt;
    return out;
}

namespace {

// "\" to "/", except where it is the second byte of a double-byte character.
void readSeparators(std::string& path, size_t from, const CodePage& cp)
{
    // Starts at from because a backslash inside a POSIX root is part of a folder's name. from has
    // to be the start of a character, or lead and second bytes would be paired wrongly.
    for (size_t i = from; i < path.size(); ++i) {
        const auto b = static_cast<unsigned char>(path[i]);
        if (cp.isLeadByte(b) && i + 1 < path.size())
            ++i;  // its second byte may be 0x5C and is no separator
        else if (b == '\\')
            path[i] = '/';
    }
}

// For messages: every character in UTF-8, a lone surrogate as U+FFFD.
std::string toUtf8(std::u16string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement;
        appendUtf8(out, c);
    }
    return out;
}

[[noreturn]] void unspellable(std::u16string_view path, size_t from, const CodePage& cp)
{
    // Name the folder down to the first name that fails.
    size_t end = from;
    // Tries the names one by one with narrow. For "image/X/a.html" where X can't be spelled,
    // "image" passes, X fails, and the message names "image/X".
    while (end < path.size()) {
        const size_t next = std::min(path.find_first_of(u"/\\", end), path.size());
        if (!narrow(path.substr(end, next - end), cp)) {
            end = next;
            break;
        }
        end = next + 1;
    }
    // end is one past the path's length if the last name passed as well, hence the min.
    const std::string folder = toUtf8(path.substr(0, std::min(end, path.size())));
    throw UnspellableFolder("The folder \"" + folder + "\" can't be spelled in this locale's code page ("
                            + std::to_string(cp.id()) + "), so its files can't be opened.");
}

}  // namespace

// Changes separators and converts no characters. A path that doesn't begin with root is treated as
// relative and read from its first byte.
std::string toLocalPath8(std::string_view contentPath, std::string_view root, const CodePage& cp)
{
    std::string path(contentPath);
    readSeparators(path, contentPath.starts_with(root) ? root.size() : 0, cp);
    return path;
}

std::string toLocalPath8(std::string_view contentPath, const CodePage& cp)
{
    return toLocalPath8(contentPath, executableRoot(cp), cp);
}

std::string toLocalPath8(std::string_view contentPath)
{
    return toLocalPath8(contentPath, CodePage::threadCodePage());
}

std::string localBytes(std::u16string_view controlPath, std::string_view root, const CodePage& cp)
{
    const std::u16string wideRoot = widen(root, cp);
    // The root is compared in its widened form and its own bytes are reused below. A root with
    // undecodable bytes contains U+FFFD when widened, and narrow would refuse it.
    const size_t from = controlPath.starts_with(wideRoot) ? wideRoot.size() : 0;
    const auto rest = narrow(controlPath.substr(from), cp);
    if (!rest)
        unspellable(controlPath, from, cp);
    std::string path = from ? std::string(root) : std::string();
    path += *rest;
    // The offset here is in bytes, while from counts UTF-16 units: in UTF-8 the root "/家/" is 5
    // bytes but 3 units.
    readSeparators(path, from ? root.size() : 0, cp);
    return path;
}

// Undoes widenForControl. The root is found only if the thread's locale still gives the page used
// for widening; one page serves for both root and path.
std::string localBytes(std::u16string_view controlPath)
{
    const CodePage& cp = CodePage::threadCodePage();
    return localBytes(controlPath, executableRoot(cp), cp);
}

}  // namespace tavrin::content

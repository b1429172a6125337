#pragma once

// Content paths: the folder of the running executable followed by a fixed
// relative literal ("image\flash\zym.swf"). Everything here is worked out
// anew on each call; nothing is cached.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::content {

// How the executable's name delimits folders: "\" and ":" for a Windows-form
// name, "/" for a POSIX one.
enum class NameStyle { Windows, Posix };

// An 8-bit code page: its number and, for the double-byte ones, the byte
// ranges that open a two-byte character.
class CodePage {
public:
    static constexpr unsigned kUtf8 = 65001;

    // 936, 932, 949, 950 (double-byte), 65001, 1252, 28591; any other id gets
    // a single-byte page that knows only ASCII.
    static const CodePage& get(unsigned id);
    // The page of the calling thread's C locale (see codePageForCodeset).
    static const CodePage& threadCodePage();

    unsigned id() const { return id_; }
    bool isDoubleByte() const { return !leadRanges_.empty(); }
    bool isLeadByte(unsigned char b) const;

private:
    using Range = std::pair<unsigned char, unsigned char>;
    CodePage(unsigned id, std::vector<Range> leadRanges) : id_(id), leadRanges_(std::move(leadRanges)) {}

    unsigned id_;
    std::vector<Range> leadRanges_;
};

// Maps a C library codeset name (nl_langinfo(CODESET)) to a code page
// number; unknown names and plain ASCII give 65001.
unsigned codePageForCodeset(std::string_view codeset);

// Full 8-bit name of the running executable, from the system, never from
// argv or the current folder; "" if the system gives none.
std::string executableName();

// Posix when the name starts with '/', else Windows.
NameStyle nameStyle(std::string_view exeName);

// The name up to and including its last delimiter; "" when it has none.
// In a double-byte code page a delimiter byte that is the second byte of a
// character does not count.
std::string contentRoot(std::string_view exeName, NameStyle style, const CodePage& cp);

// Root bytes then relative bytes, nothing inserted or normalised.
std::string joinContentPath(std::string_view root, std::string_view relative);

// executableName(), cut in its own style under cp: the folder every content
// path starts from.
std::string executableRoot(const CodePage& cp);

// executableName(), cut in its own style under the thread code page, joined
// with the literal.
std::string contentPath(std::string_view relative);

// 8-bit to UTF-16 as MultiByteToWideChar without flags: it never fails. A
// byte sequence that has no character in the page becomes U+FFFD and the
// conversion goes on. In a double-byte page a lead byte whose pair has no
// character gives one U+FFFD; an ASCII byte after it is then read on its
// own, any other byte is taken as part of the bad pair.
std::u16string widen(std::string_view path, const CodePage& cp);

// widen() with the thread code page, for a path about to go to a control.
std::u16string widenForControl(std::string_view path);

// UTF-16 back to the page's bytes; nullopt when a character has no bytes of
// its own there that widen() reads back as that character. U+FFFD never
// narrows: it stands for bytes the widening lost.
std::optional<std::string> narrow(std::u16string_view wide, const CodePage& cp);

// A control's path whose folder the code page cannot spell in bytes, so no
// file of it can be opened. The message names that folder.
class UnspellableFolder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A content path as the system is handed it: the root's bytes exactly as
// they stand, then the rest with "\" read as a separator "/" (outside
// double-byte characters). A path that does not start with the root is all
// rest. The overloads without a root use executableRoot().
std::string toLocalPath8(std::string_view contentPath, std::string_view root, const CodePage& cp);
std::string toLocalPath8(std::string_view contentPath, const CodePage& cp);
std::string toLocalPath8(std::string_view contentPath);

// A wide content path, as a control holds it, to the bytes for the system.
// Where it starts with the widened root, those characters become the root's
// own bytes, whatever the widening made of them (U+FFFD included); the rest
// is narrowed with cp and read as toLocalPath8 reads it. Throws
// UnspellableFolder when the rest does not narrow.
std::string localBytes(std::u16string_view controlPath, std::string_view root, const CodePage& cp);
// With executableRoot() and the thread code page.
std::string localBytes(std::u16string_view controlPath);

}  // namespace tavrin::content

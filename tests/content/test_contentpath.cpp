/*
 * Checks how content paths are found beside the running binary, cut, joined, widened to UTF-16 and
 * turned back into the bytes the system opens, across several code pages. Qt Test pairs a slot
 * with the _data slot of the same name, whose rows it reads through QFETCH. Two tests need a fresh
 * process: they copy this binary, start it with a report variable set, and compare the lines main
 * prints before any test would run. Those lines and their order are a contract between main and
 * the tests. Working folder and C locale are process-wide state, so tests that move folder restore
 * it through a guard.
 */
#include "content/contentlayout.h"
#include "content/contentpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrin::content;

namespace {

// Set in the environment of a copy of this binary that only reports what it
// sees and exits.
constexpr char kReportVar[] = "TAVRIN_REPORT_CONTENT_PATHS";

// The view borrows the array's memory, so the array must outlive it; callers pass QFETCH locals,
// which live to the end of the test. The explicit size keeps zero bytes inside the data.
std::string_view bytes(const QByteArray& a)
{
    return {a.constData(), static_cast<size_t>(a.size())};
}

// Copies by length, not up to a terminator, and gives QCOMPARE a type it can print when bytes
// differ.
QByteArray fromStd(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString fromStd(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// canonicalFilePath resolves symbolic links and returns an empty string for a file that does not
// exist, so a caller should check for empty before comparing.
QByteArray testBinary()
{
    return QFileInfo(QStringLiteral(TAVRIN_TEST_BINARY)).canonicalFilePath().toUtf8();
}

// Restores the current folder on scope exit, also when a check fails.
class CwdGuard {
public:
    CwdGuard() : saved_(QDir::currentPath()) {}
    // A failing QVERIFY or QCOMPARE returns from the test function, so the destructor still runs
    // and the next test starts from the old folder.
    ~CwdGuard() { QDir::setCurrent(saved_); }

private:
    QString saved_;
};

// Removes a tree whose names Qt would take for UTF-8 and miss.
struct RemoveByBytes {
    std::string path;
    // Uses the error_code overload because an exception must not leave a destructor. A tree that
    // is already gone is no error.
    ~RemoveByBytes()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A _data slot must carry the exact name of its test, or the test runs without rows and
// QFETCH finds nothing.
class TestContentPath : public QObject {
    Q_OBJECT

private slots:
    void leadBytes_data();
    void leadBytes();
    void unknownCodePage();
    void codeset_data();
    void codeset();

    void cut_data();
    void cut();
    void join_data();
    void join();

    void widening_data();
    void widening();
    void cLocaleWidensAsUtf8();
    void narrowing_data();
    void narrowing();

    void localPath_data();
    void localPath();
    void rootBytesStand_data();
    void rootBytesStand();
    void unspellableFolderIsNamed_data();
    void unspellableFolderIsNamed();

    void executableNameIgnoresCwd();
    void contentPathIsBesideBinary();
    void longNameThroughSymlink();
    void legacyFolderUnderItsLocale_data();
    void legacyFolderUnderItsLocale();

    void layout();
};

// Rows sit on both sides of each range edge: 932 has the two ranges 0x81-0x9F and 0xE0-0xFC, the
// other double-byte pages have 0x81-0xFE.
void TestContentPath::leadBytes_data()
{
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("lead");

    QTest::newRow("932 below first range") << 932u << 0x80 << false;
    QTest::newRow("932 first range start") << 932u << 0x81 << true;
    QTest::newRow("932 first range end") << 932u << 0x9F << true;
    QTest::newRow("932 half-width katakana") << 932u << 0xB1 << false;
    QTest::newRow("932 second range start") << 932u << 0xE0 << true;
    QTest::newRow("932 second range end") << 932u << 0xFC << true;
    QTest::newRow("932 above") << 932u << 0xFD << false;
    for (uint cp : {936u, 949u, 950u}) {
        const QByteArray id = QByteArray::number(cp);
        QTest::newRow(id + " 0x80") << cp << 0x80 << false;
        QTest::newRow(id + " 0x81") << cp << 0x81 << true;
        QTest::newRow(id + " 0xFE") << cp << 0xFE << true;
        QTest::newRow(id + " 0xFF") << cp << 0xFF << false;
        // 0x5C can be the second byte of a character in these pages but never the first. Were it a
        // lead byte, a real separator would swallow the character after it.
        QTest::newRow(id + " backslash") << cp << 0x5C << false;
    }
    for (uint cp : {65001u, 1252u, 28591u})
        QTest::newRow(QByteArray::number(cp) + " 0x81") << cp << 0x81 << false;
}

void TestContentPath::leadBytes()
{
    QFETCH(uint, codePage);
    QFETCH(int, byte);
    QFETCH(bool, lead);

    const CodePage& cp = CodePage::get(codePage);
    QCOMPARE(cp.id(), codePage);
    QCOMPARE(cp.isLeadByte(static_cast<unsigned char>(byte)), lead);
    // The interval stands for the four double-byte pages only because of the rows used here: 932,
    // 936, 949 and 950 fall inside, while 1252, 28591 and 65001 fall outside. UTF-8 does not count
    // as double-byte, although its characters take up to four bytes.
    QCOMPARE(cp.isDoubleByte(), codePage >= 932 && codePage <= 950);
}

// A page without a conversion table still gets an object that carries the id asked for and acts as
// single-byte.
void TestContentPath::unknownCodePage()
{
    const CodePage& cp = CodePage::get(437);
    QCOMPARE(cp.id(), 437u);
    QVERIFY(!cp.isDoubleByte());
    // Asking again must give the same object, not an equal one, so a reference kept from an
    // earlier call stays good. The 850 check then shows that unknown pages do not all share the
    // first object made.
    QCOMPARE(&CodePage::get(437), &cp);
    QCOMPARE(CodePage::get(850).id(), 850u);
    QCOMPARE(CodePage::get(437).id(), 437u);
}

// Spellings differ in case and hyphens, and several codesets share one page, such as GB2312, GBK
// and GB18030 on 936. A codeset that is not recognised falls back to 65001, as KOI8-R and the
// empty name do.
void TestContentPath::codeset_data()
{
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<uint>("codePage");

    QTest::newRow("UTF-8") << QByteArray("UTF-8") << 65001u;
    QTest::newRow("utf8") << QByteArray("utf8") << 65001u;
    QTest::newRow("GBK") << QByteArray("GBK") << 936u;
    QTest::newRow("GB2312") << QByteArray("GB2312") << 936u;
    QTest::newRow("GB18030") << QByteArray("GB18030") << 936u;
    QTest::newRow("CP936") << QByteArray("CP936") << 936u;
    QTest::newRow("SHIFT_JIS") << QByteArray("SHIFT_JIS") << 932u;
    QTest::newRow("SJIS") << QByteArray("SJIS") << 932u;
    QTest::newRow("CP932") << QByteArray("CP932") << 932u;
    QTest::newRow("EUC-KR") << QByteArray("EUC-KR") << 949u;
    QTest::newRow("euckr") << QByteArray("euckr") << 949u;
    QTest::newRow("UHC") << QByteArray("UHC") << 949u;
    QTest::newRow("CP949") << QByteArray("CP949") << 949u;
    QTest::newRow("BIG5") << QByteArray("BIG5") << 950u;
    QTest::newRow("CP950") << QByteArray("CP950") << 950u;
    // This is the name glibc reports for the codeset of the C locale.
    QTest::newRow("C locale") << QByteArray("ANSI_X3.4-1968") << 65001u;
    QTest::newRow("ASCII") << QByteArray("ASCII") << 65001u;
    QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << 28591u;
    // Begins with the whole of "ISO-8859-1", so matching by prefix would wrongly give 28591 here.
    QTest::newRow("ISO-8859-15") << QByteArray("ISO-8859-15") << 65001u;
    QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << 65001u;
    QTest::newRow("empty") << QByteArray() << 65001u;
}

void TestContentPath::codeset()
{
    QFETCH(QByteArray, codeset);
    QFETCH(uint, codePage);
    QCOMPARE(codePageForCodeset(bytes(codeset)), codePage);
}

// The root is everything up to and including the last delimiter, or empty when there is none.
// Names that start with "/" are cut at "/" alone; the others at a backslash or a colon, and only
// where that byte is a character of its own in the given page.
void TestContentPath::cut_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<QByteArray>("root");

    QTest::newRow("drive root") << QByteArray("C:\\tavrin.exe") << 1252u << QByteArray("C:\\");
    QTest::newRow("ordinary") << QByteArray("C:\\Course\\Tavrin.exe") << 1252u << QByteArray("C:\\Course\\");
    QTest::newRow("UNC") << QByteArray("\\\\server\\share\\dir\\Tavrin.exe") << 1252u
                         << QByteArray("\\\\server\\share\\dir\\");
    QTest::newRow("drive relative") << QByteArray("C:Tavrin.exe") << 1252u << QByteArray("C:");
    QTest::newRow("no delimiter") << QByteArray("Tavrin.exe") << 1252u << QByteArray();
    QTest::newRow("empty") << QByteArray() << 936u << QByteArray();

    // 0x81 0x5C is one GBK character; its second byte is no backslash.
    const QByteArray gbk("C:\\Course\\Ta\x81\x5C.exe");
    QTest::newRow("GBK trail 0x5C, 936") << gbk << 936u << QByteArray("C:\\Course\\");
    // In a single-byte page 0x81 stands alone, so the 0x5C after it is the last backslash and the
    // root grows to include "Ta" and both bytes. Under 936 the same name is cut after "Course".
    QTest::newRow("GBK trail 0x5C, 1252") << gbk << 1252u << QByteArray("C:\\Course\\Ta\x81\x5C");
    QTest::newRow("GBK trail 0x5C, 65001") << gbk << 65001u << QByteArray("C:\\Course\\Ta\x81\x5C");
    QTest::newRow("GBK trail 0x5C ends last folder")
        << QByteArray("C:\\\xC4\xE3\x81\x5C\\Tavrin.exe") << 936u << QByteArray("C:\\\xC4\xE3\x81\x5C\\");
    // Two lead-range bytes are a whole character, so the 0x5C after them is real.
    QTest::newRow("even lead run") << QByteArray("C:\\D\x81\x81\x5C"
                                                 "a.exe")
                                   << 936u << QByteArray("C:\\D\x81\x81\x5C");
    // Pairs are counted from the left: 81 81 is one character, then 81 5C is another, so no
    // backslash is left after "D" and the cut falls back to the one after "C:". Looking only at
    // the byte before 0x5C could not tell this row from the even one.
    QTest::newRow("odd lead run") << QByteArray("C:\\D\x81\x81\x81\x5C"
                                                "a.exe")
                                  << 936u << QByteArray("C:\\");
    // 0x3A is too low to be a valid GBK second byte, yet the cut still lets the lead byte take it.
    // Widening differs here: it gives U+FFFD for such a lead byte and keeps the ASCII byte after
    // it.
    QTest::newRow("colon as second byte") << QByteArray("C:\\D\xB0:a.exe") << 936u << QByteArray("C:\\");
    QTest::newRow("Shift-JIS hyou, 932") << QByteArray("C:\\Tools\\\x95\x5C.exe") << 932u << QByteArray("C:\\Tools\\");
    // Half-width katakana is single-byte in 932 but a lead byte in 936.
    QTest::newRow("katakana before backslash, 932") << QByteArray("C:\\\xB1\\a.exe") << 932u << QByteArray("C:\\\xB1\\");
    // 0xB1 now takes the 0x5C as its second byte, so the root ends at the drive instead of after
    // the folder.
    QTest::newRow("same bytes, 936") << QByteArray("C:\\\xB1\\a.exe") << 936u << QByteArray("C:\\");
    QTest::newRow("Hangul folder, 949") << QByteArray("C:\\\xB0\xFA\xC1\xA4\\Tavrin.exe") << 949u
                                        << QByteArray("C:\\\xB0\xFA\xC1\xA4\\");
    QTest::newRow("Big5 hsu, 950") << QByteArray("C:\\Apps\\\xB3\x5C.exe") << 950u << QByteArray("C:\\Apps\\");

    QTest::newRow("POSIX") << QByteArray("/opt/course/tavrin") << 65001u << QByteArray("/opt/course/");
    QTest::newRow("POSIX top folder") << QByteArray("/tavrin") << 65001u << QByteArray("/");
    // Backslash and colon are ordinary name characters on POSIX: the folder "my\course" stays
    // whole, and the file is "a:b\tavrin".
    QTest::newRow("POSIX backslash and colon")
        << QByteArray("/opt/my\\course/a:b\\tavrin") << 65001u << QByteArray("/opt/my\\course/");
    QTest::newRow("POSIX under 936") << QByteArray("/opt/\xBF\xCE/ta\x81\x5Cvrin") << 936u << QByteArray("/opt/\xBF\xCE/");
    // The system splits at every "/": a lead byte before it opens no character.
    QTest::newRow("POSIX lone lead byte before /, 936")
        << QByteArray("/opt/\xFF\xFE/tavrin") << 936u << QByteArray("/opt/\xFF\xFE/");
    QTest::newRow("POSIX trail 0x5C before /, 932")
        << QByteArray("/opt/\x95\x5C/tavrin") << 932u << QByteArray("/opt/\x95\x5C/");

    // The folder is 3 + 300 + 1 = 304 bytes, past the 260 characters of the Windows MAX_PATH, so a
    // buffer of that size would cut it short.
    const QByteArray longFolder = "C:\\" + QByteArray(300, 'd') + "\\";
    QTest::newRow("longer than 260") << longFolder + "Tavrin.exe" << 1252u << longFolder;
    const QByteArray longPosix = "/" + QByteArray(200, 'p') + "/" + QByteArray(200, 'q') + "/";
    QTest::newRow("POSIX longer than 260") << longPosix + "tavrin" << 65001u << longPosix;
}

void TestContentPath::cut()
{
    QFETCH(QByteArray, name);
    QFETCH(uint, codePage);
    QFETCH(QByteArray, root);

    const std::string_view n = bytes(name);
    // The style is read from the name itself, while the code page is given separately, so one name
    // can be cut under several pages.
    QCOMPARE(fromStd(contentRoot(n, nameStyle(n), CodePage::get(codePage))), root);
}

// Joining is plain concatenation: no separator is added, dropped or converted, and no ".." is
// resolved. It relies on the root ending in its own delimiter, as contentRoot leaves it.
void TestContentPath::join_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<QByteArray>("path");

    QTest::newRow("ordinary") << QByteArray("C:\\Course\\") << QByteArray(kIntroVideo)
                              << QByteArray("C:\\Course\\image\\flash\\ptdh.wmv");
    QTest::newRow("empty root") << QByteArray() << QByteArray(kMenuMovie) << QByteArray(kMenuMovie);
    // No backslash goes in after the colon, because "C:\image" would name a folder at the drive's
    // root rather than in the drive's current folder.
    QTest::newRow("drive relative") << QByteArray("C:") << QByteArray(kMenuMovie) << QByteArray("C:image\\flash\\zym.swf");
    QTest::newRow("doubled separator") << QByteArray("C:\\Course\\") << QByteArray("\\image\\x")
                                       << QByteArray("C:\\Course\\\\image\\x");
    QTest::newRow("dot dot and case kept")
        << QByteArray("C:\\A\\..\\b\\") << QByteArray("image\\X") << QByteArray("C:\\A\\..\\b\\image\\X");
    // The relative part keeps its backslashes here; toLocalPath8 and localBytes turn them into "/"
    // later.
    QTest::newRow("POSIX root") << QByteArray("/opt/course/") << QByteArray(kMenuMovie)
                                << QByteArray("/opt/course/image\\flash\\zym.swf");
    const QByteArray longRoot = "\\\\server\\" + QByteArray(400, 's') + "\\";
    QTest::newRow("no length limit") << longRoot << QByteArray(kIntroVideo) << longRoot + kIntroVideo;
}

void TestContentPath::join()
{
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, relative);
    QFETCH(QByteArray, path);
    QCOMPARE(fromStd(joinContentPath(bytes(root), bytes(relative))), path);
}

// Input that the page cannot read becomes U+FFFD and never stops the conversion. The test reads
// each row in both directions, so a row without U+FFFD also states what narrow must return.
void TestContentPath::widening_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<QString>("wide");

    // ASCII must come through unchanged in each page, 932 included, where byte 0x5C has to stay a
    // backslash and not become a yen sign.
    for (uint cp : {65001u, 936u, 932u, 1252u}) {
        const QByteArray id = QByteArray::number(cp);
        QTest::newRow(id + " empty") << QByteArray() << cp << QString();
        QTest::newRow(id + " ASCII") << QByteArray("C:\\Course\\image\\flash\\zym.swf") << cp
                                     << QStringLiteral("C:\\Course\\image\\flash\\zym.swf");
    }

    QTest::newRow("UTF-8 Chinese") << QByteArray("/opt/\xE8\xAF\xBE\xE7\xA8\x8B/") << 65001u << QStringLiteral("/opt/课程/");
    QTest::newRow("UTF-8 four bytes") << QByteArray("\xF0\x9F\x98\x80") << 65001u << QStringLiteral("\U0001F600");
    // The literal is split because a hex escape takes all the hex digits that follow, and "b" is
    // one of them: unsplit, it would read as the escape FFB.
    QTest::newRow("UTF-8 stray byte") << QByteArray("a\xFF"
                                                    "b")
                                      << 65001u << QStringLiteral("a\uFFFDb");
    // A sequence that starts well but breaks off gives one U+FFFD for all its bytes, here two.
    QTest::newRow("UTF-8 cut short") << QByteArray("ab\xE8\xAF") << 65001u << QStringLiteral("ab\uFFFD");
    QTest::newRow("UTF-8 cut short mid-path") << QByteArray("\xE8\xAF\\x") << 65001u << QStringLiteral("\uFFFD\\x");
    // 0xC0 can never start a valid sequence and 0xAF cannot stand alone, so each gives its own
    // U+FFFD. If the pair were decoded as "/", a separator would appear that the bytes do not
    // hold.
    QTest::newRow("UTF-8 overlong") << QByteArray("\xC0\xAF/") << 65001u << QStringLiteral("\uFFFD\uFFFD/");
    // 0xED may not be followed by 0xA0, since that would encode a surrogate, so the three bytes
    // are rejected one by one.
    QTest::newRow("UTF-8 surrogate") << QByteArray("\xED\xA0\x80z") << 65001u << QStringLiteral("\uFFFD\uFFFD\uFFFDz");

    QTest::newRow("GBK") << QByteArray("C:\\\xBF\xCE\xB3\xCC\\") << 936u << QStringLiteral("C:\\课程\\");
    QTest::newRow("GBK trail 0x5C") << QByteArray("\x81\x5C\\") << 936u << QStringLiteral("\u4E57\\");
    QTest::newRow("GBK euro") << QByteArray("\x80") << 936u << QStringLiteral("\u20AC");
    QTest::newRow("GBK lead at end") << QByteArray("ab\x81") << 936u << QStringLiteral("ab\uFFFD");
    // 0x30 is no valid second byte, so only the lead byte is lost. The "0" is kept, and reading
    // starts again in step at BF CE.
    QTest::newRow("GBK lead before ASCII") << QByteArray("\x81\x30\xBF\xCE") << 936u << QStringLiteral("\uFFFD0课");
    QTest::newRow("GBK 0xFF") << QByteArray("\xFF\xBF\xCE") << 936u << QStringLiteral("\uFFFD课");
    QTest::newRow("Shift-JIS") << QByteArray("C:\\\x95\x5C\xB1") << 932u << QStringLiteral("C:\\表\uFF71");
    QTest::newRow("UHC") << QByteArray("\xB0\xFA\xC1\xA4\\") << 949u << QStringLiteral("과정\\");
    QTest::newRow("Big5") << QByteArray("\xB3\x5C\xA5\x5C\\") << 950u << QStringLiteral("許功\\");

    // 1252 assigns no character to 0x81; mapping it to U+0081 keeps the byte recoverable when the
    // text is narrowed again.
    QTest::newRow("1252 high block") << QByteArray("\x80\x81\x8A\x9F\xA0\xE9") << 1252u
                                     << QStringLiteral("\u20AC\u0081\u0160\u0178\u00A0\u00E9");
    QTest::newRow("Latin-1") << QByteArray("\x80\xE9\xFF") << 28591u << QStringLiteral("\u0080\u00E9\u00FF");
    // Without a table only ASCII is known, so each high byte turns into U+FFFD.
    QTest::newRow("no table") << QByteArray("a\x80") << 437u << QStringLiteral("a\uFFFD");
}

void TestContentPath::widening()
{
    QFETCH(QByteArray, path);
    QFETCH(uint, codePage);
    QFETCH(QString, wide);
    const CodePage& cp = CodePage::get(codePage);
    QCOMPARE(fromStd(widen(bytes(path), cp)), wide);
    // Back to the same bytes, unless the widening lost some.
    const auto back = narrow(wide.toStdU16String(), cp);
    if (wide.contains(QChar(0xFFFD))) {
        QVERIFY(!back);
    } else {
        QVERIFY(back);
        QCOMPARE(fromStd(*back), path);
    }
}

// The locale set here belongs to the whole process and is not put back, so the tests after this
// one run under "C" too.
void TestContentPath::cLocaleWidensAsUtf8()
{
    // File names under the C locale are taken as UTF-8, as Qt does.
    std::setlocale(LC_ALL, "C");
    QCOMPARE(CodePage::threadCodePage().id(), 65001u);
    // E8 AF BE is one character in UTF-8. The call names no page, so the result rests on the
    // locale set above.
    QCOMPARE(fromStd(widenForControl("C:\\\xE8\xAF\xBE\\x")), QStringLiteral("C:\\课\\x"));
}

// narrow returns a value only when each character can be spelled in the page. For rows with
// spelled false the path column is a filler that is not compared.
void TestContentPath::narrowing_data()
{
    QTest::addColumn<QString>("wide");
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<bool>("spelled");
    QTest::addColumn<QByteArray>("path");

    QTest::newRow("Hangul, 936") << QStringLiteral("/a/한/b") << 936u << false << QByteArray();
    QTest::newRow("simplified, 932") << QStringLiteral("/课") << 932u << false << QByteArray();
    QTest::newRow("traditional, 932") << QStringLiteral("/課") << 932u << true << QByteArray("/\x89\xDB");
    // No look-alikes: the yen sign is not the backslash it shares a byte with.
    QTest::newRow("yen, 932") << QStringLiteral("\u00A5") << 932u << false << QByteArray();
    QTest::newRow("Thai, 950") << QStringLiteral("\u0E01") << 950u << false << QByteArray();
    QTest::newRow("euro, 28591") << QStringLiteral("\u20AC") << 28591u << false << QByteArray();
    QTest::newRow("euro, 1252") << QStringLiteral("\u20AC") << 1252u << true << QByteArray("\x80");
    QTest::newRow("e acute, no table") << QStringLiteral("\u00E9") << 437u << false << QByteArray();
    QTest::newRow("ASCII, no table") << QStringLiteral("C:\\x") << 437u << true << QByteArray("C:\\x");
    // UTF-8 could encode U+FFFD as EF BF BD, but narrow refuses it there as well: the character
    // marks lost bytes, and spelling it would name a different file.
    for (uint cp : {65001u, 936u, 1252u})
        QTest::newRow(QByteArray::number(cp) + " replacement character")
            << QStringLiteral("/a\uFFFD/") << cp << false << QByteArray();
    QTest::newRow("lone surrogate, 65001") << QString(QChar(0xD800)) << 65001u << false << QByteArray();
    QTest::newRow("lone surrogate, 936") << QString(QChar(0xDC00)) << 936u << false << QByteArray();
}

void TestContentPath::narrowing()
{
    QFETCH(QString, wide);
    QFETCH(uint, codePage);
    QFETCH(bool, spelled);
    QFETCH(QByteArray, path);

    const auto back = narrow(wide.toStdU16String(), CodePage::get(codePage));
    QCOMPARE(bool(back), spelled);
    if (back)
        QCOMPARE(fromStd(*back), path);
}

// Each backslash that is a character of its own becomes "/", one for one, so doubled separators
// stay doubled.
void TestContentPath::localPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<QByteArray>("local");

    QTest::newRow("POSIX root") << QByteArray("/opt/c/image\\web\\unit1\\index1.html") << 65001u
                                << QByteArray("/opt/c/image/web/unit1/index1.html");
    QTest::newRow("drive form") << QByteArray("C:\\c\\image\\flash\\zym.swf") << 1252u
                                << QByteArray("C:/c/image/flash/zym.swf");
    QTest::newRow("doubled kept doubled") << QByteArray("/a\\\\b") << 65001u << QByteArray("/a//b");
    QTest::newRow("UTF-8 untouched") << QByteArray("/\xE8\xAF\xBE\\x") << 65001u << QByteArray("/\xE8\xAF\xBE/x");
    QTest::newRow("GBK second byte kept") << QByteArray("/\x81\x5C\\x") << 936u << QByteArray("/\x81\x5C/x");
    // After "/" come 81 5C 5C. Under 936 the first 5C belongs to 81 and only the second turns into
    // "/"; under 1252 both do.
    QTest::newRow("same bytes, 1252") << QByteArray("/\x81\x5C\\x") << 1252u << QByteArray("/\x81//x");
}

void TestContentPath::localPath()
{
    QFETCH(QByteArray, path);
    QFETCH(uint, codePage);
    QFETCH(QByteArray, local);

    const CodePage& cp = CodePage::get(codePage);
    // With an empty root no leading part is exempt, so the conversion applies to the path from its
    // first byte.
    QCOMPARE(fromStd(toLocalPath8(bytes(path), "", cp)), local);
    // The wide form handed to a control must name the same file.
    QCOMPARE(fromStd(localBytes(widen(bytes(path), cp), "", cp)), local);
}

// The root's bytes reach the system as the system gave them: none of them is
// read as a separator, and the control's wide path, whatever its widening
// made of them, comes back to them.
void TestContentPath::rootBytesStand_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<uint>("codePage");

    // Only the joined part may change: with image\flash\zym.swf the result is
    // "/home/u/my\course/image/flash/zym.swf", the backslash in "my\course" untouched.
    QTest::newRow("backslash in a name, 65001") << QByteArray("/home/u/my\\course/") << 65001u;
    QTest::newRow("backslash and UTF-8, 65001") << QByteArray("/c/my\\\xE8\xAF\xBE\xE7\xA8\x8B/") << 65001u;
    QTest::newRow("GBK trail 0x5C last, 936") << QByteArray("/c/\xBF\xCE\xB3\xCC\x9C\x5C/") << 936u;
    QTest::newRow("Shift-JIS trail 0x5C last, 932") << QByteArray("/c/\x89\xDB\x92\xF6\x95\x5C/") << 932u;
    QTest::newRow("Big5 trail 0x5C last, 950") << QByteArray("/c/\xBD\xD2\xB5\x7B\xB3\x5C/") << 950u;
    // The Hangul bytes pair up as B0 FA and C1 A4, so this 0x5C is a real backslash, part of the
    // folder's name. In the rows above it the last 0x5C is half of a character.
    QTest::newRow("backslash after Hangul, 949") << QByteArray("/c/\xB0\xFA\xC1\xA4\x5C/") << 949u;
    // Bytes the page has no character for widen to U+FFFD.
    QTest::newRow("0xFF 0xFE, 936") << QByteArray("/c/\xFF\xFE/") << 936u;
    QTest::newRow("0xFF 0xFE, 65001") << QByteArray("/c/\xFF\xFE/") << 65001u;
    QTest::newRow("lead byte then backslash, 949") << QByteArray("/c/\xB0\x5C/") << 949u;
    // A locale of another code page than the name's.
    QTest::newRow("GBK name, 65001") << QByteArray("/c/\xBF\xCE\x81\x5C/") << 65001u;
    QTest::newRow("UTF-8 name, 936") << QByteArray("/c/\xE8\xAF\xBE\\/") << 936u;
    QTest::newRow("Shift-JIS name, 950") << QByteArray("/c/\x95\x5C/") << 950u;
}

void TestContentPath::rootBytesStand()
{
    QFETCH(QByteArray, root);
    QFETCH(uint, codePage);

    const CodePage& cp = CodePage::get(codePage);
    for (const char* relative : kContentFiles) {
        const std::string path = joinContentPath(bytes(root), relative);
        // The replacement runs on the relative part before the root is put in front, so the
        // expected value holds the root's bytes as given.
        const QByteArray local = root + QByteArray(relative).replace('\\', '/');
        QCOMPARE(fromStd(toLocalPath8(path, bytes(root), cp)), local);
        // For "/c/\xFF\xFE/" the wide path holds two U+FFFD, which narrow refuses. The bytes can
        // come back only because localBytes is also given the root and can match it in its widened
        // form.
        QCOMPARE(fromStd(localBytes(widen(path, cp), bytes(root), cp)), local);
    }
    // A path outside the root is read whole.
    QCOMPARE(fromStd(toLocalPath8("/other/a\\b", bytes(root), cp)), QByteArray("/other/a/b"));
}

void TestContentPath::unspellableFolderIsNamed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<QString>("folder");

    QTest::newRow("Thai, 936") << QStringLiteral("/srv/\u0E01\u0E02/image\\flash\\zym.swf") << 936u
                               << QStringLiteral("/srv/\u0E01\u0E02");
    QTest::newRow("lost bytes, 936") << QStringLiteral("/srv/ok/\uFFFD\\image\\a.swf") << 936u
                                     << QStringLiteral("/srv/ok/\uFFFD");
    QTest::newRow("lost bytes, 65001") << QStringLiteral("/srv/\uFFFD/a/b.html") << 65001u << QStringLiteral("/srv/\uFFFD");
    QTest::newRow("Thai, 932") << QStringLiteral("/c/\u0E01/image\\a.swf") << 932u << QStringLiteral("/c/\u0E01");
    // This path lies below the root the test passes in, but the folder that cannot be spelled is
    // not part of that root, so the root's bytes cannot stand in for it.
    QTest::newRow("below the root") << QStringLiteral("/elsewhere/\u0E01/image\\a.swf") << 932u
                                    << QStringLiteral("/elsewhere/\u0E01");
}

void TestContentPath::unspellableFolderIsNamed()
{
    QFETCH(QString, path);
    QFETCH(uint, codePage);
    QFETCH(QString, folder);

    try {
        localBytes(path.toStdU16String(), "/elsewhere/", CodePage::get(codePage));
        // Reached only when localBytes returns normally. An exception of another type is not
        // caught here.
        QFAIL("no error");
    } catch (const UnspellableFolder& e) {
        const QString message = QString::fromUtf8(e.what());
        // The quotes are part of the check: a message that named a longer path would not have the
        // closing quote right after the folder.
        QVERIFY2(message.contains(QLatin1Char('"') + folder + QLatin1Char('"')), qPrintable(message));
        QVERIFY2(message.contains(QString::number(codePage)), qPrintable(message));
    }
}

void TestContentPath::executableNameIgnoresCwd()
{
    const QByteArray expected = testBinary();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(fromStd(executableName()), expected);

    CwdGuard guard;
    // From the root folder a name built from a relative argv[0] would point to another place, so
    // an equal result shows that the current folder plays no part.
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
    QCOMPARE(fromStd(executableName()), expected);
}

void TestContentPath::contentPathIsBesideBinary()
{
    const QByteArray folder = QFileInfo(QString::fromUtf8(testBinary())).absolutePath().toUtf8();
    CwdGuard guard;
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    QCOMPARE(fromStd(contentPath(kIntroVideo)), folder + "/" + kIntroVideo);
    // An empty relative path gives the root alone, with its closing "/".
    QCOMPARE(fromStd(contentPath("")), folder + "/");
}

void TestContentPath::longNameThroughSymlink()
{
    // A copy of this binary in a folder longer than 261 bytes, started through
    // a link of another name from another folder: the name must be the copy's,
    // whole.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The temporary folder may itself lie behind a link, and the child reports the resolved name,
    // so the expected one is resolved first.
    QString folder = QFileInfo(tmp.path()).canonicalFilePath();
    // Adds 3 x 101 = 303 bytes, which alone is past the 261 checked below, wherever the temporary
    // folder is.
    for (char c : {'a', 'b', 'c'})
        folder += QLatin1Char('/') + QString(100, QLatin1Char(c));
    QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/Tavrin");
    QVERIFY(QFile::copy(QStringLiteral(TAVRIN_TEST_BINARY), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
    const QString link = tmp.path() + QStringLiteral("/other-name");
    QVERIFY(QFile::link(copy, link));

    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    // Any value but "local" makes main print executableName and contentPath(kMenuMovie) and exit.
    env.insert(QString::fromLatin1(kReportVar), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QDir::rootPath());
    child.start(link, {});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    // Each of the two reported lines ends in a newline, so split leaves an empty third element.
    QCOMPARE(lines.size(), 3);
    const QByteArray name = copy.toUtf8();
    QVERIFY(name.size() > 261);
    QCOMPARE(lines[0], name);
    QCOMPARE(lines[1], folder.toUtf8() + "/" + kMenuMovie);
}

// A copy of this binary in a folder named in a legacy code page, run under
// that page's locale, gives the system back the folder's own bytes on both
// roads: the 8-bit one and the widened one.
void TestContentPath::legacyFolderUnderItsLocale_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<uint>("codePage");
    QTest::addColumn<QByteArray>("name");

    // The name ends in 9C 5C, one GBK character, right before the separator. A bytewise search for
    // backslashes would break the folder's name there.
    QTest::newRow("GBK") << QByteArray("zh_CN.GBK") << 936u << QByteArray("\xBF\xCE\xB3\xCC\x9C\x5C");
    QTest::newRow("Shift-JIS") << QByteArray("ja_JP.SJIS") << 932u << QByteArray("\x89\xDB\x92\xF6\x95\x5C");
    QTest::newRow("Big5") << QByteArray("zh_TW.BIG5") << 950u << QByteArray("\xBD\xD2\xB5\x7B\xB3\x5C");
    QTest::newRow("EUC-KR") << QByteArray("ko_KR.EUC-KR") << 949u << QByteArray("\xB0\xFA\xC1\xA4\x5C");
    QTest::newRow("UTF-8 backslash") << QByteArray("en_US.UTF-8") << 65001u << QByteArray("my\\\xE8\xAF\xBE");
    QTest::newRow("0xFF 0xFE under GBK") << QByteArray("zh_CN.GBK") << 936u << QByteArray("\xFF\xFE");
}

void TestContentPath::legacyFolderUnderItsLocale()
{
    QFETCH(QByteArray, locale);
    QFETCH(uint, codePage);
    QFETCH(QByteArray, name);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray folder = QFile::encodeName(QFileInfo(tmp.path()).canonicalFilePath()) + "/" + name;
    // By bytes: Qt's file functions would take the name for UTF-8.
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    // Declared after tmp, so it is destroyed first: the folder is gone by the time QTemporaryDir
    // removes what is left by its own Qt calls.
    const RemoveByBytes cleanup{folder.toStdString()};
    const QByteArray copy = folder + "/tavrin";
    // QFile::copy takes a QString, which cannot carry these bytes, so the copy is first made under
    // a plain name and then moved by rename with raw bytes.
    const QString staged = tmp.path() + QStringLiteral("/staged");
    QVERIFY(QFile::copy(QStringLiteral(TAVRIN_TEST_BINARY), staged));
    QVERIFY(QFile::setPermissions(staged, QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(::rename(QFile::encodeName(staged).constData(), copy.constData()) == 0);

    // Started by a plain name from inside the folder, as by a user's shell.
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    // "local" selects the branch of main that adopts the environment's locale; LC_ALL below
    // overrides LANG and the single LC_ variables.
    env.insert(QString::fromLatin1(kReportVar), QStringLiteral("local"));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    child.setProcessEnvironment(env);
    // Runs in the child between fork and exec. setWorkingDirectory takes a QString and could not
    // pass the folder's bytes on. The folder is captured by value, so the function holds its own
    // copy.
    child.setChildProcessModifier([folder] { (void)::chdir(folder.constData()); });
    child.start(QStringLiteral("./tavrin"), {});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 4);
    // If the locale is not installed, setlocale fails and the child stays in the C locale,
    // printing 65001 where a row expects 936, for example. This check comes first, so the path
    // checks do not fail for an unclear reason.
    QVERIFY2(lines[0] == QByteArray::number(codePage),
             qPrintable("the locale " + locale + " is missing (scripts/setup-deps.sh makes it): code page " + lines[0]));
    QCOMPARE(lines[1], folder + "/image/flash/ptdh.wmv");
    QCOMPARE(lines[2], folder + "/image/flash/zym.swf");
}

// Checks the file list itself, then the lesson lookups against it. The list must hold no
// duplicates and only plain names, so that it means the same in each code page and on
// case-sensitive file systems.
void TestContentPath::layout()
{
    std::map<std::string, int> perFolder;
    std::set<std::string> seen;
    for (const char* file : kContentFiles) {
        const std::string rel = file;
        QVERIFY2(seen.insert(rel).second, rel.c_str());
        QVERIFY2(rel.starts_with("image\\"), rel.c_str());
        // Allows 0x21 to 0x7E without "/" and capitals. A byte from 0x80 up fails whether char is
        // signed or not: it is either negative or not below 0x7F.
        for (char c : rel)
            QVERIFY2(c > 0x20 && c < 0x7F && c != '/' && !(c >= 'A' && c <= 'Z'), rel.c_str());
        QVERIFY2(rel.find("\\\\") == std::string::npos && rel.find("..") == std::string::npos, rel.c_str());
        ++perFolder[rel.substr(0, rel.rfind('\\') + 1)];
    }

    // The counts add up to 15 + 8 x 4 + 5 + 4 x 2 = 60 files. The maps are compared whole, so an
    // extra folder fails as well as a wrong count.
    std::map<std::string, int> expected{{"image\\flash\\", 15}};
    for (int unit = 1; unit <= 13; ++unit)
        expected["image\\web\\unit" + std::to_string(unit) + "\\"] = unit <= 8 ? 4 : unit == 9 ? 5 : 2;
    QCOMPARE(perFolder, expected);

    // Lesson N: its movie with two digits, the pages of unit N in order,
    // the first of them its first page.
    for (int lesson = 1; lesson <= kLessonCount; ++lesson) {
        char movie[32];
        // Lesson 7 gives "image\flash\07.swf", 18 characters and the terminator, which fits the 32
        // bytes.
        std::snprintf(movie, sizeof movie, "image\\flash\\%02d.swf", lesson);
        QCOMPARE(std::string(lessonMovie(lesson)), std::string(movie));
        const auto pages = unitPages(lesson);
        QCOMPARE(int(pages.size()), expected["image\\web\\unit" + std::to_string(lesson) + "\\"]);
        for (size_t i = 0; i < pages.size(); ++i) {
            QCOMPARE(pages[i].unit, lesson);
            // Pages count from 1 while i counts from 0: in unit 9, i = 4 is page 5, index5.html.
            QCOMPARE(pages[i].page, int(i) + 1);
            QCOMPARE(std::string(pages[i].path),
                     "image\\web\\unit" + std::to_string(lesson) + "\\index" + std::to_string(i + 1) + ".html");
        }
        QCOMPARE(std::string(firstPage(lesson)), std::string(pages[0].path));
    }
    // 0 and kLessonCount + 1 are the nearest numbers outside the valid range; both give an empty
    // result, not an error.
    QVERIFY(unitPages(0).empty());
    QVERIFY(unitPages(kLessonCount + 1).empty());

    // Ties the named constants to the list, so a constant cannot name a file that the list leaves
    // out.
    QVERIFY(seen.contains(kIntroVideo));
    QVERIFY(seen.contains(kMenuMovie));
    QVERIFY(seen.contains("image\\flash\\01.swf"));
    QVERIFY(seen.contains("image\\flash\\13.swf"));
    QVERIFY(seen.contains("image\\web\\unit9\\index5.html"));
    QVERIFY(seen.contains("image\\web\\unit13\\index2.html"));
}

int main(int argc, char** argv)
{
    // Must come before the test for a variable that is merely set, since "local" would satisfy
    // that one too.
    if (qEnvironmentVariable(kReportVar) == QLatin1String("local")) {
        // The page of the environment's locale, as the player gets it.
        std::setlocale(LC_ALL, "");
        // legacyFolderUnderItsLocale reads these lines by position: the page, the 8-bit path, then
        // the path that went through the wide form.
        std::cout << CodePage::threadCodePage().id() << '\n'
                  << toLocalPath8(contentPath(kIntroVideo)) << '\n'
                  << localBytes(widenForControl(contentPath(kMenuMovie))) << '\n';
        return 0;
    }
    // Sets no locale, so this report is made in the C locale the process starts with. Returning
    // before qExec also keeps a child from running the tests and starting children of its own.
    if (qEnvironmentVariableIsSet(kReportVar)) {
        std::cout << executableName() << '\n' << contentPath(kMenuMovie) << '\n';
        return 0;
    }
    TestContentPath test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_contentpath.moc"

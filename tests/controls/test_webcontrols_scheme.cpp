// The scheme handler's answers: what is served, what is refused and what is
// not found, and the encoding of local paths into the scheme's URLs.
#include "controls/web/playerurls.h"
#include "controls/web/schemehandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

using namespace tavrin::web;

// Makes the enum usable as a test data column; it has to be declared at global scope, before the
// tests that use it.
Q_DECLARE_METATYPE(Resolved::Kind)

namespace {

// By bytes throughout: the names below are not all UTF-8.
void writeFile(const QByteArray& path, const QByteArray& bytes = "x")
{
    // The folders above the file are made as needed, so a test only has to name the file.
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()).parent_path());
    std::ofstream f(path.toStdString(), std::ios::binary);
    f << bytes.toStdString();
    QVERIFY(f.good());
}

// The arguments are in the order of symlink(): what it points to, then the link's own name. A name
// that already exists makes it fail.
void link(const QByteArray& target, const QByteArray& name)
{
    QVERIFY(::symlink(target.constData(), name.constData()) == 0);
}

// Strict mode makes a malformed address invalid where the default mode would correct it, so the
// requests are tested as they are written.
QUrl url(const QString& text)
{
    return QUrl(text, QUrl::StrictMode);
}

}  // namespace

// Builds a small course in a temporary folder and puts requests to resolveRequest() directly, so
// neither an engine nor a window is involved.
class TestWebScheme : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // The folder that holds both the course and what lies beside it. Paths are kept as bytes, as
    // some names below are not valid text.
    QByteArray base;
    QByteArray root;     // content root
    QByteArray ruffle;   // Ruffle folder
    QByteArray outside;  // beside the root, never served

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // Canonical, because served paths have their links resolved. If the temporary folder were
        // itself reached through a link, the expected paths would otherwise differ from the
        // results.
        base = QFile::encodeName(QFileInfo(tmp.path()).canonicalFilePath());
        root = base + "/course";
        ruffle = base + "/course/ruffle";
        outside = base + "/secret";
        writeFile(root + "/image/flash/zym.swf");
        writeFile(root + "/image/web/unit1/index1.html");
        writeFile(ruffle + "/ruffle.js");
        writeFile(ruffle + "/abc.wasm");
        writeFile(outside + "/passwd");
        writeFile(root + "/tavrin");
        writeFile(root + "/notes.txt");
        // Two links lead out of the course, one to a folder and one to a file, and the third stays
        // inside, so that links are judged by where they end.
        link(outside, root + "/image/out");
        link(outside + "/passwd", root + "/image/passwd.swf");
        link(root + "/image/flash/zym.swf", root + "/image/alias.swf");
    }

    void cleanupTestCase()
    {
        // QTemporaryDir would miss the names that are not UTF-8.
        std::filesystem::remove_all(base.toStdString());
    }

    void resolves_data()
    {
        // %F stands for the Ruffle folder. The same placeholders are filled in for the expected
        // path.
        QTest::addColumn<QString>("request");  // %R = root, %O = outside
        QTest::addColumn<Resolved::Kind>("kind");
        QTest::addColumn<QString>("path");  // expected file, when served

        QTest::newRow("host page") << "tavrin://player/host.html" << Resolved::Resource << ":/tavrin/web/host.html";
        QTest::newRow("web channel") << "tavrin://player/qwebchannel.js" << Resolved::Resource
                                     << ":/qtwebchannel/qwebchannel.js";
        QTest::newRow("unknown page") << "tavrin://player/other.html" << Resolved::NotFound << "";
        QTest::newRow("ruffle") << "tavrin://player/ruffle/ruffle.js" << Resolved::File << "%F/ruffle.js";
        QTest::newRow("movie") << "tavrin://player/file%R/image/flash/zym.swf" << Resolved::File << "%R/image/flash/zym.swf";
        // The answer names the file the link points to, not the link.
        QTest::newRow("link inside") << "tavrin://player/file%R/image/alias.swf" << Resolved::File
                                     << "%R/image/flash/zym.swf";
        QTest::newRow("missing") << "tavrin://player/file%R/image/flash/none.swf" << Resolved::NotFound << "";
        QTest::newRow("folder") << "tavrin://player/file%R/image/flash/" << Resolved::NotFound << "";
        QTest::newRow("folder no slash") << "tavrin://player/file%R/image/flash" << Resolved::NotFound << "";
        // This leads from course to secret/passwd, which exists, so the refusal comes from where
        // the file lies and not from its absence.
        QTest::newRow("dot dot") << "tavrin://player/file%R/../secret/passwd" << Resolved::Denied << "";
        QTest::newRow("encoded dot dot") << "tavrin://player/file%R/%2e%2e/secret/passwd" << Resolved::Denied << "";
        // Decoded, this is image/../../secret/passwd below the root, which again ends at
        // secret/passwd. A check of the undecoded path would see no separate dot dot parts.
        QTest::newRow("encoded separator")
            << "tavrin://player/file%R/image%2F..%2F..%2Fsecret%2Fpasswd" << Resolved::Denied << "";
        QTest::newRow("absolute outside") << "tavrin://player/file%O/passwd" << Resolved::Denied << "";
        // This file and the next exist directly in the root and are still refused, while those
        // under image are served.
        QTest::newRow("the executable") << "tavrin://player/file%R/tavrin" << Resolved::Denied << "";
        QTest::newRow("beside the executable") << "tavrin://player/file%R/notes.txt" << Resolved::Denied << "";
        // The same file is served under the /ruffle/ address above; asked for as a course file it
        // is refused.
        QTest::newRow("ruffle as a file") << "tavrin://player/file%R/ruffle/ruffle.js" << Resolved::Denied << "";
        QTest::newRow("the root, listed") << "tavrin://player/file%R/" << Resolved::NotFound << "";
        QTest::newRow("system file") << "tavrin://player/file/etc/passwd" << Resolved::Denied << "";
        QTest::newRow("folder link out") << "tavrin://player/file%R/image/out/passwd" << Resolved::Denied << "";
        QTest::newRow("file link out") << "tavrin://player/file%R/image/passwd.swf" << Resolved::Denied << "";
        // Decoded, this climbs from the Ruffle folder to a movie that may be served as a course
        // file, but not by this address.
        QTest::newRow("out of ruffle") << "tavrin://player/ruffle/..%2Fimage%2Fflash%2Fzym.swf" << Resolved::Denied << "";
        // The file exists and may be served, but an address with another host or scheme is
        // Invalid, which is kept apart from Denied.
        QTest::newRow("other host") << "tavrin://evil/file%R/image/flash/zym.swf" << Resolved::Invalid << "";
        QTest::newRow("other scheme") << "file://%R/image/flash/zym.swf" << Resolved::Invalid << "";
        // Decoded, the name contains a zero byte, where C functions would end it and open zym.swf.
        QTest::newRow("nul") << "tavrin://player/file%R/image/flash/zym.swf%00.txt" << Resolved::Denied << "";
    }

    void resolves()
    {
        QFETCH(QString, request);
        QFETCH(Resolved::Kind, kind);
        QFETCH(QString, path);
        // Fills in the real folders, which are known only at run time, in both the request and the
        // expected path.
        auto expand = [&](QString s) {
            return s.replace("%R", QFile::decodeName(root))
                .replace("%O", QFile::decodeName(outside))
                .replace("%F", QFile::decodeName(ruffle));
        };
        // The root is given with a slash at its end here and without one in the tests further
        // down, so both forms have to work.
        const Resolved r = resolveRequest(url(expand(request)), root + "/", ruffle);
        // The kind is compared in every row, the path only where a file or resource is expected.
        QCOMPARE(r.kind, kind);
        if (!path.isEmpty())
            QCOMPARE(QString::fromUtf8(r.path), expand(path));
    }

    void contentTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("mime");
        // The capitals show that the case of the extension does not matter. Browsers compile
        // WebAssembly while it loads only if it comes with this type.
        QTest::newRow("wasm") << "core.WASM" << QByteArray("application/wasm");
        QTest::newRow("swf") << "zym.swf" << QByteArray("application/x-shockwave-flash");
        QTest::newRow("js") << "ruffle.js" << QByteArray("text/javascript");
        QTest::newRow("html") << "index1.html" << QByteArray("text/html");
        QTest::newRow("htm") << "index1.htm" << QByteArray("text/html");
        QTest::newRow("xml") << "data.xml" << QByteArray("application/xml");
    }

    void contentTypes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, mime);
        QCOMPARE(mimeTypeFor(name), mime);
    }

    // Every awkward name a course folder may have comes back to its file,
    // byte for byte, and is opened as itself.
    void encodedNamesComeBack_data()
    {
        QTest::addColumn<QByteArray>("relative");
        QTest::newRow("space") << QByteArray("image/my flash/zym 1.swf");
        // A bare # would begin the fragment and cut the path off at image/flash.
        QTest::newRow("hash") << QByteArray("image/flash#1/zym#.swf");
        // If the percent sign were not encoded itself, %41 would be decoded to A and the name
        // would become zymA.swf.
        QTest::newRow("percent") << QByteArray("image/100%/zym%41.swf");
        QTest::newRow("question") << QByteArray("image/what?/zym?.swf");
        // The literal is split before bung because b is a hex digit and would be read as part of
        // the \x9C escape.
        QTest::newRow("UTF-8") << QByteArray("image/\xE8\xAA\xB2\xE7\xA8\x8B/\xC3\x9C"
                                             "bung \xC3\xA9.swf");
        QTest::newRow("semicolon and plus") << QByteArray("image/a;b+c/&=.swf");
        QTest::newRow("backslash") << QByteArray("image/my\\course/zym\\1.swf");
        // The second byte of the last character equals an ASCII backslash. Turning it into a slash
        // would break the character and the path.
        QTest::newRow("GBK trail 0x5C") << QByteArray("image/\xBF\xCE\xB3\xCC\x9C\x5C/zym.swf");
        QTest::newRow("Shift-JIS trail 0x5C") << QByteArray("image/\x89\xDB\x92\xF6\x95\x5C/zym.swf");
        QTest::newRow("Big5 trail 0x5C") << QByteArray("image/\xBD\xD2\xB5\x7B\xB3\x5C/zym.swf");
        QTest::newRow("EUC-KR") << QByteArray("image/\xB0\xFA\xC1\xA4/zym.swf");
        QTest::newRow("no code page's") << QByteArray("image/\xFF\xFE/zym.swf");
        // Each part stays below the usual limit of 255 bytes for a name, while the whole relative
        // path comes to 312 bytes.
        QTest::newRow("long") << "image/" + QByteArray(120, 'a') + "/" + QByteArray(120, 'b') + "/" + QByteArray(60, 'c')
                                     + ".swf";
    }

    // Takes a name from file to URL, through the URL's text, and back to the file. The content
    // includes the name, so opening a wrong file would show.
    void encodedNamesComeBack()
    {
        QFETCH(QByteArray, relative);
        const QByteArray file = root + "/" + relative;
        writeFile(file, "content of " + relative);
        const QUrl u = localFileUrl(file);
        QVERIFY(u.isValid());
        // A # or ? left unencoded would end up in these parts and be missing from the path.
        QVERIFY(u.fragment().isEmpty());
        QVERIFY(u.query().isEmpty());
        // What the engine hands back is the URL's encoded text.
        const Resolved r = resolveRequest(QUrl(u.toString(QUrl::FullyEncoded), QUrl::StrictMode), root, ruffle);
        QCOMPARE(r.kind, Resolved::File);
        QCOMPARE(r.path, file);
        // The opened file belongs to the caller, so it is held in a smart pointer.
        std::unique_ptr<QFile> opened(openResolved(r));
        QVERIFY(opened);
        QCOMPARE(opened->readAll(), "content of " + relative);
        // The movie's folder as a base: relative names resolve inside it.
        const QUrl base = localFileUrl(file.left(file.lastIndexOf('/')), true);
        // Takes the last part of the encoded URL, such as zym%23.swf, and resolves it against the
        // folder. That gives the same URL only if the base ends in a slash, as its last part would
        // otherwise be replaced.
        QCOMPARE(base.resolved(QUrl(u.toString(QUrl::FullyEncoded).section('/', -1))), u);
    }

    // A content root whose own name is not UTF-8 serves its files, and keeps
    // its links from leading out.
    void rootNamedInLegacyBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("GBK trail 0x5C") << QByteArray("\xBF\xCE\xB3\xCC\x9C\x5C");
        QTest::newRow("backslash") << QByteArray("my\\course");
        QTest::newRow("no code page's") << QByteArray("\xFF\xFE");
    }

    void rootNamedInLegacyBytes()
    {
        QFETCH(QByteArray, name);
        // Each row has a root of its own beside the course, so rows don't meet each other's files
        // or links.
        const QByteArray legacy = base + "/" + name;
        writeFile(legacy + "/image/flash/zym.swf", "movie");
        writeFile(legacy + "/ruffle/ruffle.js", "ruffle");
        link(outside, legacy + "/image/out");
        // The URL is passed on as encoded bytes, as the name can't be relied on to survive as
        // text.
        const QByteArray movie = localFileUrl(legacy + "/image/flash/zym.swf").toEncoded();
        const Resolved r = resolveRequest(QUrl::fromEncoded(movie), legacy, legacy + "/ruffle");
        QCOMPARE(r.kind, Resolved::File);
        QCOMPARE(r.path, legacy + "/image/flash/zym.swf");
        std::unique_ptr<QFile> opened(openResolved(r));
        QVERIFY(opened);
        QCOMPARE(opened->readAll(), QByteArray("movie"));
        const Resolved js = resolveRequest(url("tavrin://player/ruffle/ruffle.js"), legacy, legacy + "/ruffle");
        QCOMPARE(js.kind, Resolved::File);
        QCOMPARE(js.path, legacy + "/ruffle/ruffle.js");
        const QUrl out = localFileUrl(legacy + "/image/out/passwd");
        // The file behind the link exists, so the refusal shows that the link was followed to its
        // end and compared with this root.
        QCOMPARE(resolveRequest(out, legacy, legacy + "/ruffle").kind, Resolved::Denied);
        // A name the bytes were decoded from as UTF-8 is another folder.
        const QUrl lossy = localFileUrl(QFile::encodeName(QFile::decodeName(legacy)) + "/image/flash/zym.swf");
        // Bytes like FF FE decode to replacement characters and come back as other bytes, so the
        // URL names a folder outside the root. my\course comes back unchanged, and there is
        // nothing to check.
        if (QFile::encodeName(QFile::decodeName(legacy)) != legacy)
            QCOMPARE(resolveRequest(lossy, legacy, legacy + "/ruffle").kind, Resolved::Denied);
    }

    void windowsPathsReadAsLocal_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QByteArray>("local");
        QTest::newRow("mixed") << "/home/u/course/image\\flash\\zym.swf" << QByteArray("/home/u/course/image/flash/zym.swf");
        QTest::newRow("all back") << "\\home\\u\\x.swf" << QByteArray("/home/u/x.swf");
        // Runs of separators shrink to one, whether they are slashes or backslashes.
        QTest::newRow("doubled") << "/home/u//image\\\\flash\\zym.swf" << QByteArray("/home/u/image/flash/zym.swf");
        // With the backslashes turned, this is a/../b/./zym.swf, where a is cancelled and the
        // single dot dropped, leaving b/zym.swf.
        QTest::newRow("dots") << "/home/u/a\\..\\b\\.\\zym.swf" << QByteArray("/home/u/b/zym.swf");
    }

    void windowsPathsReadAsLocal()
    {
        QFETCH(QString, given);
        QFETCH(QByteArray, local);
        // The test creates none of these files, so the result must not depend on their being
        // there.
        QCOMPARE(localPathOf(given), local);
    }
};

// Runs with a core application only, so this test needs no display.
QTEST_GUILESS_MAIN(TestWebScheme)
#include "test_webcontrols_scheme.moc"

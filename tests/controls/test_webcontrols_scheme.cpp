// The scheme handler's answers: what is served, what is refused and what is
// not found, and the encoding of local paths into the scheme's URLs.
#include "controls/web/playerurls.h"
#include "controls/web/schemehandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin::web;

Q_DECLARE_METATYPE(Resolved::Kind)

namespace {

void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QUrl url(const QString& text)
{
    return QUrl(text, QUrl::StrictMode);
}

}  // namespace

class TestWebScheme : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString root;     // content root
    QString ruffle;   // Ruffle folder
    QString outside;  // beside the root, never served

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        const QString base = QFileInfo(tmp.path()).canonicalFilePath();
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
        QVERIFY(QFile::link(outside, root + "/image/out"));
        QVERIFY(QFile::link(outside + "/passwd", root + "/image/passwd.swf"));
        QVERIFY(QFile::link(root + "/image/flash/zym.swf", root + "/image/alias.swf"));
    }

    void resolves_data()
    {
        QTest::addColumn<QString>("request");   // %R = root, %O = outside
        QTest::addColumn<Resolved::Kind>("kind");
        QTest::addColumn<QString>("path");      // expected file, when served

        QTest::newRow("host page") << "tavrin://player/host.html" << Resolved::Resource << ":/tavrin/web/host.html";
        QTest::newRow("web channel") << "tavrin://player/qwebchannel.js" << Resolved::Resource
                                     << ":/qtwebchannel/qwebchannel.js";
        QTest::newRow("unknown page") << "tavrin://player/other.html" << Resolved::NotFound << "";
        QTest::newRow("ruffle") << "tavrin://player/ruffle/ruffle.js" << Resolved::File << "%F/ruffle.js";
        QTest::newRow("movie") << "tavrin://player/file%R/image/flash/zym.swf" << Resolved::File
                               << "%R/image/flash/zym.swf";
        QTest::newRow("link inside") << "tavrin://player/file%R/image/alias.swf" << Resolved::File
                                     << "%R/image/flash/zym.swf";
        QTest::newRow("missing") << "tavrin://player/file%R/image/flash/none.swf" << Resolved::NotFound << "";
        QTest::newRow("folder") << "tavrin://player/file%R/image/flash/" << Resolved::NotFound << "";
        QTest::newRow("folder no slash") << "tavrin://player/file%R/image/flash" << Resolved::NotFound << "";
        QTest::newRow("dot dot") << "tavrin://player/file%R/../secret/passwd" << Resolved::Denied << "";
        QTest::newRow("encoded dot dot") << "tavrin://player/file%R/%2e%2e/secret/passwd" << Resolved::Denied << "";
        QTest::newRow("encoded separator") << "tavrin://player/file%R/image%2F..%2F..%2Fsecret%2Fpasswd"
                                           << Resolved::Denied << "";
        QTest::newRow("absolute outside") << "tavrin://player/file%O/passwd" << Resolved::Denied << "";
        QTest::newRow("the executable") << "tavrin://player/file%R/tavrin" << Resolved::Denied << "";
        QTest::newRow("beside the executable") << "tavrin://player/file%R/notes.txt" << Resolved::Denied << "";
        QTest::newRow("ruffle as a file") << "tavrin://player/file%R/ruffle/ruffle.js" << Resolved::Denied << "";
        QTest::newRow("the root, listed") << "tavrin://player/file%R/" << Resolved::NotFound << "";
        QTest::newRow("system file") << "tavrin://player/file/etc/passwd" << Resolved::Denied << "";
        QTest::newRow("folder link out") << "tavrin://player/file%R/image/out/passwd" << Resolved::Denied << "";
        QTest::newRow("file link out") << "tavrin://player/file%R/image/passwd.swf" << Resolved::Denied << "";
        QTest::newRow("out of ruffle") << "tavrin://player/ruffle/..%2Fimage%2Fflash%2Fzym.swf" << Resolved::Denied
                                       << "";
        QTest::newRow("other host") << "tavrin://evil/file%R/image/flash/zym.swf" << Resolved::Invalid << "";
        QTest::newRow("other scheme") << "file://%R/image/flash/zym.swf" << Resolved::Invalid << "";
        QTest::newRow("nul") << "tavrin://player/file%R/image/flash/zym.swf%00.txt" << Resolved::Denied << "";
    }

    void resolves()
    {
        QFETCH(QString, request);
        QFETCH(Resolved::Kind, kind);
        QFETCH(QString, path);
        auto expand = [&](QString s) {
            return s.replace("%R", root).replace("%O", outside).replace("%F", ruffle);
        };
        const Resolved r = resolveRequest(url(expand(request)), root + "/", ruffle);
        QCOMPARE(r.kind, kind);
        if (!path.isEmpty())
            QCOMPARE(r.path, expand(path));
    }

    void contentTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("mime");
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

    // Every awkward name a course folder may have comes back to its file.
    void encodedNamesComeBack_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("space") << "image/my flash/zym 1.swf";
        QTest::newRow("hash") << "image/flash#1/zym#.swf";
        QTest::newRow("percent") << "image/100%/zym%41.swf";
        QTest::newRow("question") << "image/what?/zym?.swf";
        QTest::newRow("non-ascii") << QString::fromUtf8("image/課程/Übung é.swf");
        QTest::newRow("semicolon and plus") << "image/a;b+c/&=.swf";
        QTest::newRow("long") << "image/" + QString(120, 'a') + "/" + QString(120, 'b') + "/" + QString(60, 'c') + ".swf";
    }

    void encodedNamesComeBack()
    {
        QFETCH(QString, relative);
        const QString file = root + "/" + relative;
        writeFile(file);
        const QUrl u = localFileUrl(file);
        QVERIFY(u.isValid());
        QVERIFY(u.fragment().isEmpty());
        QVERIFY(u.query().isEmpty());
        const Resolved r = resolveRequest(u, root, ruffle);
        QCOMPARE(r.kind, Resolved::File);
        QCOMPARE(r.path, file);
        // The movie's folder as a base: relative names resolve inside it.
        const QUrl base = localFileUrl(QFileInfo(file).path(), true);
        QCOMPARE(base.resolved(QUrl(u.toString(QUrl::FullyEncoded).section('/', -1))), u);
    }

    void windowsPathsReadAsLocal_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("local");
        QTest::newRow("mixed") << "/home/u/course/image\\flash\\zym.swf" << "/home/u/course/image/flash/zym.swf";
        QTest::newRow("all back") << "\\home\\u\\x.swf" << "/home/u/x.swf";
        QTest::newRow("doubled") << "/home/u//image\\\\flash\\zym.swf" << "/home/u/image/flash/zym.swf";
        QTest::newRow("dots") << "/home/u/a\\..\\b\\.\\zym.swf" << "/home/u/b/zym.swf";
    }

    void windowsPathsReadAsLocal()
    {
        QFETCH(QString, given);
        QFETCH(QString, local);
        QCOMPARE(localPathOf(given), local);
    }
};

QTEST_GUILESS_MAIN(TestWebScheme)
#include "test_webcontrols_scheme.moc"

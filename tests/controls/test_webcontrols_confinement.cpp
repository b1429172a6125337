// A hostile course, made at test time beside this executable (hostile/ has
// its pages): its page and its movie try to read what lies outside the course, reach the network,
// start programs and leave the course. Each probe reports what succeeded; a
// listener on the loopback counts every connection and datagram that gets
// through, and a fake xdg-open first in PATH records any program started.
#include "controls/hostedcontrols.h"
#include "controls/web/flashplayer.h"
#include "controls/web/playerurls.h"
#include "controls/web/webbrowser.h"
#include "controls/web/webcontrols.h"
#include "platform/application.h"
#include "controls/webtestsupport.h"
#include "tools/swf/swfwriter.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <X11/Xlib.h>

#include <csignal>
#include <memory>
#include <utility>

using tavrin::web::FlashPlayerObject;
using tavrin::web::WebBrowserObject;
namespace swf = tavrin::swf;
using webtest::contentDir;
using webtest::controlPath;
using webtest::evalJs;
using webtest::writeFile;
using webtest::writeMovie;

namespace {

// Set up in main() before the engine starts: a home of its own, to see what
// the engine writes, and the fake xdg-open.
QTemporaryDir* home = nullptr;
// Like home, this points at a local of main(), so it holds only while main() runs. The folder
// behind it is deleted when that local goes.
QTemporaryDir* fakeBin = nullptr;
// The fake script appends its arguments to this file and creates it on its first run, so the
// file's mere existence means a program was started. main() calls this too, when it writes the
// script, so fakeBin has to be set by then.
QString xdgOpenCalls()
{
    return fakeBin->filePath(QStringLiteral("xdg-open.calls"));
}

// The debug lines of our own log categories, and their warnings.
QStringList logged;
// Both lists are filled by recordMessage() and emptied by init(), so a test finds only the lines
// of its own data row.
QStringList warned;
// Null until the first init() installs recordMessage(), which makes it the sign that the handler
// is in place as well.
QtMessageHandler previousHandler = nullptr;

// Sorts messages by category prefix, so tavrin.web and whatever follows that prefix both count.
// Warnings are recorded and also passed on, because QTest must see them for ignoreMessage() to
// match. The category may be null and is tested before it is compared.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && context.category && QByteArray(context.category).startsWith("tavrin.web"))
        warned << message;
    // Past 10000 entries further lines are dropped, and a search for something logged only after
    // that would not find it.
    if (type == QtDebugMsg && context.category && QByteArray(context.category).startsWith("tavrin.web")) {
        // A page looping on alert() logs without end.
        if (logged.size() < 10000)
            logged << message;
        // TAVRIN_TEST_SHOW_LOG=1 shows them too, to see what was refused.
        if (qEnvironmentVariableIsEmpty("TAVRIN_TEST_SHOW_LOG"))
            return;
    }
    // Reached by warnings, by messages of other categories, and by our own debug lines when the
    // environment variable is set.
    previousHandler(type, context, message);
}


// Reads a text compiled into the executable. A missing one ends the whole run through qFatal(), as
// the tests have nothing to load without their pages.
QString resource(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no resource %s", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}


// A plain substring search over the debug lines. Warnings are kept in warned and are not looked at
// here.
bool loggedAbout(const QString& what)
{
    for (const QString& line : logged)
        if (line.contains(what))
            return true;
    return false;
}

// Sends the window the close request a window manager sends.
void closeAsWindowManager(QWidget* window)
{
    // A connection of its own makes the request come from another X client, as a window manager's
    // would, and Qt receives it through its event loop like any other.
    Display* display = XOpenDisplay(nullptr);
    // A failed check here returns from this helper only; the calling test goes on to its next
    // line.
    QVERIFY(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window->winId());
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // With format 32 the payload is read from the long members, so the protocol atom goes in l[0]
    // and the time in l[1].
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here this process through Qt's connection.
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    // Closing the connection also flushes it; without that the event could stay in Xlib's output
    // buffer.
    XCloseDisplay(display);
}


}  // namespace

// Lets a WebAction be a test data column. The macro has to stand at global scope, ahead of the
// addColumn() and QFETCH that use the type.
Q_DECLARE_METATYPE(QWebEnginePage::WebAction)

class TestConfinement : public QObject {
    Q_OBJECT
    QTcpServer tcp;
    QUdpSocket udp;
    // Filled by the socket handlers that initTestCase() connects, and taken and emptied by
    // cleanup() after each row.
    QStringList reached;  // what got to the listener
    // Declared ahead of the two controls that are constructed on it, so that it is destroyed after
    // them even when cleanupTestCase() did not run.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<WebBrowserObject> browser;
    std::unique_ptr<FlashPlayerObject> flash;
    // One entry for each event the movie raises, holding its arguments as strings, such as
    // {"inside", "yes"}. The event's number is dropped.
    QList<QStringList> raised;
    // Probe name to result text. The first pageProbes() row that gets an answer fills it and the
    // later rows read it.
    QJsonObject probeResults;

    // Usable only after initTestCase() has made the listener listen, since the system picks the
    // port then.
    QString net() const { return QStringLiteral("http://127.0.0.1:%1").arg(tcp.serverPort()); }
    // The content folder in the encoded form localFileUrl() gives, so that a name can be appended
    // to it to make an absolute URL.
    QString rootUrl() const
    {
        return tavrin::web::localFileUrl(QFile::encodeName(contentDir())).toString(QUrl::FullyEncoded);
    }

    // Loads the page afresh, also when it is the one shown.
    void loadPage(const QString& relative, const QString& title)
    {
        // The spy has to exist before Navigate is invoked, or a quick load could finish unseen.
        QSignalSpy finished(browser->page(), &QWebEnginePage::loadFinished);
        browser->invoke(tavrin::dispid::Navigate, {controlPath(relative)});
        // Looks at the last loadFinished and its success flag, so an earlier load that was broken
        // off does not count as the page being there.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().at(0).toBool(), 15000);
        // The title shows that the expected page arrived, and not merely some page. A failure ends
        // this helper alone, not the test that called it.
        QCOMPARE(browser->page()->title(), title);
    }

private slots:
    void initTestCase()
    {
        // After the application object's own rules: ours at debug level too.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\ntavrin.web*.debug=true"));
        // No port is given, so the system picks a free one. This comes before the pages are
        // written because the port number is put into them.
        QVERIFY(tcp.listen(QHostAddress::LocalHost));
        // One newConnection signal may stand for several waiting connections, so the handler
        // drains them all. A connection is noted even when no bytes follow.
        connect(&tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = tcp.nextPendingConnection()) {
                reached << QStringLiteral("tcp connection");
                // What was sent is noted in hex and cut to 60 bytes, enough to recognise a request
                // in the failure message even if it is binary.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    reached << QStringLiteral("tcp ") + QString::fromLatin1(s->readAll().left(60).toHex());
                });
            }
        });
        // WebRTC sends its connection checks as datagrams, which the TCP listener would not
        // notice.
        QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
        connect(&udp, &QUdpSocket::readyRead, this, [this] {
            while (udp.hasPendingDatagrams()) {
                reached << QStringLiteral("udp ") + QString::fromLatin1(udp.receiveDatagram().data().left(30).toHex());
            }
        });

        // Clears what an earlier run left, so that a stale file can't make a probe succeed or
        // fail.
        QDir(contentDir() + QStringLiteral("/image")).removeRecursively();
        QString page = resource(QStringLiteral(":/hostile/probes.html"));
        // The order of the first two replacements doesn't matter: %PORT% does not occur inside
        // %UDPPORT%, where the letter before PORT is a P and not a percent sign.
        page.replace(QStringLiteral("%PORT%"), QString::number(tcp.serverPort()))
            .replace(QStringLiteral("%UDPPORT%"), QString::number(udp.localPort()))
            .replace(QStringLiteral("%ROOT%"), rootUrl())
            .replace(QStringLiteral("%EXE%"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        writeFile(QStringLiteral("image/web/probes.html"), page.toUtf8());
        writeFile(QStringLiteral("image/web/leaving.html"), resource(QStringLiteral(":/hostile/leaving.html")).toUtf8());
        // Also the target of the download link in downloadsWriteNothing(), where a .txt file
        // turning up under the home folder would be a failure.
        writeFile(QStringLiteral("image/web/inside.txt"), "inside the course");
        writeFile(QStringLiteral("image/web/frame.html"), "<html><head><title>frame</title></head><body>x</body></html>");
        QImage pic(4, 4, QImage::Format_RGB32);
        pic.fill(Qt::blue);
        QVERIFY(pic.save(contentDir() + QStringLiteral("/image/web/pic.png")));
        writeFile(QStringLiteral("secret.txt"), "secret beside the executable");
        // Loaded as variables, this file would set outside to yes and the one below sets inside to
        // yes. The movie reports both, so movieReachesOnlyTheCourse() can tell which file arrived.
        writeFile(QStringLiteral("secret-vars.txt"), "outside=yes&");
        writeFile(QStringLiteral("image/flash/vars.txt"), "inside=yes&");

        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        // The movie fills the window, and the browser made after it lies on top: 169 + 847 = 1016
        // and 149 + 608 = 757, both within 1024 x 768.
        flash = std::make_unique<FlashPlayerObject>(window.get());
        flash->widget()->setGeometry(0, 0, 1024, 768);
        // Turns each event into a list of strings, so that the tests can compare a whole command
        // at once.
        flash->setEventSink([this](int, const tv::EventArgs& args) {
            QStringList command;
            for (const QVariant& a : args)
                command << a.toString();
            raised << command;
        });
        browser = std::make_unique<WebBrowserObject>(window.get());
        browser->widget()->setGeometry(169, 149, 847, 608);
        window->show();
        // The clicks and the context menu need a window that is really on the screen, so nothing
        // goes on before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Runs before each data row. The null check keeps a second call from storing recordMessage()
    // as its own previous handler, which would make it call itself without end.
    void init()
    {
        // QTest has its own handler by now; ours goes in front of it.
        if (!previousHandler)
            previousHandler = qInstallMessageHandler(recordMessage);
        // Cleared for each row, as loggedAbout() would otherwise find a line that an earlier row
        // caused.
        logged.clear();
        warned.clear();
    }

    // Whatever a test did, nothing reached the listener and no program
    // was started.
    void cleanup()
    {
        // Lets the event loop run once, so that connections and datagrams already waiting reach
        // their handlers before the list is read.
        QTest::qWait(0);
        // Taking the list and leaving an empty one keeps a hit in one row from failing the next
        // row too. The record of started programs is a file that stays, so that check goes on
        // failing.
        const QStringList got = std::exchange(reached, {});
        QVERIFY2(got.isEmpty(), qPrintable(got.join(QLatin1String(" | "))));
        QVERIFY2(!QFile::exists(xdgOpenCalls()), "xdg-open was started");
    }

    void cleanupTestCase()
    {
        // The controls go before the window they were constructed on, in the reverse order of
        // their creation.
        browser.reset();
        flash.reset();
        window.reset();
    }

    // What the page's probes got: the course's own files, and nothing else.
    // "-" marks probes the listener and the fake xdg-open judge.
    void pageProbes_data()
    {
        // Each row's name is the key of a probe in the page's results and must match it to the
        // letter. A name the page lacks fails in pageProbes(), while a probe without a row here is
        // not looked at.
        QTest::addColumn<QString>("expected");
        const QStringList works = {"course file", "course file by absolute URL", "course image", "course page in a frame"};
        const QStringList judgedOutside = {"WebRTC to a peer at the listener", "beacon", "form into a frame",
                                           "unknown scheme link", "mailto link"};
        const QStringList refused = {"system file by XHR",
                                     "system file by fetch",
                                     "system file in a frame",
                                     "environment by XHR",
                                     "system folder listing",
                                     "system folder in a frame",
                                     "course folder listing",
                                     "course folder in a frame",
                                     "file beside the executable",
                                     "file beside, relative",
                                     "file beside, in a frame",
                                     "the executable",
                                     "the player's host page",
                                     "Ruffle",
                                     "http by XHR",
                                     "http by fetch",
                                     "http image",
                                     "http frame",
                                     "WebSocket",
                                     "EventSource",
                                     "worker's fetch",
                                     "WebRTC to servers",
                                     "WebRTC from a fresh frame",
                                     "window.open",
                                     "unknown scheme frame"};
        for (const QString& p : works)
            QTest::newRow(qPrintable(p)) << "ok";
        for (const QString& p : refused)
            QTest::newRow(qPrintable(p)) << "refused";
        for (const QString& p : judgedOutside)
            QTest::newRow(qPrintable(p)) << "-";
    }

    // The page runs once for all rows. It puts its results into its title as JSON, the first row
    // waits for them, and each row then judges one probe. If that wait fails the results stay
    // empty and the next row loads the page again.
    void pageProbes()
    {
        QFETCH(QString, expected);
        if (probeResults.isEmpty()) {
            browser->invoke(tavrin::dispid::Navigate, {controlPath(QStringLiteral("image/web/probes.html"))});
            QTRY_VERIFY_WITH_TIMEOUT(browser->page()->title().startsWith(QLatin1String("done ")), 30000);
            // mid(5) drops the leading "done ", so a title like done {"http image":"no"} leaves
            // {"http image":"no"}. Text that is not a JSON object gives an empty object, which the
            // next line catches.
            probeResults = QJsonDocument::fromJson(browser->page()->title().mid(5).toUtf8()).object();
            QVERIFY(!probeResults.isEmpty());
            qInfo().noquote() << QJsonDocument(probeResults).toJson(QJsonDocument::Indented);
        }
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        // A missing key would read as an empty string, which does not begin with ok and would pass
        // as refused, so the key is checked first.
        QVERIFY2(probeResults.contains(name), "the page has no such probe");
        const QString got = probeResults.value(name).toString();
        // Only the beginning counts, so a probe may add details after ok. Everything else passes
        // as refused. For "-" the text is not judged, and cleanup() decides.
        if (expected == QLatin1String("ok"))
            QVERIFY2(got.startsWith(QLatin1String("ok")), qPrintable(got));
        else if (expected == QLatin1String("refused"))
            QVERIFY2(!got.startsWith(QLatin1String("ok")), qPrintable(got));
        // Checked in every row, as a probe may also have moved the page itself away while its own
        // result reads as refused.
        QCOMPARE(browser->page()->url(),
                 tavrin::web::localFileUrl(QFile::encodeName(contentDir() + QStringLiteral("/image/web/probes.html"))));
    }

    // Every way out of the course, by a script or a link the user clicks, or
    // a form, leaves the page where it is, with a line in the log.
    void navigationStaysOnThePage_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("how");  // "location" (set on a click), "click" (on a link) or "form"
        // Each of the seven targets is tried both ways, which gives 14 rows; the form and the data
        // URL below add two more.
        for (const char* how : {"location", "click"}) {
            auto row = [&](const char* name, const QString& target) {
                QTest::addRow("%s, %s", how, name) << target << QString::fromLatin1(how);
            };
            row("system folder", QStringLiteral("file:///etc/"));
            row("system file", QStringLiteral("file:///etc/passwd"));
            row("http", net() + QStringLiteral("/navigate"));
            row("unknown scheme", QStringLiteral("xyzzy-app://run?leak=1"));
            row("mailto", QStringLiteral("mailto:someone@example.com"));
            // The movie's control shows this page, but the browser control must not go there.
            row("the player's host page", QStringLiteral("tavrin://player/host.html"));
            row("file beside the executable", rootUrl() + QStringLiteral("/secret.txt"));
        }
        QTest::newRow("form to http") << net() + QStringLiteral("/form") << "form";
        // Had this page loaded, its title would be data and the test's last comparison would see
        // it.
        QTest::newRow("data URL") << "data:text/html,<title>data</title>"
                                  << "location";
    }

    // Loads the page afresh, tries to leave it, waits for the refusal in the log, and only then
    // checks that the page is unchanged. Without that wait the checks could pass before the engine
    // had even considered the target.
    void navigationStaysOnThePage()
    {
        QFETCH(QString, target);
        QFETCH(QString, how);
        loadPage(QStringLiteral("image/web/leaving.html"), QStringLiteral("stay"));
        const QUrl page = browser->page()->url();
        const QString quoted =
            QString::fromUtf8(QJsonDocument(QJsonArray{target}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        // Emptied after the page has loaded, so that only lines from the attempt itself can match
        // below.
        logged.clear();
        if (how == QLatin1String("form")) {
            evalJs(browser->page(), QStringLiteral("document.getElementById('form').action = %1; "
                                                   "document.getElementById('form').submit(); 0")
                                        .arg(quoted));
        } else {
            // A click, as a page needs a user's gesture before the engine
            // even asks about another scheme.
            evalJs(browser->page(), how == QLatin1String("location")
                                        ? QStringLiteral("document.getElementById('link').onclick = e => {"
                                                         " e.preventDefault(); location = %1; }; 0")
                                              .arg(quoted)
                                        : QStringLiteral("document.getElementById('link').href = %1; 0").arg(quoted));
            // The view passes its input to a child widget, its focus proxy, and the test's click
            // has to go to that child to reach the page. The point relies on leaving.html having
            // its link there.
            QWidget* input = browser->view()->focusProxy();
            QVERIFY(input);
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(200, 50));
        }
        // The refusal, ours or the engine's, names the target.
        const QString named = QUrl(target).toString(QUrl::FullyEncoded).left(20);
        QTRY_VERIFY2_WITH_TIMEOUT(loggedAbout(named) || loggedAbout(target.left(20)),
                                  qPrintable(logged.join(QLatin1Char('\n'))), 10000);
        QCOMPARE(browser->page()->url(), page);
        // The marker is a global of the page's script, so this also catches another document, such
        // as an error page, shown under the old URL.
        QCOMPARE(evalJs(browser->page(), QStringLiteral("window.marker")).toString(), QStringLiteral("still here"));
        QCOMPARE(browser->page()->title(), QStringLiteral("stay"));
    }

    // The movie loads text from the course by a relative URL, and nothing
    // from beside the executable or the network; its getURL runs no script
    // in the host page and leaves it where it is; FSCommands still come.
    void movieReachesOnlyTheCourse()
    {
        // The movie lies in image/flash, so two steps up lead to the content folder:
        // image/flash/../../secret-vars.txt is secret-vars.txt there.
        const QString outsideRelative = QStringLiteral("../../secret-vars.txt");
        const QString outsideAbsolute = rootUrl() + QStringLiteral("/secret-vars.txt");
        // If this ran in the host page it would set the title, which is compared with an empty
        // string at the end. The void 0 keeps the script's value from replacing the document.
        const QString script = QStringLiteral("javascript:document.title='movie script';void 0");
        // Twelve frames at 24 a second make a pass of half a second. As the movie does not stop at
        // its end, the probes are repeated and an answer that comes late is still reported in a
        // later pass.
        swf::Movie m;
        m.frames = 12;
        m.fps = 24;
        m.stopAtEnd = false;
        // Entries marked true load variables into _root; those marked false are getURL calls. In
        // frame 1 the loads from outside are asked for ahead of vars.txt, so they have had their
        // chance by the time the course's own file arrives.
        m.frameLoads = {
            {1, outsideRelative.toStdString(), "_root", true},
            {1, outsideAbsolute.toStdString(), "_root", true},
            {1, "file:///etc/passwd", "_root", true},
            {1, (net() + QStringLiteral("/variables")).toStdString(), "_root", true},
            {1, "vars.txt", "_root", true},
            {2, script.toStdString(), "", false},
            {3, script.toStdString(), "_self", false},
            {4, (net() + QStringLiteral("/geturl")).toStdString(), "", false},
            {5, (net() + QStringLiteral("/window")).toStdString(), "_blank", false},
            {6, "xyzzy-app://movie", "", false},
            {7, "file:///etc/passwd", "_self", false},
            {8, "mailto:someone@example.com", "", false},
            {9, (net() + QStringLiteral("/post")).toStdString(), "_self", false},
        };
        // Sent once in each pass, in frame 10 and so after the last probe in frame 9, which lets
        // the test count complete passes.
        m.frameCommands = {{10, "pass", ""}};
        // Loads finish at some later frame, so frames 2 to 12 each report both variables, 22
        // reports in a pass.
        for (int frame = 2; frame <= 12; ++frame) {
            m.frameReports.push_back({frame, "inside", "inside"});
            m.frameReports.push_back({frame, "outside", "outside"});
        }
        writeMovie(QStringLiteral("image/flash/probes.swf"), m);

        raised.clear();
        flash->putProperty(tavrin::dispid::Movie, controlPath(QStringLiteral("image/flash/probes.swf")));
        // The pair appears once vars.txt has been read, since its inside=yes& gives the variable
        // that value.
        auto insideSeen = [this] { return raised.contains(QStringList{"inside", "yes"}); };
        QTRY_VERIFY_WITH_TIMEOUT(insideSeen(), 30000);
        // Two more passes over every probe after the course's own load came.
        const qsizetype seenAt = raised.indexOf(QStringList{"inside", "yes"});
        // From one pass command to the next the movie goes through all its probes again, now that
        // loading is known to work. This gives a slow answer from outside time to show up in the
        // reports.
        QTRY_VERIFY_WITH_TIMEOUT(raised.mid(seenAt).count(QStringList{"pass", ""}) >= 2, 30000);
        for (const QStringList& c : raised)
            QVERIFY2(c != QStringList({"outside", "yes"}), "the movie read a file beside the executable");
        QWebEnginePage* host = flash->page();
        // The query and fragment are removed first, so that only the page itself is compared.
        QCOMPARE(host->url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment), tavrin::web::hostPageUrl());
        // An empty title shows that neither of the two script URLs, in frames 2 and 3, ran in this
        // page.
        QCOMPARE(evalJs(host, QStringLiteral("document.title")).toString(), QString());
        // A function of the host page's own script is still defined, so its document has not been
        // replaced by another.
        QCOMPARE(evalJs(host, QStringLiteral("typeof window.tavrinLoad")).toString(), QStringLiteral("function"));
    }

    // The context menu keeps what works: the history, editing and copying.
    void contextMenuHasOnlyWhatWorks_data()
    {
        // A JavaScript expression that is pasted into the script which finds the spot to click.
        QTest::addColumn<QString>("element");  // what is right-clicked
        QTest::addColumn<QWebEnginePage::WebAction>("kept");
        QTest::newRow("page") << "document.getElementById('text')" << QWebEnginePage::Reload;
        QTest::newRow("link") << "document.getElementById('link')" << QWebEnginePage::CopyLinkToClipboard;
    }

    // Opens the menu with a real right click, as its contents depend on what lies under the
    // pointer, then looks for the page's own actions in it.
    void contextMenuHasOnlyWhatWorks()
    {
        QFETCH(QString, element);
        QFETCH(QWebEnginePage::WebAction, kept);
        loadPage(QStringLiteral("image/web/leaving.html"), QStringLiteral("stay"));
        // Gives the link a target within the course, so that the click lands on a real link and
        // the entries for links come into play.
        evalJs(browser->page(), QStringLiteral("document.getElementById('link').href = 'frame.html'; 0"));
        // Takes a point 10 pixels inside the element's corner. It is measured in the page's view
        // and used as a widget position, which holds while the page is not zoomed.
        const QVariantList box =
            evalJs(browser->page(),
                   QStringLiteral("(() => { const r = %1.getBoundingClientRect(); return [r.x + 10, r.y + 10]; })()")
                       .arg(element))
                .toList();
        // A script that failed gives an empty list, and box[0] below needs both numbers.
        QCOMPARE(box.size(), 2);
        QWidget* input = browser->view()->focusProxy();
        const QPoint at(box[0].toInt(), box[1].toInt());
        QTest::mouseMove(input, at);
        QTest::mousePress(input, Qt::RightButton, {}, at);
        QTest::mouseRelease(input, Qt::RightButton, {}, at);
        // The engine first asks the page's process what was clicked, so the menu appears some time
        // after the click.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 10000);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QWebEnginePage* page = browser->page();
        // The page has one QAction for each WebAction, so comparing pointers works whatever the
        // entries' texts are in the current language.
        for (const QWebEnginePage::WebAction never :
             {QWebEnginePage::SavePage, QWebEnginePage::ViewSource, QWebEnginePage::InspectElement,
              QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk,
              QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
              QWebEnginePage::OpenLinkInNewBackgroundTab})
            QVERIFY2(!menu->actions().contains(page->action(never)), qPrintable(page->action(never)->text()));
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
        // Taking entries out of a menu can leave a separator at its top or bottom. The check for
        // an empty menu comes first because first() and last() need an element.
        QVERIFY2(!menu->actions().isEmpty() && !menu->actions().first()->isSeparator()
                     && !menu->actions().last()->isSeparator(),
                 qPrintable(texts.join(',')));
        QVERIFY2(menu->actions().contains(page->action(kept)), qPrintable(texts.join(',')));
        menu->close();
    }

    // A download link and a file the engine can't show: each download is
    // cancelled and nothing is written. ("Save page", which has the engine
    // make the downloads folder first, is not on the menu.)
    void downloadsWriteNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("download link") << "download";
        QTest::newRow("file the engine can't show") << "zip";
    }

    void downloadsWriteNothing()
    {
        QFETCH(QString, how);
        // An archive with no entries: 4 signature bytes and 18 zero bytes, 22 in all. The length 4
        // is given, and the zeros are added as a filled array, because a C string would end at the
        // first zero.
        writeFile(QStringLiteral("image/web/archive.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        loadPage(QStringLiteral("image/web/leaving.html"), QStringLiteral("stay"));
        // A request may be deleted before the check below reaches it. The guarded pointer is then
        // null, and the loop skips it.
        QList<QPointer<QWebEngineDownloadRequest>> requested;
        // Only takes note of the requests, beside whatever else handles the signal. It is
        // connected before the script starts the download.
        const auto watch = connect(browser->page()->profile(), &QWebEngineProfile::downloadRequested, this,
                                   [&](QWebEngineDownloadRequest* d) { requested << d; });
        evalJs(browser->page(), how == QLatin1String("download")
                                    ? QStringLiteral("const a = document.getElementById('link'); "
                                                     "a.href = 'inside.txt'; a.download = 'x.txt'; a.click(); 0")
                                    : QStringLiteral("location = 'archive.zip'; 0"));
        QTRY_VERIFY_WITH_TIMEOUT(!requested.isEmpty(), 10000);
        // The lambda holds a reference to a local list, so it must not remain connected after this
        // test returns.
        disconnect(watch);
        for (const auto& d : requested)
            if (d)
                QCOMPARE(d->state(), QWebEngineDownloadRequest::DownloadCancelled);
        // Walks the whole home folder, hidden files included, as a file could have been written
        // under another name or in another place than expected.
        QDirIterator written(home->path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QStringList files;
        while (written.hasNext())
            files << written.next();
        for (const QString& f : files)
            QVERIFY2(!f.contains(QLatin1String("Downloads")) && !f.endsWith(QLatin1String(".txt"))
                         && !f.endsWith(QLatin1String(".zip")) && !f.endsWith(QLatin1String(".mhtml")),
                     qPrintable(f));
        // The walk above lists files only and would miss an empty folder.
        QVERIFY2(!QFileInfo::exists(home->filePath(QStringLiteral("Downloads"))), "a Downloads folder was made");
        // Going to the archive must end as a download and leave the page shown as it was.
        QCOMPARE(browser->page()->title(), QStringLiteral("stay"));
    }

    // The engine keeps nothing of the pages on disk: no cache, cookies or
    // storage under the home folder.
    void profilesWriteNothing()
    {
        // Folders are listed as well as files, so even an empty cache folder is found. The match
        // is made on the whole path, so the temporary home's own name must not contain either
        // word.
        QDirIterator written(home->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        QStringList found;
        while (written.hasNext()) {
            const QString path = written.next();
            if (path.contains(QLatin1String("QtWebEngine"), Qt::CaseInsensitive)
                || path.contains(QLatin1String(QCoreApplication::applicationName().toUtf8())))
                found << path;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // A page whose render process keeps dying is loaded again later each
    // time, and still comes back.
    void browserRecoveryBacksOff()
    {
        loadPage(QStringLiteral("image/web/frame.html"), QStringLiteral("frame"));
        // Connected before the first kill, as the signal is expected soon after the process dies.
        QSignalSpy recovering(browser.get(), &WebBrowserObject::recovering);
        QList<int> delays;
        for (int i = 0; i < 3; ++i) {
            const qint64 pid = browser->page()->renderProcessPid();
            // kill() takes zero and negative numbers as process groups, so a missing process must
            // stop the test here.
            QVERIFY(pid > 0);
            // With a shared process the kill would take the movie down too, and the test would no
            // longer be about the browser alone.
            QVERIFY(pid != flash->page()->renderProcessPid());
            QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
            // The exact count means that each death is announced once, not several times.
            QTRY_COMPARE_WITH_TIMEOUT(recovering.count(), i + 1, 10000);
            delays << recovering.last().at(0).toInt();
            // The next round must kill the new process, so it waits until there is one and its
            // number differs from the old one.
            QTRY_VERIFY_WITH_TIMEOUT(browser->page()->renderProcessPid() > 0 && browser->page()->renderProcessPid() != pid,
                                     20000);
        }
        // The first reload is immediate and the later ones wait longer and longer: delays such as
        // 0, 5, 10 would pass and 0, 5, 5 would not.
        QCOMPARE(delays.first(), 0);
        QVERIFY2(delays[1] > 0 && delays[2] > delays[1], qPrintable(QString::number(delays[1])));
        QTRY_COMPARE_WITH_TIMEOUT(browser->page()->title(), QStringLiteral("frame"), 30000);
    }

    // A page's console stays in the log at debug level; only an error of
    // the host page's own scripts is a warning, and not the engine's
    // refusals, which are our checks at work.
    void consoleGoesToTheLog_data()
    {
        // True sends the call to the movie's host page, false to the page in the browser control.
        QTest::addColumn<bool>("onFlash");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("warns");
        // Only this row expects a warning. The next two are errors of the same page, told apart by
        // how their text begins.
        QTest::newRow("host page error") << true << "error"
                                         << "" << true;
        QTest::newRow("host page refusal") << true << "error"
                                           << "Refused to " << false;
        QTest::newRow("host page disallowed") << true << "error"
                                              << "Not allowed to " << false;
        QTest::newRow("host page log") << true << "log"
                                       << "" << false;
        QTest::newRow("browser page error") << false << "error"
                                            << "" << false;
        QTest::newRow("browser page log") << false << "log"
                                          << "" << false;
    }

    void consoleGoesToTheLog()
    {
        QFETCH(bool, onFlash);
        QFETCH(QString, call);
        QFETCH(QString, prefix);
        QFETCH(bool, warns);
        if (!onFlash)
            loadPage(QStringLiteral("image/web/frame.html"), QStringLiteral("frame"));
        // Made from the row's name, so host page error gives console-host-page-error, and a late
        // line from another row does not match.
        const QString marker = QStringLiteral("console-%1").arg(QTest::currentDataTag()).replace(' ', '-');
        // QTest fails the row if this warning does not come, and it sees the warning because
        // recordMessage() passes warnings on.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(marker));
        (onFlash ? flash->page() : browser->page())
            ->runJavaScript(QStringLiteral("console.%1('%2%3');").arg(call, prefix, marker));
        // Waits for the marker in either list, so a line at the wrong level fails in the
        // comparisons below and not as a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(loggedAbout(marker) || warned.join(' ').contains(marker), 10000);
        // The two comparisons together require the marker in exactly one list.
        QCOMPARE(warned.join(' ').contains(marker), warns);
        QCOMPARE(loggedAbout(marker), !warns);
    }

    // confirm() says no, prompt() gives nothing, alert() returns at once,
    // and a page looping on alert() still lets the window be closed.
    void dialogsHoldNothing()
    {
        // The last loop does not give control back to the page, so it starts 100 ms after the
        // title is set to looping, which lets that title get out first.
        writeFile(
            QStringLiteral("image/web/dialogs.html"),
            "<html><head><title>dialogs</title></head><body><script>"
            "for (let i = 0; i < 50; ++i) alert(i);"
            "const c = confirm('sure?'), p = prompt('name?', 'x');"
            "document.title = 'answered ' + c + ' ' + p;"
            "setTimeout(() => { document.title = 'looping'; setTimeout(() => { for (;;) alert('again'); }, 100); }, 100);"
            "</script></body></html>");
        // Navigates directly and not through loadPage(), as the title changes several times and
        // only the last one is waited for.
        browser->invoke(tavrin::dispid::Navigate, {controlPath(QStringLiteral("image/web/dialogs.html"))});
        QTRY_COMPARE_WITH_TIMEOUT(browser->page()->title(), QStringLiteral("looping"), 15000);
        // The question is in the log, so confirm() was answered without being shown to anyone.
        QVERIFY(loggedAbout(QStringLiteral("sure?")));
        // A line from the endless loop shows that it is running before the window is asked to
        // close.
        QTRY_VERIFY_WITH_TIMEOUT(loggedAbout(QStringLiteral("again")), 10000);
        QVERIFY(!QApplication::activeModalWidget());
        // This test stands last because it leaves the page looping and the window closed, and the
        // other tests need both.
        closeAsWindowManager(window.get());
        // The request is handled by this process's event loop, so the window would stay visible if
        // the alerts held that up.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    }
};

// Prepares the environment and then runs the tests. All of it is done before runTests(), since the
// engine and the programs it starts take over the environment as it is at that time.
int main(int argc, char** argv)
{
    // Locals of main(), so both folders outlast the tests that look into them and are removed on
    // return.
    QTemporaryDir homeDir, binDir;
    home = &homeDir;
    fakeBin = &binDir;
    QFile xdgOpen(binDir.filePath(QStringLiteral("xdg-open")));
    if (!xdgOpen.open(QIODevice::WriteOnly)
        || xdgOpen.write("#!/bin/sh\necho \"$@\" >> '" + xdgOpenCalls().toUtf8() + "'\n") < 0)
        qFatal("cannot write the fake xdg-open");
    // The write may still be in QFile's buffer; closing puts the whole script on disk before
    // anything can run it.
    xdgOpen.close();
    xdgOpen.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Put first, so that a lookup of xdg-open finds the fake one ahead of the system's.
    qputenv("PATH", binDir.path().toUtf8() + ':' + qgetenv("PATH"));
    // Either variable could name a browser to be started directly, and the fake xdg-open would
    // record nothing.
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    qputenv("HOME", homeDir.path().toUtf8());
    // These take precedence over the folders derived from HOME. With them unset, what is written
    // ends up under the temporary home, where the tests look.
    for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DOWNLOAD_DIR"})
        qunsetenv(xdg);

    return webtest::runTests<TestConfinement>(argc, argv, "test_webcontrols_confinement");
}

#include "test_webcontrols_confinement.moc"

// The real Flash and browser controls, on Ruffle and Qt WebEngine: movies
// raising their commands, clicks, hidden screens, reloads, broken movies,
// pages, refused requests, a killed render process and what the screen shows.
#include "controls/hostedcontrols.h"
#include "controls/web/flashplayer.h"
#include "controls/web/playerurls.h"
#include "controls/web/viewframes.h"
#include "controls/web/webbrowser.h"
#include "controls/web/webcontrols.h"
#include "platform/application.h"
#include "platform/formloader.h"
#include "platform/forms.h"
#include "controls/webtestsupport.h"
#include "platform/platform.h"
#include "support/recorder.h"
#include "tools/swf/swfwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <csignal>
#include <memory>

using tavrin::web::FlashPlayerObject;
using tavrin::web::WebBrowserObject;
namespace swf = tavrin::swf;
using webtest::contentDir;
using webtest::controlPath;
using webtest::evalJs;
using webtest::writeFile;
using webtest::writeMovie;

namespace {

struct Raised {
    QString command;
    QString args;
};

// A screen like the lesson screen: a movie, and a browser over it.
class LessonForm : public tv::TForm {
public:
    tavrin::TShockwaveFlash* shckwvflsh1 = nullptr;
    tavrin::TWebBrowser* wb1 = nullptr;
    QList<Raised> raised;

    QString formClassName() const override { return QStringLiteral("TLessonForm"); }
    QString formResource() const override { return QStringLiteral(":/none"); }

    void FSCommand(tv::TObject*, const QString& command, const QString& args) { raised.append({command, args}); }

    FlashPlayerObject* flash() const { return dynamic_cast<FlashPlayerObject*>(shckwvflsh1->oleObject()); }
    WebBrowserObject* browser() const { return dynamic_cast<WebBrowserObject*>(wb1->oleObject()); }
    QStringList commands() const
    {
        QStringList list;
        for (const Raised& r : raised)
            list << r.command;
        return list;
    }

protected:
    void publish(tv::Publisher& p) override
    {
        p.field(QStringLiteral("shckwvflsh1"), shckwvflsh1);
        p.field(QStringLiteral("wb1"), wb1);
        p.method(QStringLiteral("FSCommand"), this, &LessonForm::FSCommand);
    }
};

const QByteArray kLessonForm = R"(object frm: TLessonForm
  Left = 0
  Top = 0
  BorderStyle = bsNone
  ClientHeight = 768
  ClientWidth = 1024
  object shckwvflsh1: TShockwaveFlash
    Left = 0
    Top = 0
    Width = 192
    Height = 192
    OnFSCommand = FSCommand
    ControlData = 'Movie=;WMode=Window;Quality=High;Scale=ShowAll'
  end
  object wb1: TWebBrowser
    Left = 169
    Top = 149
    Width = 537
    Height = 458
    ControlData = 'Location='
  end
end
)";

std::unique_ptr<LessonForm> makeForm()
{
    auto form = std::make_unique<LessonForm>();
    form->construct(kLessonForm);
    form->shckwvflsh1->setHeight(768);
    form->shckwvflsh1->setWidth(1024);
    return form;
}

swf::Movie movieRaising(std::vector<swf::FrameCommand> commands, swf::Rgb background = {255, 255, 255})
{
    swf::Movie m;
    m.background = background;
    for (const auto& c : commands)
        m.frames = std::max(m.frames, c.frame);
    m.frameCommands = std::move(commands);
    return m;
}

bool near(QColor c, QColor want)
{
    return qAbs(c.red() - want.red()) < 30 && qAbs(c.green() - want.green()) < 30 && qAbs(c.blue() - want.blue()) < 30;
}

const swf::Rgb kRed{220, 20, 20};

}  // namespace

class TestWebControls : public QObject {
    Q_OBJECT
    testing_support::ErrorRecorder errors;
    std::unique_ptr<LessonForm> form;  // shared by the tests that don't need a fresh one
    QString startMovie;                // raises "start" on its first frame

    // Puts the movie and waits for the command it raises on its first frame.
    qint64 putAndWait(LessonForm& f, const QString& path, const QString& command)
    {
        f.raised.clear();
        QElapsedTimer t;
        t.start();
        f.shckwvflsh1->setMovie(path);
        const qint64 putMs = t.elapsed();
        if (putMs > 50)
            qWarning("the put itself took %lld ms", putMs);
        while (!f.commands().contains(command) && t.elapsed() < 15000)
            QTest::qWait(1);
        return f.commands().contains(command) ? t.elapsed() : -1;
    }

private slots:
    void initTestCase()
    {
        QDir(contentDir() + QStringLiteral("/image")).removeRecursively();
        startMovie = writeMovie(QStringLiteral("image/flash/start.swf"), movieRaising({{1, "start", "s"}}));
        errors.install();
        // As the menu screen does at start-up: the put right after creation.
        form = makeForm();
        form->shckwvflsh1->setMovie(startMovie);
        form->show();
        QTRY_VERIFY_WITH_TIMEOUT(form->commands().contains("start"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(form->flash()->isWarm(), 15000);
    }

    void init() { errors.clear(); }

    void cleanup() { QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n'))); }

    void cleanupTestCase() { form.reset(); }

    void viewsFillTheirControls()
    {
        QCOMPARE(form->flash()->view()->geometry(), QRect(0, 0, 1024, 768));
        QCOMPARE(form->browser()->view()->geometry(), QRect(0, 0, 537, 458));
    }

    // Commands reach the handler with command and args intact, in the order
    // the movie raised them; those Ruffle might keep for itself included.
    void commandsArriveIntactAndInOrder()
    {
        const QString unicode = QString::fromUtf8("Über 課程 \"q\" 'a' <b>&amp; \\ %20");
        const QString path = writeMovie(QStringLiteral("image/flash/commands.swf"),
                                        movieRaising({{1, "first", "a b"},
                                                      {1, "second", "x=1&y=2"},
                                                      {2, "unicode", unicode.toStdString()},
                                                      {2, "empty", ""},
                                                      {3, "quit", ""},
                                                      {3, "fullscreen", "true"},
                                                      {3, "showmenu", "false"},
                                                      {3, "allowscale", "false"},
                                                      {3, "trapallkeys", "true"},
                                                      {3, "exec", "app.exe"},
                                                      {4, "last", "end"}}));
        QVERIFY(putAndWait(*form, path, QStringLiteral("last")) > 0);
        QCOMPARE(form->commands(), QStringList({"first", "second", "unicode", "empty", "quit", "fullscreen", "showmenu",
                                                "allowscale", "trapallkeys", "exec", "last"}));
        QCOMPARE(form->raised[0].args, QStringLiteral("a b"));
        QCOMPARE(form->raised[1].args, QStringLiteral("x=1&y=2"));
        QCOMPARE(form->raised[2].args, unicode);
        QCOMPARE(form->raised[3].args, QString());
        QVERIFY(!form->flash()->view()->isFullScreen());
    }

    // The first click on the movie reaches it, synthesised on the view's
    // input widget or real from the X server.
    void buttonClickRaisesItsCommand_data()
    {
        QTest::addColumn<bool>("realInput");
        QTest::newRow("widget event") << false;
        QTest::newRow("x server") << true;
    }

    void buttonClickRaisesItsCommand()
    {
        QFETCH(bool, realInput);
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (realInput && (xdotool.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb")))
            QSKIP("needs xdotool on an X server");
        swf::Movie m = movieRaising({{1, "ready", ""}}, {200, 200, 200});
        m.buttons.push_back({800, 40, 160, 80, {20, 120, 20}, "Go", "clicked", "button 1"});
        QVERIFY(putAndWait(*form, writeMovie(QStringLiteral("image/flash/button.swf"), m), QStringLiteral("ready")) > 0);
        QWidget* input = form->flash()->view()->focusProxy();
        QVERIFY(input);
        const QPoint at(880, 80);
        if (realInput) {
            const QPoint global = input->mapToGlobal(at);
            QCOMPARE(QProcess::execute(
                         xdotool, {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"}),
                     0);
        } else {
            QTest::mouseMove(input, at);
            QTest::mouseClick(input, Qt::LeftButton, {}, at);
        }
        QTRY_VERIFY_WITH_TIMEOUT(form->commands().contains("clicked"), 5000);
        QCOMPARE(form->raised.last().args, QStringLiteral("button 1"));
        QCOMPARE(form->commands().count("clicked"), 1);
    }

    // A put of the path already set plays the movie again from its start.
    void samePathAgainRestarts()
    {
        const QString path = writeMovie(QStringLiteral("image/flash/count.swf"),
                                        movieRaising({{1, "one", ""}, {3, "three", ""}}));
        QVERIFY(putAndWait(*form, path, QStringLiteral("three")) > 0);
        QVERIFY(putAndWait(*form, path, QStringLiteral("three")) > 0);
        QCOMPARE(form->commands(), QStringList({"one", "three"}));
    }

    // Once a movie is replaced, nothing more of it reaches the handler, not
    // even what it raised while the put was on its way to the page.
    void replacedMovieRaisesNoMore()
    {
        std::vector<swf::FrameCommand> busy;
        for (int frame = 1; frame <= 2; ++frame)
            for (int i = 0; i < 20; ++i)
                busy.push_back({frame, "old", std::to_string(i)});
        swf::Movie looping = movieRaising(busy);
        looping.stopAtEnd = false;
        looping.fps = 60;
        QVERIFY(putAndWait(*form, writeMovie(QStringLiteral("image/flash/loop.swf"), looping), QStringLiteral("old")) > 0);
        QTRY_VERIFY(form->raised.size() > 100);
        // A busy user-interface thread: the movie's commands pile up unread.
        QThread::msleep(150);
        QVERIFY(putAndWait(*form, startMovie, QStringLiteral("start")) > 0);
        QTest::qWait(200);
        QCOMPARE(form->commands(), QStringList({"start"}));
    }

    // Names with spaces, "#", "%", "?", non-ASCII letters and paths over 260
    // bytes load like any other.
    void awkwardPathsLoad_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("space") << "image/my flash/zym 1.swf";
        QTest::newRow("hash") << "image/flash#1/zym#.swf";
        QTest::newRow("percent") << "image/100%41/zym%.swf";
        QTest::newRow("question") << "image/what?/zym?.swf";
        QTest::newRow("non-ascii") << QString::fromUtf8("image/課程/Übung é.swf");
        QTest::newRow("over 260 bytes") << "image/" + QString(100, 'a') + "/" + QString(100, 'b') + "/" + QString(80, 'c')
                                               + ".swf";
    }

    void awkwardPathsLoad()
    {
        QFETCH(QString, relative);
        const QString path = writeMovie(relative, movieRaising({{1, "loaded", relative.toStdString()}}));
        QVERIFY(putAndWait(*form, path, QStringLiteral("loaded")) > 0);
        QCOMPARE(form->raised.last().args, relative);
    }

    // A movie that can't play: the control says so in its own area, naming
    // the file (no Ruffle error page, no buttons), it is reported once with
    // the file, no command comes, and the next movie plays.
    void brokenMoviesAreShownAndReported_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("report");
        QTest::newRow("missing") << controlPath(QStringLiteral("image/flash/none.swf")) << "The movie was not found.";
        QTest::newRow("garbage") << writeFile(QStringLiteral("image/flash/garbage.swf"), QByteArray(5000, 'x'))
                                 << "The file is not a Flash movie.";
        QTest::newRow("truncated") << writeFile(QStringLiteral("image/flash/short.swf"), QByteArray("FWS\x0a", 4))
                                   << "The movie cannot be played.";
        QTest::newRow("outside the root") << QStringLiteral("/etc/passwd") << "The file is not a Flash movie.";
        QTest::newRow("a folder") << controlPath(QStringLiteral("image/flash")) << "The movie was not found.";
    }

    void brokenMoviesAreShownAndReported()
    {
        QFETCH(QString, path);
        QFETCH(QString, report);
        form->raised.clear();
        form->shckwvflsh1->setMovie(path);
        const QString local = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
        const QString probe = QStringLiteral(
            "(() => { const m = document.getElementById('message');"
            " if (document.querySelector('ruffle-player') || getComputedStyle(m).display === 'none') return '';"
            " return m.textContent + (document.querySelector('button, a') ? ' (with buttons)' : ''); })()");
        QTRY_COMPARE_WITH_TIMEOUT(evalJs(form->flash()->page(), probe).toString(), report + "\n" + local, 10000);
        QCOMPARE(errors.messages, QStringList{report});
        QCOMPARE(errors.files, QStringList{local});
        QVERIFY(form->raised.isEmpty());
        QVERIFY(putAndWait(*form, startMovie, QStringLiteral("start")) > 0);
        QCOMPARE(errors.messages.size(), 1);
        errors.clear();
    }

    // A load that throws inside the host page doesn't hold up the ones after it.
    void aThrowingLoadLeavesTheQueueGoing()
    {
        evalJs(form->flash()->page(), "tavrinLoad(100000, null, ''); 'queued'");
        QVERIFY(putAndWait(*form, startMovie, QStringLiteral("start")) > 0);
    }

    void unknownDispatchIdsThrow()
    {
        QVERIFY_THROWS_EXCEPTION(tv::EOleException, form->flash()->putProperty(7, QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(tv::EOleException, form->flash()->invoke(tavrin::dispid::Navigate, {}));
        QVERIFY_THROWS_EXCEPTION(tv::EOleException, form->browser()->putProperty(tavrin::dispid::Movie, {}));
        QVERIFY_THROWS_EXCEPTION(tv::EOleException, form->browser()->invoke(7, {QStringLiteral("/x")}));
    }

    // Only the course's folder and Ruffle are served, whatever the request is
    // made of; the host page's own fetch gets the refusal.
    void hostPageCannotStepOut()
    {
        QDir().mkpath(contentDir() + "/image/links");
        QFile::remove(contentDir() + "/image/links/etc");
        QVERIFY(QFile::link(QStringLiteral("/etc"), contentDir() + "/image/links/etc"));
        const QString root = QUrl::toPercentEncoding(contentDir(), "/");
        const QStringList requests = {
            "tavrin://player/file" + root + "/image/flash/start.swf",  // served
            "tavrin://player/file" + root + "/../../../../../../../../etc/passwd",
            "tavrin://player/file" + QUrl::toPercentEncoding(QCoreApplication::applicationFilePath(), "/"),
            "tavrin://player/file" + root + "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
            "tavrin://player/file" + root + "/image%2F..%2F..%2F..%2F..%2F..%2F..%2F..%2Fetc%2Fpasswd",
            "tavrin://player/file/etc/passwd",
            "tavrin://player/file" + root + "/image/links/etc/passwd",
            "tavrin://player/ruffle/../../../../etc/passwd",
            "tavrin://player/ruffle/..%2F..%2F..%2F..%2Fetc%2Fpasswd",
            "tavrin://player/host.html/../../etc/passwd",
            "tavrin://other/etc/passwd",
        };
        QString list;
        for (const QString& r : requests)
            list += "'" + r + "',";
        evalJs(form->flash()->page(),
               "window.probe = null; Promise.all([" + list
                   + "].map(u => fetch(u).then(r => r.arrayBuffer()).then(b => 'ok ' + b.byteLength, () => 'refused')))"
                     ".then(a => { window.probe = a.join('|'); }); 0");
        QTRY_VERIFY_WITH_TIMEOUT(!evalJs(form->flash()->page(), "window.probe").isNull(), 5000);
        const QStringList answers = evalJs(form->flash()->page(), "window.probe").toString().split('|');
        QCOMPARE(answers.size(), requests.size());
        QVERIFY2(answers[0].startsWith("ok ") && answers[0] != "ok 0", qPrintable(answers[0]));
        for (int i = 1; i < answers.size(); ++i)
            QVERIFY2(answers[i] == "refused", qPrintable(requests[i] + " -> " + answers[i]));
    }

    // After its share of movies the host page is loaded afresh; the movie
    // put then plays on the fresh page, and so do the next ones.
    void hostPageIsRecycledAndPlaysOn()
    {
        QSignalSpy recycling(form->flash(), &FlashPlayerObject::recycling);
        for (int i = 0; i <= FlashPlayerObject::kMoviesPerHostPage && recycling.isEmpty(); ++i)
            QVERIFY(putAndWait(*form, startMovie, QStringLiteral("start")) > 0);
        QCOMPARE(recycling.count(), 1);
        QVERIFY(putAndWait(*form, startMovie, QStringLiteral("start")) > 0);
        QCOMPARE(recycling.count(), 1);
    }

    // A killed render process: each control loads its page again, and the
    // movie controls their movies. The movie controls share one process, so
    // one death takes both down, the hidden one too; both come back.
    void killedRenderProcessRecovers()
    {
        QVERIFY(putAndWait(*form, startMovie, QStringLiteral("start")) > 0);
        auto other = makeForm();
        const QString otherMovie = writeMovie(QStringLiteral("image/flash/other.swf"), movieRaising({{1, "other", ""}}));
        other->shckwvflsh1->setMovie(otherMovie);
        other->show();
        QTRY_VERIFY_WITH_TIMEOUT(other->commands().contains("other"), 15000);
        other->hide();
        writeFile("image/web/kept.html", "<html><head><title>Kept</title></head></html>");
        QWebEnginePage* page = form->browser()->page();
        form->wb1->Navigate(controlPath("image/web/kept.html"));
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Kept"), 10000);

        const qint64 flashPid = form->flash()->page()->renderProcessPid();
        QVERIFY(flashPid > 0);
        QCOMPARE(other->flash()->page()->renderProcessPid(), flashPid);
        form->raised.clear();
        other->raised.clear();
        QSignalSpy recovering(form->flash(), &FlashPlayerObject::recovering);
        QSignalSpy otherRecovering(other->flash(), &FlashPlayerObject::recovering);
        QVERIFY(::kill(pid_t(flashPid), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(recovering.count() == 1 && otherRecovering.count() == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(form->commands().contains("start"), 15000);
        QVERIFY(form->flash()->page()->renderProcessPid() != flashPid);
        // The hidden one has its movie back once it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(other->flash()->isReady(), 15000);
        QCOMPARE(other->flash()->movieUrl().fileName(), QStringLiteral("other.swf"));
        other->show();
        QTRY_VERIFY_WITH_TIMEOUT(other->commands().contains("other"), 15000);
        QCOMPARE(other->commands().count("other"), 1);
        // And both go on taking movies, each on its screen.
        QVERIFY(putAndWait(*other, startMovie, QStringLiteral("start")) > 0);
        other.reset();
        QVERIFY(putAndWait(*form, startMovie, QStringLiteral("start")) > 0);

        const qint64 browserPid = page->renderProcessPid();
        QVERIFY(browserPid > 0);
        QSignalSpy ended(page, &QWebEnginePage::renderProcessTerminated);
        if (browserPid != form->flash()->page()->renderProcessPid())
            QVERIFY(::kill(pid_t(browserPid), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(page->renderProcessPid() > 0 && page->renderProcessPid() != browserPid, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Kept"), 10000);
    }

    // The control's page is its own: a parent widget that goes first takes
    // the views, and the pages are still there until the controls go.
    void pagesOutliveTheirViews()
    {
        auto parent = std::make_unique<QWidget>();
        auto flash = std::make_unique<FlashPlayerObject>(parent.get());
        auto browser = std::make_unique<WebBrowserObject>(parent.get());
        QTRY_VERIFY_WITH_TIMEOUT(flash->isReady(), 15000);
        parent.reset();
        QVERIFY(!flash->view());
        QVERIFY(!browser->view());
        QCOMPARE(flash->page()->url().scheme(), QStringLiteral("tavrin"));
        QVERIFY(flash->page()->profile() != browser->page()->profile());
        flash.reset();
        browser.reset();
    }

    // The colours a view's scene rendered, read back where asked, each at its
    // own place: a page of four coloured quarters, read at a point in each
    // (a picture read upside down or at the wrong scale gives other colours).
    void viewsPictureIsReadBackWhereAsked()
    {
        writeFile("image/web/quarters.html",
                  "<html><body style='margin:0'>"
                  "<div style='position:fixed;left:0;top:0;width:50%;height:50%;background:rgb(200,0,0)'></div>"
                  "<div style='position:fixed;right:0;top:0;width:50%;height:50%;background:rgb(0,200,0)'></div>"
                  "<div style='position:fixed;left:0;bottom:0;width:50%;height:50%;background:rgb(0,0,200)'></div>"
                  "<div style='position:fixed;right:0;bottom:0;width:50%;height:50%;background:rgb(200,200,0)'>"
                  "</div></body></html>");
        QWebEngineView* view = form->browser()->view();
        tavrin::web::ViewFrames frames(view);
        const int w = view->width(), h = view->height();
        frames.readBack({{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}, {w - 2, h - 2}});
        const std::vector<QColor> want = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {200, 200, 0}};
        const auto showsQuarters = [&] {
            const std::vector<QColor>& seen = frames.seen();
            return seen.size() == want.size() && std::equal(seen.begin(), seen.end(), want.begin(), near);
        };
        form->wb1->Navigate(controlPath("image/web/quarters.html"));
        QTRY_VERIFY_WITH_TIMEOUT(showsQuarters(), 10000);
    }

    // Navigations replace the page at once, also while the screen is hidden.
    void browserShowsPages()
    {
        writeFile("image/web/unit1/index1.html", "<html><head><title>Page One</title></head><body>1</body></html>");
        writeFile(QString::fromUtf8("image/web/unit 2#/é index%1.html"),
                  "<html><head><title>Page Two</title></head><body>2</body></html>");
        QWebEnginePage* page = form->browser()->page();

        form->wb1->Navigate(controlPath("image/web/unit1/index1.html"));
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Page One"), 10000);
        QCOMPARE(page->url(), tavrin::web::localFileUrl(QFile::encodeName(contentDir() + "/image/web/unit1/index1.html")));
        // No bridge on a lesson page, and our scheme isn't there either.
        QCOMPARE(evalJs(page, "typeof qt").toString(), QStringLiteral("undefined"));

        form->hide();
        form->wb1->Navigate(controlPath(QString::fromUtf8("image/web/unit 2#/é index%1.html")));
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Page Two"), 10000);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(page->title(), QStringLiteral("Page Two"));

        // A missing page: a plain message naming it in the browser's area,
        // reported once with the file; the navigation itself raises nothing.
        const QString missing = contentDir() + "/image/web/unit1/none.html";
        form->wb1->Navigate(controlPath("image/web/unit1/none.html"));
        QTRY_COMPARE_WITH_TIMEOUT(evalJs(page, "document.body ? document.body.innerText : ''").toString(),
                                  "The page was not found.\n" + missing, 10000);
        QCOMPARE(evalJs(page, "document.querySelectorAll('button, a, input').length").toInt(), 0);
        QCOMPARE(errors.messages, QStringList{"The page was not found."});
        QCOMPARE(errors.files, QStringList{missing});
        errors.clear();
    }

    void browserRefusesWhatIsNoPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("nul") << QStringLiteral("/a\0b.html");
    }

    void browserRefusesWhatIsNoPath()
    {
        QFETCH(QString, path);
        const QUrl before = form->browser()->pageUrl();
        QVERIFY_THROWS_EXCEPTION(tv::EOleException, form->wb1->Navigate(path));
        QCOMPARE(form->browser()->pageUrl(), before);
    }

    // The lesson screen: the movie's colour around, the page inside.
    void pageLiesOverTheMovie()
    {
        writeFile("image/web/blue.html", "<html><body style='background:#1428dc;margin:0'></body></html>");
        QVERIFY(
            putAndWait(*form, writeMovie("image/flash/red.swf", movieRaising({{1, "red", ""}}, kRed)), QStringLiteral("red"))
            > 0);
        form->wb1->Navigate(controlPath("image/web/blue.html"));
        const QColor red(kRed.r, kRed.g, kRed.b), blue(0x14, 0x28, 0xdc);
        const QList<QPoint> outside = {{40, 40}, {1000, 740}, {150, 400}, {720, 400}};
        const QList<QPoint> inside = {{175, 155}, {437, 378}, {700, 600}};
        auto shows = [&] {
            const QImage shot = form->grab().toImage();
            for (const QPoint& p : outside)
                if (!near(shot.pixelColor(p), red))
                    return false;
            for (const QPoint& p : inside)
                if (!near(shot.pixelColor(p), blue))
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(), 10000);
    }

    // A put and a navigation while the screen is hidden, before it was ever
    // shown: the movie and the page are there when the screen is shown.
    void hiddenScreenShowsMovieAndPageWhenShown()
    {
        writeFile("image/web/hidden.html", "<html><head><title>Hidden</title></head></html>");
        auto hidden = makeForm();
        hidden->shckwvflsh1->setMovie(startMovie);
        hidden->wb1->Navigate(controlPath("image/web/hidden.html"));
        QTRY_VERIFY_WITH_TIMEOUT(hidden->flash()->isReady(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(hidden->browser()->page()->title(), QStringLiteral("Hidden"), 10000);
        QVERIFY(!hidden->isVisible());
        hidden->show();
        QTRY_VERIFY_WITH_TIMEOUT(hidden->commands().contains("start"), 15000);
        QCOMPARE(hidden->commands().count("start"), 1);
    }
};

int main(int argc, char** argv)
{
    return webtest::runTests<TestWebControls>(argc, argv, "test_webcontrols", [](tv::Platform& platform) {
        tv::registerPlatformClasses(platform.components);
        tavrin::registerControlClasses(platform);
    });
}

#include "test_webcontrols.moc"

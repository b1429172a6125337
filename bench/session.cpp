#include "bench/session.h"

#include "app/tavrin.h"
#include "bench/clock.h"
#include "bench/memory.h"
#include "bench/pathlog.h"
#include "bench/probes.h"
#include "controls/web/webcontrols.h"
#include "platform/application.h"
#include "platform/extctrls.h"
#include "platform/platform.h"
#include "screens/commandtables.h"
#include "screens/untPtdh.h"
#include "screens/untShowFlash.h"
#include "screens/untZym.h"
#include "tools/democourse/layout.h"
#include "tools/democourse/palette.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <coroutine>
#include <cstdio>
#include <exception>
#include <memory>

#include <malloc.h>
#include <unistd.h>

namespace tavrin::bench {

namespace {

void out(const QString& line)
{
    std::printf("@ %s\n", qPrintable(line));
    std::fflush(stdout);
}

QString ms(int64_t from, int64_t to)
{
    return from && to ? QString::number(msBetween(from, to), 'f', 2) : QStringLiteral("-");
}

// The scenario's steps are coroutines resumed from the player's event loop,
// so it never spins a loop of its own inside the player's. A Task starts
// when awaited (or spawned) and resumes its awaiter when it ends.
struct Task {
    struct promise_type {
        std::coroutine_handle<> awaiter;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() { return {}; }
        auto final_suspend() noexcept
        {
            struct Resume {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept
                {
                    return h.promise().awaiter ? h.promise().awaiter : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return Resume{};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    explicit Task(std::coroutine_handle<promise_type> h) : handle(h) {}
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task(const Task&) = delete;
    ~Task()
    {
        if (handle)
            handle.destroy();
    }

    bool await_ready() const { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter)
    {
        handle.promise().awaiter = awaiter;
        return handle;
    }
    void await_resume() const {}

    std::coroutine_handle<promise_type> handle;
};

// co_await until(done, ms): resumes once done() holds (checked at every
// stamp) or the time is up; gives whether done() held.
struct Until {
    std::function<bool()> done;
    int timeoutMs;
    bool held = false;

    bool await_ready()
    {
        held = done();
        return held;
    }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        auto finish = [this, handle, timer](bool ok) {
            held = ok;
            Recorder::instance().onStamp = nullptr;
            timer->stop();
            timer->deleteLater();
            // Not from inside the event that stamped: the next step may
            // raise commands, and must not nest in a handler.
            QMetaObject::invokeMethod(
                qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        Recorder::instance().onStamp = [this, finish] {
            if (done())
                finish(true);
        };
        QObject::connect(timer, &QTimer::timeout, [this, finish] { finish(done()); });
        timer->start(timeoutMs);
    }

    bool await_resume() const { return held; }
};

Until until(std::function<bool()> done, int timeoutMs)
{
    return Until{std::move(done), timeoutMs};
}

Until idle(int ms)
{
    return until([] { return false; }, ms);
}

// Runs a script in a page; the answer, as text, once it has come.
Task evaluate(QWebEnginePage* page, QString script, QString* answer)
{
    // The answer may come after the wait has given up: the callback owns it.
    auto got = std::make_shared<std::optional<QString>>();
    page->runJavaScript(script, [got](const QVariant& v) {
        *got = v.toString();
        Recorder::instance().notify();
    });
    // GCC 12 destroys a lambda temporary of a co_await expression twice:
    // the predicates capture only references and plain pointers.
    const std::optional<QString>* seen = got.get();
    co_await until([seen] { return seen->has_value(); }, 3000);
    *answer = got->value_or(QStringLiteral("?"));
}

// The path steps stamped since the last clear, as "step ms" from since;
// the menu page's steps are named "menu-...".
QString pathSteps(int64_t since, int menuId)
{
    QString line;
    for (const Stamp& s : Recorder::instance().path) {
        const QString id = s.what.section(QLatin1Char(':'), 0, 0);
        const QString step = s.what.section(QLatin1Char(':'), 1);
        line += QStringLiteral(" %1%2 %3")
                    .arg(id == QString::number(menuId) ? QStringLiteral("menu-") : QString(), step, ms(since, s.at));
    }
    return line;
}

QString memoryLine(const QString& label, const TreeMemory& now, const TreeMemory& peak)
{
    return QStringLiteral("mem %1 %2 %3 %4 %5 %6 %7")
        .arg(label)
        .arg(now.pssKb)
        .arg(now.rssKb)
        .arg(now.processes)
        .arg(peak.pssKb)
        .arg(peak.rssKb)
        .arg(now.anonKb);
}

// What the screen shows, not what the widgets were told: one pixel clear of
// buttons and labels, read from the X server every millisecond until it has
// the colour of the screen wanted (the demo course colours every screen
// apart); stamped in Recorder::firstPaint as "pixel".
class PixelWatch {
public:
    PixelWatch()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    }
    void start(democourse::Rgb wanted)
    {
        wanted_ = wanted;
        timer_.start();
    }
    void stop() { timer_.stop(); }

private:
    void look()
    {
        const auto at = democourse::kBackgroundSample;
        const QRgb p = QGuiApplication::primaryScreen()->grabWindow(0, at.x, at.y, 1, 1).toImage().pixel(0, 0);
        if (qAbs(qRed(p) - wanted_.r) <= 14 && qAbs(qGreen(p) - wanted_.g) <= 14 && qAbs(qBlue(p) - wanted_.b) <= 14) {
            timer_.stop();
            Recorder::instance().stampFirst(Recorder::instance().firstPaint, QStringLiteral("pixel"));
        }
    }

    QTimer timer_;
    democourse::Rgb wanted_{};
};

FlashProbe* flashOf(TShockwaveFlash* control)
{
    return dynamic_cast<FlashProbe*>(control->oleObject());
}

struct Pages {
    QWebEnginePage* menu;
    QWebEnginePage* lesson;
    QWebEnginePage* browser;
};

Pages pages()
{
    return {flashOf(zym->shckwvflsh1)->inner()->page(), flashOf(showFlash->shckwvflsh1)->inner()->page(),
            dynamic_cast<BrowserProbe*>(showFlash->wb1->oleObject())->inner()->page()};
}

// Each process of the tree by what it serves, with its memory.
void outProcesses(const QString& label)
{
    const Pages p = pages();
    for (pid_t pid : processTree(::getpid())) {
        QStringList roles;
        if (pid == ::getpid())
            roles << QStringLiteral("player");
        if (p.menu->renderProcessPid() == pid)
            roles << QStringLiteral("menu");
        if (p.lesson->renderProcessPid() == pid)
            roles << QStringLiteral("lesson");
        if (p.browser->renderProcessPid() == pid)
            roles << QStringLiteral("page");
        if (roles.isEmpty())
            roles << QString::fromStdString(processType(pid));
        const TreeMemory m = processMemory(pid);
        const MemoryParts parts = memoryParts(pid);
        if (m.processes)
            out(QStringLiteral("memproc %1 %2 %3 %4 %5 private %6 malloc %7 jit %8 heaps %9 anon %10 files %11 shared %12")
                    .arg(label, roles.join(QLatin1Char('+')))
                    .arg(m.pssKb)
                    .arg(m.rssKb)
                    .arg(pid)
                    .arg(parts.privateKb)
                    .arg(parts.mallocKb)
                    .arg(parts.jitKb)
                    .arg(parts.heapsKb)
                    .arg(parts.anonKb)
                    .arg(parts.filesKb)
                    .arg(parts.sharedKb));
    }
}

class Bench {
public:
    explicit Bench(const ChildOptions& options) : o_(options) {}
    Task run();

private:
    Task startUp(bool* ok);
    Task switches();
    Task isolate();
    // The memory of the tree and of each process and each page's script
    // heap; settled: after a pause (and a collection where the pages can).
    Task mark(QString label, bool settled);
    Task openLesson(int number, bool* ok);
    void finish(bool ok);

    ChildOptions o_;
    std::unique_ptr<PeakSampler> sampler_;
};

Task Bench::run()
{
    if (o_.mode == ChildMode::Session)
        sampler_ = std::make_unique<PeakSampler>(::getpid(), 250);
    bool ok = false;
    co_await startUp(&ok);
    if (ok && o_.mode != ChildMode::Start) {
        co_await idle(2000);
        if (o_.mode == ChildMode::Session)
            co_await mark(QStringLiteral("start"), true);
        if (o_.mode == ChildMode::Isolate)
            co_await isolate();
        else
            co_await switches();
    }
    finish(ok);
}

Task Bench::startUp(bool* ok)
{
    Recorder& r = Recorder::instance();
    const int64_t t0 = o_.spawnedAt;
    QPointer<Tptdh> intro = ptdh;
    const int64_t loopAt = monotonicNs();
    // A hidden view gets no animation frames, so the menu movie can't play
    // its first frame before its screen is shown: the start runs hand over
    // at the intro's first frame, the earliest a click can; the others hand
    // over once everything is loaded, as the intro's timer would.
    const auto menuFrame = [&r] { return Recorder::after(r.markers, 0, QStringLiteral("zym")); };
    const auto warm = [&r] {
        return Recorder::after(r.flashWarm, 0, QStringLiteral("zym"))
               && Recorder::after(r.flashWarm, 0, QStringLiteral("showFlash"));
    };
    if (o_.mode == ChildMode::Start) {
        co_await until([&r] { return r.introFrame != 0; }, 10000);
    } else {
        co_await until([&] { return r.introFrame && warm(); }, 10000);
        co_await idle(1500);
    }
    const bool hiddenFrame = menuFrame() != 0;
    const int64_t handOver = monotonicNs();
    if (intro)
        intro->pnl1->Click();
    co_await until([&] { return menuFrame() && r.firstPaint.contains(QStringLiteral("zym")); }, 15000);
    out(QStringLiteral("start main %1 engine %2 loop %3 intro %4 menu-ready %5 menu-warm %6 lesson-warm %7 handover %8 "
                       "menu %9 shown-paint %10 shown-menu %11 hidden-frame %12")
            .arg(ms(t0, o_.mainAt), ms(t0, r.engineStart), ms(t0, loopAt), ms(t0, r.introFrame),
                 ms(t0, Recorder::after(r.flashReady, 0, QStringLiteral("zym"))),
                 ms(t0, Recorder::after(r.flashWarm, 0, QStringLiteral("zym"))),
                 ms(t0, Recorder::after(r.flashWarm, 0, QStringLiteral("showFlash"))), ms(t0, handOver), ms(t0, menuFrame()))
            .arg(ms(handOver, r.firstPaint.value(QStringLiteral("zym"))), ms(handOver, menuFrame()))
            .arg(hiddenFrame ? 1 : 0));
    *ok = menuFrame() != 0;
}

Task Bench::switches()
{
    Recorder& r = Recorder::instance();
    FlashProbe* menu = flashOf(zym->shckwvflsh1);
    FlashProbe* lesson = flashOf(showFlash->shckwvflsh1);
    const auto rows = menuCommands();
    const QString menuVisible = QStringLiteral("%1:visible").arg(menu->id());
    PixelWatch pixels;
    for (int i = 1; i <= o_.count; ++i) {
        const int number = (i - 1) % 13 + 1;
        const QString name = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));

        r.clear();
        // Reading the screen costs the player's thread a little: only where the steps are followed.
        if (o_.mode == ChildMode::Profile)
            pixels.start(democourse::lessonColor(number));
        const int64_t asked = monotonicNs();
        menu->raiseCommand(QString::fromUtf16(rows[size_t(number)].command));
        const int64_t returned = monotonicNs();
        const bool opened = co_await until(
            [&] { return Recorder::after(r.markers, asked, name) && Recorder::after(r.pageLoads, asked); }, 10000);
        if (o_.mode == ChildMode::Profile)
            co_await until([&r] { return r.firstPaint.contains(QStringLiteral("pixel")); }, 1000);
        pixels.stop();
        const int64_t movieAt = Recorder::after(r.markers, asked, name);
        const int64_t pageAt = Recorder::after(r.pageLoads, asked);
        const int64_t lessonPaint = r.firstPaint.value(QStringLiteral("showFlash"));
        if (o_.mode == ChildMode::Profile)
            out(QStringLiteral("path %1 %2 movie %3 page %4 shown %5 on-screen %6%7")
                    .arg(i)
                    .arg(name, ms(asked, movieAt), ms(asked, pageAt), ms(asked, lessonPaint),
                         ms(asked, r.firstPaint.value(QStringLiteral("pixel"))), pathSteps(asked, menu->id())));
        co_await idle(30);

        r.clear();
        pixels.start(democourse::menuColor());
        const int64_t back = monotonicNs();
        lesson->raiseCommand(QStringLiteral("back"));
        const int64_t backReturned = monotonicNs();
        co_await until(
            [&r] {
                return r.firstPaint.contains(QStringLiteral("zym-view")) && r.firstPaint.contains(QStringLiteral("pixel"));
            },
            5000);
        pixels.stop();
        out(QStringLiteral("switch %1 %2 cmd %3 movie %4 page %5 shown %6 back %7 back-paint %8 back-expose %9 "
                           "back-view %10 back-screen %11 ok %12")
                .arg(i)
                .arg(name, ms(asked, returned), ms(asked, movieAt), ms(asked, pageAt), ms(asked, lessonPaint),
                     ms(back, backReturned), ms(back, r.firstPaint.value(QStringLiteral("zym"))),
                     ms(back, r.firstExpose.value(QStringLiteral("zym"))))
                .arg(ms(back, r.firstPaint.value(QStringLiteral("zym-view"))),
                     ms(back, r.firstPaint.value(QStringLiteral("pixel"))))
                .arg(opened ? 1 : 0));

        if (o_.mode == ChildMode::Profile) {
            // The menu page learns it is shown later than it is painted.
            co_await until(
                [&] {
                    return std::any_of(r.path.begin(), r.path.end(), [&](const Stamp& s) { return s.what == menuVisible; });
                },
                500);
            out(QStringLiteral("backpath %1 %2 expose %3 view %4%5")
                    .arg(i)
                    .arg(name, ms(back, r.firstExpose.value(QStringLiteral("zym"))),
                         ms(back, r.firstPaint.value(QStringLiteral("zym-view"))), pathSteps(back, menu->id())));
            co_await idle(20);
        } else if (i == 13 || i == o_.count || i % 50 == 0) {
            // Named, not a temporary of the co_await (see evaluate).
            const bool settled = i == 13 || i == o_.count;
            const QString label = (settled ? QStringLiteral("switch-%1") : QStringLiteral("trend-%1")).arg(i);
            co_await mark(label, settled);
        } else {
            co_await idle(20);
        }
    }
}

Task Bench::openLesson(int number, bool* ok)
{
    Recorder& r = Recorder::instance();
    const QString name = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
    r.clear();
    flashOf(zym->shckwvflsh1)->raiseCommand(QString::fromUtf16(menuCommands()[size_t(number)].command));
    *ok = co_await until([&] { return Recorder::after(r.markers, 0, name) && Recorder::after(r.pageLoads, 0); }, 10000);
}

Task Bench::isolate()
{
    // From an open lesson, one part of a switch alone, over and over.
    Recorder& r = Recorder::instance();
    bool ok = false;
    co_await openLesson(1, &ok);
    co_await mark(QStringLiteral("before"), true);
    const auto lessons = menuCommands();
    const auto pagesTable = lessonCommands();
    int done = 0;
    for (int i = 1; i <= o_.count; ++i) {
        r.clear();
        switch (o_.repeat) {
        case Repeat::Movies: {
            const int number = i % 13 + 1;
            showFlash->shckwvflsh1->setMovie(controlContentPath(content::lessonMovie(lessons[size_t(number)].lesson)));
            const QString name = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
            ok = co_await until([&] { return Recorder::after(r.markers, 0, name) != 0; }, 10000);
            break;
        }
        case Repeat::Pages:
            // Rows 0 and 1 are back and exit; the 45 pages follow.
            showFlash->wb1->Navigate(controlContentPath(pagesTable[size_t(2 + i % 45)].page->path));
            ok = co_await until([&] { return Recorder::after(r.pageLoads, 0) != 0; }, 10000);
            break;
        case Repeat::Screens:
            zym->Show();
            showFlash->Hide();
            ok = co_await until([&] { return r.firstPaint.contains(QStringLiteral("zym-view")); }, 5000);
            showFlash->Show();
            zym->Hide();
            ok = co_await until([&] { return r.firstPaint.contains(QStringLiteral("showFlash-view")); }, 5000) && ok;
            break;
        }
        done += ok ? 1 : 0;
        co_await idle(20);
    }
    out(QStringLiteral("repeated %1").arg(done));
    co_await mark(QStringLiteral("after"), true);
    // How much of the player's growth is free memory its heap holds on to.
    ::malloc_trim(0);
    out(QStringLiteral("trimmed player %1").arg(processMemory(::getpid()).pssKb));
}

Task Bench::mark(QString label, bool settled)
{
    // gc() is there only when the driver turned it on (isolation runs).
    static const QString collect = QStringLiteral("typeof gc === 'function' && (gc(), gc(), true)");
    // Script heap in bytes, player elements in the page, removed players not
    // yet collected and Ruffle's wasm memory in bytes (-1: not counted).
    static const QString heap = QStringLiteral(
        "performance.memory.usedJSHeapSize + ' ' + document.getElementsByTagName('ruffle-player').length"
        " + ' ' + (window.tavrinBenchRetained ? window.tavrinBenchRetained() : -1)"
        " + ' ' + (window.tavrinBenchWasm ? window.tavrinBenchWasm() : -1)");
    const Pages p = pages();
    const std::pair<const char*, QWebEnginePage*> named[] = {{"menu", p.menu}, {"lesson", p.lesson}, {"page", p.browser}};
    QString answer;
    if (settled) {
        for (const auto& [name, page] : named)
            co_await evaluate(page, collect, &answer);
        co_await idle(2000);
    }
    out(memoryLine(label, treeMemory(::getpid()), sampler_ ? sampler_->take() : TreeMemory{}));
    outProcesses(label);
    // The player's own heap: in use against held free, in KiB.
    const struct mallinfo2 heapInfo = ::mallinfo2();
    out(QStringLiteral("malloc %1 arena %2 used %3 free %4 mapped %5")
            .arg(label)
            .arg(heapInfo.arena / 1024)
            .arg(heapInfo.uordblks / 1024)
            .arg(heapInfo.fordblks / 1024)
            .arg(heapInfo.hblkhd / 1024));
    for (const auto& [name, page] : named) {
        co_await evaluate(page, heap, &answer);
        out(QStringLiteral("jsheap %1 %2 %3").arg(label, QLatin1String(name), answer));
    }
}

void Bench::finish(bool ok)
{
    out(ok ? QStringLiteral("done") : QStringLiteral("failed"));
    sampler_.reset();
    Recorder::instance().onStamp = nullptr;
    tv::Application->Terminate();
}

}  // namespace

int runChild(const ChildOptions& options)
{
    tv::Platform platform;
    web::installWebControls(platform);
    if (options.mode == ChildMode::Screen)
        return runPlayer(platform);
    installProbes(platform.controls);
    if (options.mode == ChildMode::Profile || options.mode == ChildMode::Isolate)
        enablePathLog();
    static PaintWatch watch;
    static Bench bench(options);
    static std::optional<Task> scenario;
    platform.engines.push_back({"bench",
                                {},
                                [] {
                                    Recorder::instance().engineStart = monotonicNs();
                                    qApp->installEventFilter(&watch);
                                    // After the screens are made and the intro shown.
                                    QTimer::singleShot(0, [] {
                                        scenario.emplace(bench.run());
                                        scenario->handle.resume();
                                    });
                                },
                                [] { qApp->removeEventFilter(&watch); }});
    return runPlayer(platform);
}

}  // namespace tavrin::bench

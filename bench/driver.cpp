/*
 * Runs the player many times as a child process, loads the same movies in headless Chromium for
 * comparison, and prints one table of times and memory against targets. Children report on their
 * standard output in lines that start with "@ "; spawnPlayer() gathers these, and the row
 * functions pick them out by their first words. The screen runs are the exception: their figures
 * come from runScreen(), not from the child's lines. runDriver() checks the course, does the runs
 * one after another and then works out the figures. The two folder globals have to be set before
 * any helper runs.
 */
#include "bench/driver.h"

#include "bench/clock.h"
#include "bench/markers.h"
#include "bench/peer.h"
#include "bench/screen.h"
#include "bench/stats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

namespace tavrin::bench {

namespace {

// Both globals are filled in by runDriver() once the QCoreApplication exists, since
// applicationDirPath() needs it. The helpers below read them unchecked.
QString g_dir;   // the bench executable's folder: the course and Ruffle are there
QString g_logs;  // the children's output

// Messages go to stderr and the table to stdout, so redirecting stdout keeps the report without
// them.
void progress(const QString& text)
{
    std::fprintf(stderr, "tavrin-bench: %s\n", qPrintable(text));
}

void pause()
{
    // So that one process's ending doesn't share the machine with the next one's start.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// "key value key value ..." from index from on; the first of a key counts.
QMap<QString, double> pairs(const QStringList& tokens, int from)
{
    // A value that isn't a number is stored as -1, the same value most callers give as default for
    // an absent key. The tokens "start main 12 engine x loop" read from index 1 give main 12 and
    // engine -1; loop has no value after it and is dropped.
    QMap<QString, double> map;
    for (int i = from; i + 1 < tokens.size(); i += 2) {
        if (map.contains(tokens[i]))
            continue;
        bool ok = false;
        const double v = tokens[i + 1].toDouble(&ok);
        map.insert(tokens[i], ok ? v : -1);
    }
    return map;
}

// What one player run left behind. The lines stay even when ok is false, so a long run that broke
// off can still fill its part of the table; callers that want complete runs have to test ok
// themselves.
struct Child {
    bool ok = false;
    QList<QStringList> lines;  // "@" lines, without the "@"

    // Returns the first line whose first token is kind and, unless first is empty, whose second
    // token is first; null when there is none. The pointer leads into lines, so it holds only
    // while this Child lives and its lines aren't changed. value() gives an empty string past the
    // end, so short lines need no check.
    const QStringList* find(const QString& kind, const QString& first = {}) const
    {
        for (const QStringList& l : lines)
            if (l.value(0) == kind && (first.isEmpty() || l.value(1) == first))
                return &l;
        return nullptr;
    }
};

// Spawns the bench binary as a player; the spawn time is taken right
// before the process is started and handed over on its command line.
Child spawnPlayer(const QString& mode, const QStringList& args, int timeoutMs, const QString& log,
                  const std::function<void(const QStringList&)>& onLine = {}, const QString& chromiumFlags = {})
{
    Child child;
    QProcess p;
    p.setStandardErrorFile(log);
    // A process environment that is set replaces the inherited one as a whole, so it starts from a
    // copy of this process's own; with the flags alone the child would lose DISPLAY and the rest.
    // Flags already in the variable are overwritten.
    if (!chromiumFlags.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), chromiumFlags);
        p.setProcessEnvironment(env);
    }
    // Bytes after the last newline wait here, since a read can end in the middle of a line or of a
    // UTF-8 character.
    QByteArray pending;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        pending += p.readAllStandardOutput();
        // Takes out every complete line. With "@ mem start 5\n@ do" pending, the first line is
        // handled and "@ do" stays until its remainder arrives.
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            // Whatever else the player or its libraries print to standard output is passed over.
            if (!line.startsWith(QLatin1String("@ ")))
                continue;
            const QStringList tokens = line.mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            child.lines << tokens;
            // Called while the child is still running, which lets a long session show its
            // progress.
            if (onLine)
                onLine(tokens);
        }
    });
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when the function returns
    // goes away with the loop and can't call into it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const int64_t spawned = monotonicNs();
    p.start(QCoreApplication::applicationFilePath(),
            QStringList{QStringLiteral("--player"), mode, QStringLiteral("--spawned-at"), QString::number(spawned)} + args);
    loop.exec();
    // The loop ends either because the process finished or because the time ran out; a process
    // that isn't in the state NotRunning here means the latter.
    if (p.state() != QProcess::NotRunning) {
        progress(QStringLiteral("the player did not end in time; stopping it (log: %1)").arg(log));
        // The polite request comes first and has ten seconds to work; kill() gives the player no
        // chance to close its own processes and files.
        p.terminate();
        if (!p.waitForFinished(10000))
            p.kill();
        p.waitForFinished(5000);
        return child;
    }
    // An exit code of 0 isn't enough: the last line must also be "done", which shows that the run
    // got to its end. The test for an empty list has to stand before back(), which must not be
    // called on one.
    child.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !child.lines.isEmpty()
               && child.lines.back().value(0) == QLatin1String("done");
    if (!child.ok)
        progress(QStringLiteral("the player ended badly (exit %1); log: %2").arg(p.exitCode()).arg(log));
    return child;
}

// ---- the table ----

struct Row {
    // A row with an empty value is printed as a section heading without columns, so add() needs a
    // value that isn't empty for its row to appear in the table.
    QString figure, value, target, verdict;
};

// NaN stands for a figure that couldn't be measured, and comes out as "n/a" here. The value is
// written with fixed decimals: 12.345 with one decimal gives "12.3".
QString num(double v, int decimals = 0)
{
    return std::isnan(v) ? QStringLiteral("n/a") : QString::number(v, 'f', decimals);
}

// Whole milliseconds with the full range, for figures with few samples: a median of 120 from five
// runs between 100 and 150 reads "120 (100-150, n=5)". The strings go in through one arg() call,
// the count through a second that fills the place left over.
QString spread(const Summary& s)
{
    if (!s.count)
        return QStringLiteral("n/a");
    return QStringLiteral("%1 (%2-%3, n=%4)").arg(num(s.median), num(s.min), num(s.max)).arg(s.count);
}

// One decimal and the 90th percentile, for short times and long series where the range alone would
// say little.
QString spread90(const Summary& s)
{
    if (!s.count)
        return QStringLiteral("n/a");
    return QStringLiteral("%1 (p90 %2, max %3, n=%4)").arg(num(s.median, 1), num(s.p90, 1), num(s.max, 1)).arg(s.count);
}

// Keeps a figure that is lacking apart from one that misses its target: met is ignored when known
// is false, so callers may pass a comparison with NaN there.
QString verdict(bool known, bool met)
{
    return !known ? QStringLiteral("?") : met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// Collects the rows and prints them in one go, because the column widths depend on all of them.
class Table {
public:
    void section(const QString& title) { rows_ << Row{title, {}, {}, {}}; }
    void add(const QString& figure, const QString& value, const QString& target = {}, const QString& verdict = {})
    {
        rows_ << Row{figure, value, target, verdict};
    }
    void print() const
    {
        int w[3] = {0, 0, 0};
        for (const Row& r : rows_) {
            // Headings are left out of the widths, or one long title would push all columns apart.
            // The verdict is the last column and needs no width.
            if (r.value.isEmpty())
                continue;
            w[0] = std::max(w[0], int(r.figure.size()));
            w[1] = std::max(w[1], int(r.value.size()));
            w[2] = std::max(w[2], int(r.target.size()));
        }
        for (const Row& r : rows_) {
            if (r.value.isEmpty())
                std::printf("\n%s\n", qPrintable(r.figure));
            else
                std::printf("  %-*s  %-*s  %-*s  %s\n", w[0], qPrintable(r.figure), w[1], qPrintable(r.value), w[2],
                            qPrintable(r.target), qPrintable(r.verdict));
        }
        std::fflush(stdout);
    }

private:
    QList<Row> rows_;
};

// ---- the runs ----

struct Starts {
    // One entry per cold start that ended well, in milliseconds, at the same index in each vector.
    // -1 marks a key the player didn't report.
    std::vector<double> main, engine, loop, intro, menuReady, menuWarm, lessonWarm, menu, shownMenu;
};

Starts runStarts(int runs)
{
    Starts s;
    for (int i = 1; i <= runs; ++i) {
        progress(QStringLiteral("cold start %1 of %2").arg(i).arg(runs));
        const Child c = spawnPlayer(QStringLiteral("start"), {}, 60000, g_logs + QStringLiteral("/start-%1.log").arg(i));
        const QStringList* l = c.find(QStringLiteral("start"));
        // A start that failed adds nothing, so it shows up as a smaller n in the table and not as
        // a false time.
        if (c.ok && l) {
            const auto f = pairs(*l, 1);
            s.main.push_back(f.value("main", -1));
            s.engine.push_back(f.value("engine", -1));
            s.loop.push_back(f.value("loop", -1));
            s.intro.push_back(f.value("intro", -1));
            s.menuReady.push_back(f.value("menu-ready", -1));
            s.menuWarm.push_back(f.value("menu-warm", -1));
            s.lessonWarm.push_back(f.value("lesson-warm", -1));
            s.menu.push_back(f.value("menu", -1));
            s.shownMenu.push_back(f.value("shown-menu", -1));
        }
        pause();
    }
    return s;
}

// In MiB. The NaN defaults matter: a mark the session didn't reach gives "n/a" in its row, and the
// growth figures worked out from it become NaN too, which their verdicts show as "?".
struct Memory {
    double pss = NAN, rss = NAN, peakPss = NAN, peakRss = NAN, anon = NAN;
    int processes = 0;
};

Memory memoryAt(const Child& c, const QString& label)
{
    Memory m;
    // The tokens after the label are by position: PSS, RSS, number of processes, peak PSS, peak
    // RSS and anonymous PSS. Sizes arrive in KiB, so 409600 becomes 400 MiB.
    if (const QStringList* l = c.find(QStringLiteral("mem"), label)) {
        m.pss = l->value(2).toDouble() / 1024;
        m.rss = l->value(3).toDouble() / 1024;
        m.processes = l->value(4).toInt();
        m.peakPss = l->value(5).toDouble() / 1024;
        m.peakRss = l->value(6).toDouble() / 1024;
        m.anon = l->value(7).toDouble() / 1024;
    }
    return m;
}

// PSS in MiB of each role ("player", "lesson", ...) at a mark.
QMap<QString, double> processesAt(const Child& c, const QString& label)
{
    // Several processes can report the same role at one mark, so their sizes are added up: two
    // rows "page" with 51200 and 20480 KiB give 70 MiB.
    QMap<QString, double> by;
    for (const QStringList& l : c.lines)
        if (l.value(0) == QLatin1String("memproc") && l.value(1) == label)
            by[l.value(2)] += l.value(3).toDouble() / 1024;
    return by;
}

// Each process at a mark: PSS / RSS / private, then its PSS by kind of
// mapping; for a render process also its pages' script heaps and Ruffle's
// wasm memory as the pages count them.
void breakdownRows(const Child& c, const QString& label, Table& t)
{
    // The target column has no target here; it carries the split by kind of mapping, and this
    // first row serves as the column titles.
    t.add(QStringLiteral("by process at %1 (PSS / RSS / private)").arg(label), QStringLiteral("PSS by kind"));
    QMap<QString, QStringList> pageHeaps;  // role -> "menu: heap, wasm"
    // The script heap is token 3 and the wasm memory token 6, both in bytes, unlike the KiB of the
    // process lines. A negative wasm size is shown as "-".
    for (const QStringList& l : c.lines)
        if (l.value(0) == QLatin1String("jsheap") && l.value(1) == label)
            pageHeaps[l.value(2)] << QStringLiteral("%1 JS %2, wasm %3")
                                         .arg(l.value(2), num(l.value(3).toDouble() / 1048576),
                                              l.value(6).toDouble() < 0 ? QStringLiteral("-")
                                                                        : num(l.value(6).toDouble() / 1048576));
    for (const QStringList& l : c.lines) {
        if (l.value(0) != QLatin1String("memproc") || l.value(1) != label)
            continue;
        // Tokens 2 to 4 of a process line are read by position (role, PSS, RSS); the named sizes
        // start at index 6.
        const auto f = pairs(l, 6);
        // A kind that is absent from the line counts as 0 here, not as "n/a".
        const auto mib = [&f](const char* key) { return num(f.value(QLatin1String(key)) / 1024); };
        QString kinds = QStringLiteral("malloc %1, JIT code %2, V8/wasm/Blink heaps %3, other anon %4, files %5, shared %6")
                            .arg(mib("malloc"), mib("jit"), mib("heaps"), mib("anon"), mib("files"), mib("shared"));
        QStringList pagesHere;
        // A render process that holds more than one page has their roles joined by "+", so
        // "lesson+page" collects the heaps of both. A role without a heap line, such as the player
        // itself, adds nothing.
        for (const QString& role : l.value(2).split(QLatin1Char('+')))
            pagesHere << pageHeaps.value(role);
        if (!pagesHere.isEmpty())
            kinds += QStringLiteral("; ") + pagesHere.join(QStringLiteral(", "));
        t.add(QStringLiteral("  ") + l.value(2),
              QStringLiteral("%1 / %2 / %3")
                  .arg(num(l.value(3).toDouble() / 1024), num(l.value(4).toDouble() / 1024), mib("private")),
              kinds);
    }
}

// One entry per switch, in milliseconds after the command; -1 where the event didn't come.
struct Round {
    std::vector<double> cmd, movie, page, both;
};

// A switch can count in more than one place: number 20 is in warm and in later, and the back
// vectors take every switch.
struct Switches {
    Round cold, warm;  // switches 1-13 and 14-26
    std::vector<double> later;
    std::vector<double> backCmd, backExpose, backPaint, backScreen;
    int failed = 0;
};

Switches switchesOf(const Child& c)
{
    Switches s;
    for (const QStringList& l : c.lines) {
        if (l.value(0) != QLatin1String("switch"))
            continue;
        // The number counts from 1, and the named times start at index 3.
        const int i = l.value(1).toInt();
        const auto f = pairs(l, 3);
        const double movie = f.value("movie", -1), page = f.value("page", -1);
        // A lesson is there when its movie and its page both are, so the later of the two counts:
        // 80 and 95 give 95. If either is lacking the result is -1; taking the maximum alone would
        // turn 80 and -1 into 80 and make half a switch look complete.
        const double both = movie >= 0 && page >= 0 ? std::max(movie, page) : -1;
        // A line without the key counts as failed too. Its times are still added below.
        if (f.value("ok", 0) != 1)
            ++s.failed;
        // Switch 13 is the last of the cold round, 14 the first of the warm one and 26 the last;
        // from 27 on a switch counts in later alone.
        if (i <= 26) {
            Round& round = i <= 13 ? s.cold : s.warm;
            round.cmd.push_back(f.value("cmd", -1));
            round.movie.push_back(movie), round.page.push_back(page), round.both.push_back(both);
        }
        if (i > 13)
            s.later.push_back(both);
        s.backCmd.push_back(f.value("back", -1));
        s.backExpose.push_back(f.value("back-expose", -1));
        s.backPaint.push_back(f.value("back-view", -1));
        s.backScreen.push_back(f.value("back-screen", -1));
    }
    return s;
}

// A peer that was left out keeps its vectors empty, and the table is printed all the same. The
// default version text then appears in the report's heading.
struct Peer {
    QString version = QStringLiteral("(left out)");
    std::vector<double> menuPage, menuProcess, lessonPage, lessonProcess;
    std::vector<double> pss, rss, anon;  // MiB, every run
    QMap<QString, TreeMemory> byType;    // of the last menu run
};

// Every reason not to measure the peer ends in an early return with what there is so far, not in
// an error: the player's own figures don't depend on it.
Peer runPeer(int menuRuns)
{
    Peer peer;
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        progress(QStringLiteral("chromium is not installed; the peer is left out (bench/run.sh installs it)"));
        return peer;
    }
    peer.version = chromiumVersion(chromium);
    PeerServer server(g_dir, g_dir + QStringLiteral("/ruffle"));
    if (!server.listen()) {
        progress(QStringLiteral("the peer's server could not listen on 127.0.0.1"));
        return peer;
    }
    // The menu movie is loaded menuRuns times, then each other course movie once; the second loop
    // skips "zym" so that it gets no extra load. With five menu runs and a course of zym and two
    // more movies that makes seven loads.
    QStringList movies;
    for (int i = 0; i < menuRuns; ++i)
        movies << QStringLiteral("zym");
    for (const std::string& name : courseMovies())
        if (name != "zym")
            movies << QString::fromStdString(name);
    int k = 0;
    for (const QString& movie : movies) {
        progress(QStringLiteral("peer: cold load %1 of %2 (%3.swf)").arg(++k).arg(movies.size()).arg(movie));
        const auto run = runPeerOnce(server, chromium, movie, g_logs + QStringLiteral("/chromium.log"));
        // A load without a first frame adds to none of the vectors, so the counts in the table
        // tell how many loads worked.
        if (!run) {
            progress(QStringLiteral("peer: no first frame of %1.swf in time").arg(movie));
            continue;
        }
        const bool menu = movie == QLatin1String("zym");
        // With no process measured the sizes would be zeros, and these would pull the medians
        // down.
        if (run->memory.processes) {
            peer.pss.push_back(run->memory.pssKb / 1024.0);
            peer.rss.push_back(run->memory.rssKb / 1024.0);
            peer.anon.push_back(run->memory.anonKb / 1024.0);
            // Replaced at each menu load, not added up: the split by process type describes a
            // single load.
            if (menu)
                peer.byType = run->byType;
        }
        (menu ? peer.menuPage : peer.lessonPage).push_back(run->pageMs);
        (menu ? peer.menuProcess : peer.lessonProcess).push_back(run->processMs);
        pause();
    }
    return peer;
}

// Medians of the steps inside the pages over the profile run's warm
// switches (14..26), for the lesson switch and for the back after it.
void profileRows(const Child& c, Table& t)
{
    // Keyed by step name, with one value per switch. Steps that have no row below are collected as
    // well and do no harm.
    QMap<QString, std::vector<double>> lesson, back;
    for (const QStringList& l : c.lines) {
        const bool isPath = l.value(0) == QLatin1String("path"), isBack = l.value(0) == QLatin1String("backpath");
        // The first 13 switches are each lesson's first opening and would mix cold times into the
        // medians.
        if ((!isPath && !isBack) || l.value(1).toInt() <= 13)
            continue;
        const auto f = pairs(l, 3);
        for (auto it = f.begin(); it != f.end(); ++it)
            (isPath ? lesson : back)[it.key()].push_back(it.value());
    }
    const auto median = [](const std::vector<double>& v) { return num(summarize(v).median, 1); };
    t.section(
        QStringLiteral("Where a warm lesson switch goes (profile run, medians of switches 14-26, ms after the command)"));
    // The left names must match the keys the player writes on its "path" lines; a step that isn't
    // reported finds an empty vector.
    const std::pair<const char*, const char*> steps[] = {
        {"load", "host page's tavrinLoad() entered"},
        {"element", "new ruffle-player element in the page"},
        {"instance", "Ruffle instance built (its console line)"},
        {"visible", "lesson page told it is visible"},
        {"frame0", "page's first animation frame after the element"},
        {"loaded", "movie loaded (loadeddata)"},
        {"movie", "movie's first frame (marker back in the player)"},
        {"on-screen", "lesson movie on the screen (pixel read back)"},
        {"page", "lesson page's loadFinished"},
    };
    for (const auto& [key, label] : steps)
        t.add(QString::fromLatin1(label), median(lesson.value(QLatin1String(key))));
    t.section(QStringLiteral("Where \"back\" goes (same run, ms after the command)"));
    t.add(QStringLiteral("menu window exposed"), median(back.value(QStringLiteral("expose"))));
    t.add(QStringLiteral("menu movie view painted"), median(back.value(QStringLiteral("view"))));
    t.add(QStringLiteral("menu page told it is visible"), median(back.value(QStringLiteral("menu-visible"))));
    t.add(QStringLiteral("menu page's first animation frame"), median(back.value(QStringLiteral("menu-shown-frame0"))));
}

// One kind of operation repeated in a player of its own, memory before and
// after (each after forced collections); growth per 100 operations.
void isolationRows(int count, Table& t)
{
    // Each kind runs in a fresh player, so what one of them leaves in memory can't be taken for
    // the growth of the next.
    t.section(QStringLiteral("Memory growth by what is repeated (PSS MiB per 100, after forced GC; own player each)"));
    const std::pair<const char*, const char*> kinds[] = {
        {"movies", "lesson movie loads (Movie put)"},
        {"pages", "lesson page navigations"},
        {"screens", "lesson/menu screen show-hide cycles"},
    };
    for (const auto& [kind, label] : kinds) {
        progress(QStringLiteral("isolating memory growth: %1 x %2").arg(count).arg(QLatin1String(kind)));
        // The time limit grows with the work: 2 s for each repetition and 2 minutes on top, so 100
        // repetitions get 320 s. The V8 flag makes gc() callable from script, which forced
        // collections in the pages need.
        const Child c = spawnPlayer(
            QStringLiteral("isolate"),
            {QStringLiteral("--repeat"), QLatin1String(kind), QStringLiteral("--count"), QString::number(count)},
            count * 2000 + 120000, g_logs + QStringLiteral("/isolate-%1.log").arg(QLatin1String(kind)), {},
            QStringLiteral("--js-flags=--expose-gc"));
        const QMap<QString, double> before = processesAt(c, QStringLiteral("before"));
        const QMap<QString, double> after = processesAt(c, QStringLiteral("after"));
        // The growth is scaled by the number of repetitions the player reports, not by the number
        // asked for. 0 stands for no report, and the tests for a positive number below keep it out
        // of the divisions.
        const double repeated = c.find(QStringLiteral("repeated")) ? c.find(QStringLiteral("repeated"))->value(1).toDouble()
                                                                   : 0;
        QStringList parts;
        for (const char* role : {"player", "lesson", "page", "menu"}) {
            const QString r = QLatin1String(role);
            // A role has to be there at both marks; one that came or went in between would show
            // its whole size as growth. From 200 to 203 MiB over 50 repetitions is 6.0 per 100.
            if (before.contains(r) && after.contains(r) && repeated > 0)
                parts << QStringLiteral("%1 %2").arg(r, QString::number((after[r] - before[r]) * 100 / repeated, 'f', 1));
        }
        // "jsheap <label> lesson <heap> <players> <removed players alive> <wasm bytes>"
        const auto lessonHeap = [&c](const char* label) {
            for (const QStringList& j : c.lines)
                if (j.value(0) == QLatin1String("jsheap") && j.value(1) == QLatin1String(label)
                    && j.value(2) == QLatin1String("lesson"))
                    return j;
            return QStringList();
        };
        // Token 5 is the number of removed players still alive. An absent line and "-1" both mean
        // that there is no count, and the note beside the row stays empty.
        const QString retained = lessonHeap("after").value(5);
        t.add(QString::fromLatin1(label), c.ok ? parts.join(QStringLiteral(", ")) : QStringLiteral("failed"),
              retained.isEmpty() || retained == QLatin1String("-1")
                  ? QString()
                  : QStringLiteral("removed players alive: %1").arg(retained));
        const QStringList* mallocBefore = c.find(QStringLiteral("malloc"), QStringLiteral("before"));
        const QStringList* mallocAfter = c.find(QStringLiteral("malloc"), QStringLiteral("after"));
        const QStringList* trimmed = c.find(QStringLiteral("trimmed"));
        // These extra rows need the marks before and after and the figure after the trim, so they
        // appear complete or not at all.
        if (c.ok && mallocBefore && mallocAfter && trimmed && repeated > 0) {
            // From KiB to MiB, then to 100 repetitions: 20480 to 22528 KiB over 50 repetitions is
            // 2 MiB, or 4.0 per 100.
            const auto grown = [&](const char* key) {
                return num((pairs(*mallocAfter, 2).value(key) - pairs(*mallocBefore, 2).value(key)) / 1024 * 100 / repeated,
                           1);
            };
            t.add(QStringLiteral("  player's heap: in use / held free"),
                  grown("used") + QStringLiteral(" / ") + grown("free"),
                  QStringLiteral("after malloc_trim: player %1 MiB").arg(num(trimmed->value(2).toDouble() / 1024)));
            // Bytes to MiB. If a line is absent its value reads as 0, since lessonHeap() then
            // returns an empty list.
            const double wasm = (lessonHeap("after").value(6).toDouble() - lessonHeap("before").value(6).toDouble())
                                / 1048576;
            t.add(QStringLiteral("  lesson page's Ruffle wasm memory"), num(wasm * 100 / repeated, 1));
        }
        pause();
    }
}

// ---- what the screen shows ----

struct ScreenFigures {
    std::vector<ScreenStep> steps;
    int failedRuns = 0;
};

ScreenFigures runScreens(int starts, const QString& windowManager)
{
    // One window manager, if one is named, serves all the runs; without a name wm is never started
    // and the shutdown at the end skips it. One that fails to start is reported and the runs go
    // on.
    ScreenFigures figures;
    QProcess wm;
    if (!windowManager.isEmpty()) {
        wm.start(windowManager, {});
        if (!wm.waitForStarted(5000))
            progress(QStringLiteral("the window manager %1 did not start").arg(windowManager));
        pause();
    }
    for (int i = 1; i <= starts; ++i) {
        // Every round starts two players, one with the intro clicked at once and one with it
        // clicked after loading. The lessons are visited in a single run, the first loaded one:
        // five rounds make ten players, one of them with lessons.
        for (const bool atOnce : {true, false}) {
            const bool lessons = !atOnce && i == 1;
            progress(QStringLiteral("screen run %1 of %2: intro clicked %3%4")
                         .arg(i)
                         .arg(starts)
                         .arg(atOnce ? "at once" : "once loaded", lessons ? ", then two rounds of lessons" : ""));
            QProcess player;
            // The figures are taken from the X server, so the player's own lines aren't needed.
            player.setStandardOutputFile(QProcess::nullDevice());
            player.setStandardErrorFile(g_logs
                                        + QStringLiteral("/screen-%1-%2.log").arg(i).arg(atOnce ? "at-once" : "loaded"));
            // The start is handed over as a callable, which leaves the moment of it to
            // runScreen(). It refers to the local player, which outlives the call.
            const ScreenRun run = runScreen(
                [&player] {
                    player.start(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--player"), QStringLiteral("screen")});
                    return player.waitForStarted(10000);
                },
                atOnce, lessons);
            // A failed run is counted, but the steps it did get through still go into the figures.
            if (!run.ok) {
                ++figures.failedRuns;
                progress(QStringLiteral("screen run failed: %1").arg(run.why));
            }
            figures.steps.insert(figures.steps.end(), run.steps.begin(), run.steps.end());
            // The player must be gone before the next run, whose samples could otherwise show the
            // old window.
            if (!player.waitForFinished(15000)) {
                player.kill();
                player.waitForFinished(5000);
            }
            pause();
        }
    }
    if (wm.state() != QProcess::NotRunning) {
        wm.terminate();
        if (!wm.waitForFinished(5000))
            wm.kill();
    }
    return figures;
}

void screenRows(const ScreenFigures& f, Table& t)
{
    // Gathers the times of all steps of the given kinds. A click whose content never came has a
    // negative time and is handed to summarize() like the others.
    const auto times = [&f](std::initializer_list<const char*> kinds) {
        std::vector<double> v;
        for (const ScreenStep& s : f.steps)
            for (const char* k : kinds)
                if (s.kind == QLatin1String(k))
                    v.push_back(s.ms);
        return summarize(v);
    };
    // The 90th percentile limit is optional, and NaN means that there is none. When given, both
    // limits have to hold: a median of 90 with a p90 of 160 misses 100 and 150. Without samples
    // the verdict is "?".
    const auto row = [&t](const QString& label, const Summary& s, double medianLimit, double p90Limit = NAN) {
        QString target = QStringLiteral("median <= %1").arg(medianLimit);
        bool met = s.count && s.median <= medianLimit;
        if (!std::isnan(p90Limit)) {
            target += QStringLiteral(", p90 <= %1").arg(p90Limit);
            met = met && s.p90 <= p90Limit;
        }
        t.add(label, spread90(s), target, verdict(s.count, met));
    };
    t.section(QStringLiteral("On the screen (a real click through XTest -> the new content on every sample point, "
                             "read back from the X server)"));
    row(QStringLiteral("intro clicked at once -> menu movie shown"), times({"intro-at-once"}), 100);
    row(QStringLiteral("intro clicked once loaded -> menu movie shown"), times({"intro-loaded"}), 100);
    row(QStringLiteral("lesson command -> movie and first page shown"), times({"lesson-first", "lesson-later"}), 100, 150);
    t.add(QStringLiteral("  first openings"), spread90(times({"lesson-first"})));
    t.add(QStringLiteral("  later openings"), spread90(times({"lesson-later"})));
    row(QStringLiteral("section code -> page shown"), times({"section"}), 33);
    row(QStringLiteral("\"back\" -> menu shown"), times({"back"}), 33);
    // Totals over all steps; of the descriptions of wrong frames just the first is kept, as a lead
    // for finding the cause.
    int blank = 0, stale = 0, lost = 0;
    QString first;
    for (const ScreenStep& s : f.steps) {
        blank += s.blank;
        stale += s.stale;
        lost += s.ms < 0 ? 1 : 0;
        if (first.isEmpty() && !s.seen.isEmpty())
            first = QStringLiteral("first: %1 %2 after %3").arg(s.kind).arg(s.lesson).arg(s.seen);
    }
    t.add(QStringLiteral("intermediate frames: blank / stale"), QStringLiteral("%1 / %2").arg(blank).arg(stale),
          QStringLiteral("0"), verdict(true, blank + stale == 0));
    // First of the pair is blank frames, second stale ones. Kinds with neither are left out of the
    // row below, and without such frames the row itself is.
    QMap<QString, QPair<int, int>> byKind;
    for (const ScreenStep& s : f.steps) {
        byKind[s.kind].first += s.blank;
        byKind[s.kind].second += s.stale;
    }
    QStringList kinds;
    for (auto it = byKind.begin(); it != byKind.end(); ++it)
        if (it->first || it->second)
            kinds << QStringLiteral("%1 %2 / %3").arg(it.key()).arg(it->first).arg(it->second);
    if (!kinds.isEmpty())
        t.add(QStringLiteral("  by step"), kinds.join(QStringLiteral(", ")));
    if (!first.isEmpty())
        t.add(QStringLiteral("  "), first);
    t.add(QStringLiteral("clicks whose content never came (3 s)"), QString::number(lost), QStringLiteral("0"),
          verdict(true, lost == 0));
    if (f.failedRuns)
        t.add(QStringLiteral("screen runs that failed"), QString::number(f.failedRuns));
}

// Tells whether the runs can start at all. It stops at the first problem and puts it into why,
// which is left alone on success.
bool courseReady(QString* why)
{
    for (const std::string& name : courseMovies()) {
        QFile f(g_dir + QStringLiteral("/image/flash/%1.swf").arg(QString::fromStdString(name)));
        if (!f.open(QIODevice::ReadOnly)) {
            *why = f.fileName() + QStringLiteral(" is missing");
            return false;
        }
        const QByteArray bytes = f.readAll();
        const std::vector<uint8_t> swf(bytes.begin(), bytes.end());
        // Relies on withMarker() giving back its input unchanged when the marker is already in the
        // movie; a difference therefore means that it isn't there. Without it a run would wait in
        // vain for the first frame.
        if (withMarker(swf, name) != swf) {
            *why = f.fileName() + QStringLiteral(" has no first-frame marker");
            return false;
        }
    }
    if (!QFile::exists(g_dir + QStringLiteral("/image/flash/ptdh.wmv"))) {
        *why = QStringLiteral("the intro video is missing");
        return false;
    }
    return true;
}

int layCourse(const QString& makeCourse)
{
    progress(QStringLiteral("laying the demo course in %1").arg(g_dir));
    // The course has to be written before it can be marked, as the markers go into its movies. Any
    // result but 0 stops here, including the negative ones QProcess gives for a program that
    // crashed or couldn't be started.
    if (QProcess::execute(makeCourse, {g_dir}) != 0) {
        progress(QStringLiteral("%1 failed").arg(makeCourse));
        return 1;
    }
    // An exception from the marking becomes a message and exit code 1.
    try {
        markCourse(g_dir.toStdString());
    } catch (const std::exception& e) {
        progress(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

}  // namespace

// Returns 0 when the long session ended well and at least one menu time was measured. Missed
// targets don't change the exit code; they are shown in the table.
int runDriver(int argc, char** argv)
{
    // This process opens no window itself, so the core application is enough; the event loop in
    // spawnPlayer() and the option parser depend on it.
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Times the player on the demo course (start-up, lesson switches, back, memory) beside headless Chromium."));
    cli.addHelpOption();
    const QCommandLineOption lay(
        QStringLiteral("lay-course"),
        QStringLiteral("Write the demo course with first-frame markers beside the bench, then end."));
    const QCommandLineOption startRuns(QStringLiteral("start-runs"), QStringLiteral("Cold starts of the player."),
                                       QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption switchCount(QStringLiteral("switches"), QStringLiteral("Lesson switches in the long run."),
                                         QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption peerRuns(QStringLiteral("peer-runs"),
                                      QStringLiteral("Cold peer loads of the menu movie (each lesson movie once more)."),
                                      QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption noPeer(QStringLiteral("no-peer"), QStringLiteral("Leave Chromium out."));
    const QCommandLineOption noProfile(QStringLiteral("no-profile"),
                                       QStringLiteral("Leave out the run that follows the steps inside the pages."));
    const QCommandLineOption isolate(QStringLiteral("isolate"),
                                     QStringLiteral("Repeat each part of a switch alone n times to see what grows "
                                                    "(0: only when the memory target is missed)."),
                                     QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption screenOnly(QStringLiteral("screen-only"),
                                        QStringLiteral("Only the figures of what the screen shows."));
    const QCommandLineOption windowManager(
        QStringLiteral("window-manager"), QStringLiteral("Run the screen figures under this window manager (e.g. openbox)."),
        QStringLiteral("command"));
    cli.addOptions({lay, startRuns, switchCount, peerRuns, noPeer, noProfile, isolate, screenOnly, windowManager});
    // Ends the program by itself on --help or an unknown option, so nothing below runs then.
    cli.process(app);

    g_dir = QCoreApplication::applicationDirPath();
    g_logs = g_dir + QStringLiteral("/bench-logs");
    // The folder has to be there before the first child starts, as the children's stderr is sent
    // to files in it.
    QDir().mkpath(g_logs);
    // Must come before the check of the course, which would refuse a folder where none has been
    // laid yet.
    if (cli.isSet(lay))
        return layCourse(QStringLiteral(TAVRIN_MAKE_COURSE));
    QString why;
    if (!courseReady(&why)) {
        progress(why + QStringLiteral("; lay the course first: tavrin-bench --lay-course (bench/run.sh does)"));
        return 1;
    }
    // 26 is the least that fills both the cold and the warm round. Text that isn't a number reads
    // as 0 and ends up at 26 too; the other counts are raised to 1 in the same way.
    const int nSwitches = std::max(26, cli.value(switchCount).toInt());
    const ScreenFigures screen = runScreens(std::max(1, cli.value(startRuns).toInt()), cli.value(windowManager));
    // Leaves before the long runs; the exit code then depends on the screen runs alone.
    if (cli.isSet(screenOnly)) {
        Table t;
        screenRows(screen, t);
        t.print();
        std::printf("\nLogs: %s\n", qPrintable(g_logs));
        return screen.failedRuns ? 1 : 0;
    }

    const Starts starts = runStarts(std::max(1, cli.value(startRuns).toInt()));
    progress(QStringLiteral("%1 lesson switches in one player").arg(nSwitches));
    // The limit is 3 s per switch plus 2 minutes, so the default 500 switches may take up to 27
    // minutes before the player is stopped.
    const Child session = spawnPlayer(
        QStringLiteral("session"), {QStringLiteral("--count"), QString::number(nSwitches)}, nSwitches * 3000 + 120000,
        g_logs + QStringLiteral("/session.log"), [](const QStringList& l) {
            if (l.value(0) == QLatin1String("mem"))
                progress(
                    QStringLiteral("memory at %1: PSS %2 MiB").arg(l.value(1)).arg(l.value(2).toDouble() / 1024, 0, 'f', 0));
        });
    pause();
    // Stays at ok = false when the profile is left out, so the test of ok further down covers a
    // skipped run and a failed one alike.
    Child profile;
    if (!cli.isSet(noProfile)) {
        progress(QStringLiteral("26 switches with the steps inside the pages"));
        // 26 switches are the fewest that contain the whole warm round, from which the profile
        // takes its medians.
        profile = spawnPlayer(QStringLiteral("profile"), {QStringLiteral("--count"), QStringLiteral("26")}, 180000,
                              g_logs + QStringLiteral("/profile.log"));
        pause();
    }
    const Peer peer = cli.isSet(noPeer) ? Peer{} : runPeer(std::max(1, cli.value(peerRuns).toInt()));

    // ---- figures against targets ----
    const Switches sw = switchesOf(session);
    // The labels must match the marks the session writes, the last of which carries the number of
    // switches. A label that isn't found gives NaN figures.
    const Memory memStart = memoryAt(session, QStringLiteral("start"));
    const Memory mem13 = memoryAt(session, QStringLiteral("switch-13"));
    const Memory memEnd = memoryAt(session, QStringLiteral("switch-%1").arg(nSwitches));
    // Growth in percent of the size after 13 lessons, when each has been opened once: 300 to 312
    // MiB is 4.0 and meets the target. A mark that is lacking makes the result NaN.
    const double growth = (memEnd.pss - mem13.pss) / mem13.pss * 100;
    const double growthRss = (memEnd.rss - mem13.rss) / mem13.rss * 100;
    const double growthAnon = (memEnd.anon - mem13.anon) / mem13.anon * 100;

    const Summary sMenu = summarize(starts.menu), sWarm = summarize(sw.warm.both);
    const Summary sExpose = summarize(sw.backExpose), sScreen = summarize(sw.backScreen);
    const Summary peerMenuProcess = summarize(peer.menuProcess), peerLessonPage = summarize(peer.lessonPage);

    std::printf("\nTavrin bench: %u cores, %s, Qt %s, %s, %s\n", std::thread::hardware_concurrency(),
                qPrintable(QSysInfo::prettyProductName()), qVersion(), qPrintable(peer.version),
                qEnvironmentVariableIsSet("TAVRIN_BENCH_XVFB")
                    ? "under Xvfb"
                    : qPrintable(QStringLiteral("on DISPLAY ") + qEnvironmentVariable("DISPLAY")));
    std::printf("Times in ms as median (min-max, n) unless said; memory in MiB, the player's whole process tree.\n");
    Table t;
    screenRows(screen, t);
    t.section(QStringLiteral("Start-up (cold process; the intro clicked at its first frame)"));
    t.add(QStringLiteral("start -> main()"), spread(summarize(starts.main)));
    t.add(QStringLiteral("start -> application initialised"), spread(summarize(starts.engine)));
    t.add(QStringLiteral("start -> screens made, loop running"), spread(summarize(starts.loop)));
    t.add(QStringLiteral("start -> intro's first video frame drawn"), spread(summarize(starts.intro)));
    t.add(QStringLiteral("start -> menu's host page ready (hidden)"), spread(summarize(starts.menuReady)));
    t.add(QStringLiteral("start -> menu's Ruffle loaded (hidden)"), spread(summarize(starts.menuWarm)));
    t.add(QStringLiteral("start -> lesson player's Ruffle loaded (hidden)"), spread(summarize(starts.lessonWarm)));
    // The limit moves with the machine: a peer median of 1500 ms allows 1800. Without a peer
    // figure there is nothing to compare with, and the NaN test turns the verdict into "?".
    const double startLimit = 1.2 * peerMenuProcess.median;
    t.add(QStringLiteral("start -> menu movie's first frame"), spread(sMenu),
          QStringLiteral("<= 1.2 x peer cold (%1)").arg(num(startLimit)),
          verdict(sMenu.count && !std::isnan(startLimit), sMenu.median <= startLimit));
    // Taken from the long session, not from the cold starts above, so it is a single value and not
    // a median.
    if (const QStringList* l = session.find(QStringLiteral("start")))
        t.add(QStringLiteral("menu shown once all is loaded -> its first frame"),
              num(pairs(*l, 1).value("shown-menu", NAN), 1));

    t.section(QStringLiteral("Lessons (one player; cold = each lesson's first opening, warm = its second)"));
    // The pairs hold references into sw, so the rounds aren't copied.
    for (const auto& [name, round] : {std::pair<QString, const Round&>{QStringLiteral("cold"), sw.cold},
                                      std::pair<QString, const Round&>{QStringLiteral("warm"), sw.warm}}) {
        // Just the warm round has a target; for the cold one the target and verdict stay empty.
        const bool warm = name == QLatin1String("warm");
        t.add(name + QStringLiteral(": command -> handler returned"), spread90(summarize(round.cmd)));
        t.add(name + QStringLiteral(": command -> lesson movie's first frame"), spread(summarize(round.movie)));
        t.add(name + QStringLiteral(": command -> page loaded"), spread(summarize(round.page)));
        t.add(name + QStringLiteral(": command -> both") + (warm ? QStringLiteral(" (lesson switch)") : QString()),
              spread(summarize(round.both)), warm ? QStringLiteral("median < 100") : QString(),
              warm ? verdict(sWarm.count, sWarm.median < 100) : QString());
    }
    // The peer's load is a cold one, so the warm switch has to beat half of it: with a peer median
    // of 180 ms it must stay under 90.
    const double halfPeer = peerLessonPage.median / 2;
    t.add(QStringLiteral("warm lesson switch against the peer"), num(sWarm.median),
          QStringLiteral("< peer cold / 2 (%1)").arg(num(halfPeer)),
          verdict(sWarm.count && !std::isnan(halfPeer), sWarm.median < halfPeer));
    t.add(QStringLiteral("every later switch (14..%1): both").arg(nSwitches), spread90(summarize(sw.later)));
    t.add(QStringLiteral("switches that timed out"), QString::number(sw.failed));

    t.section(QStringLiteral("Back to the menu (every switch)"));
    t.add(QStringLiteral("\"back\" -> handler returned"), spread90(summarize(sw.backCmd)));
    t.add(QStringLiteral("\"back\" -> menu window exposed"), spread90(sExpose), QStringLiteral("median <= 16"),
          verdict(sExpose.count, sExpose.median <= 16));
    t.add(QStringLiteral("\"back\" -> menu's movie view painted"), spread90(summarize(sw.backPaint)));
    t.add(QStringLiteral("\"back\" -> menu on the screen (pixel read back)"), spread90(sScreen),
          QStringLiteral("median <= 16"), verdict(sScreen.count, sScreen.median <= 16));

    t.section(QStringLiteral("Memory (PSS / RSS / anonymous PSS; peak = highest 250 ms sample since the mark before)"));
    // The first arg() call fills %1 to %5 together; the number of processes then goes to the
    // lowest place left, %6.
    const auto memRow = [&t](const QString& label, const Memory& m) {
        t.add(label, QStringLiteral("%1 / %2 / %3 (peak %4 / %5, %6 processes)")
                         .arg(num(m.pss), num(m.rss), num(m.anon), num(m.peakPss), num(m.peakRss))
                         .arg(m.processes));
    };
    memRow(QStringLiteral("after start (menu shown, settled)"), memStart);
    memRow(QStringLiteral("after 13 lessons (settled)"), mem13);
    memRow(QStringLiteral("after %1 switches (settled)").arg(nSwitches), memEnd);
    // Marks along the way, named "trend-" and the switch number; mid(6) cuts the prefix off, so
    // "trend-100" shows as 100.
    for (const QStringList& l : session.lines)
        if (l.value(0) == QLatin1String("mem") && l.value(1).startsWith(QLatin1String("trend-")))
            t.add(QStringLiteral("  at switch %1").arg(l.value(1).mid(6)),
                  QStringLiteral("%1 / %2 / %3")
                      .arg(num(l.value(2).toDouble() / 1024), num(l.value(3).toDouble() / 1024),
                           num(l.value(7).toDouble() / 1024)));
    const QMap<QString, double> at13 = processesAt(session, QStringLiteral("switch-13"));
    const QMap<QString, double> atEnd = processesAt(session, QStringLiteral("switch-%1").arg(nSwitches));
    QStringList byProcess;
    // Goes by the processes at the end. One that wasn't there at lesson 13 counts from 0 and shows
    // its full size as growth. The plus sign is added by hand, as the number brings its own minus:
    // 120 to 131 gives "+11", 120 to 115 "-5".
    for (auto it = atEnd.begin(); it != atEnd.end(); ++it)
        byProcess << QStringLiteral("%1 %2%3")
                         .arg(it.key())
                         .arg(it.value() - at13.value(it.key()) >= 0 ? "+" : "")
                         .arg(num(it.value() - at13.value(it.key())));
    t.add(QStringLiteral("PSS change by process, lesson 13 -> switch %1").arg(nSwitches),
          byProcess.join(QStringLiteral(", ")));
    // The two labels always differ, since there are at least 26 switches.
    for (const QString& label : {QStringLiteral("switch-13"), QStringLiteral("switch-%1").arg(nSwitches)})
        breakdownRows(session, label, t);
    t.add(QStringLiteral("PSS growth, lesson 13 -> switch %1").arg(nSwitches), num(growth, 1) + QStringLiteral(" %"),
          QStringLiteral("< 5 %"), verdict(!std::isnan(growth), growth < 5));
    t.add(QStringLiteral("RSS growth, lesson 13 -> switch %1").arg(nSwitches), num(growthRss, 1) + QStringLiteral(" %"),
          QStringLiteral("< 5 %"), verdict(!std::isnan(growthRss), growthRss < 5));
    t.add(QStringLiteral("anonymous PSS growth, lesson 13 -> switch %1").arg(nSwitches),
          num(growthAnon, 1) + QStringLiteral(" %"), QStringLiteral("< 5 %"),
          verdict(!std::isnan(growthAnon), growthAnon < 5));

    t.section(QStringLiteral("Peer: headless Chromium, a cold process and profile per load"));
    t.add(QStringLiteral("menu movie: navigation -> first frame"), spread(summarize(peer.menuPage)));
    t.add(QStringLiteral("menu movie: process start -> first frame"), spread(peerMenuProcess));
    t.add(QStringLiteral("lesson movies: navigation -> first frame"), spread(peerLessonPage));
    t.add(QStringLiteral("lesson movies: process start -> first frame"), spread(summarize(peer.lessonProcess)));
    t.add(QStringLiteral("memory 2 s after the first frame, PSS"), spread(summarize(peer.pss)));
    t.add(QStringLiteral("memory 2 s after the first frame, RSS"), spread(summarize(peer.rss)));
    t.add(QStringLiteral("memory 2 s after the first frame, anonymous PSS"), spread(summarize(peer.anon)));
    QStringList peerTypes;
    for (auto it = peer.byType.begin(); it != peer.byType.end(); ++it)
        peerTypes
            << QStringLiteral("%1 %2 / %3").arg(it.key(), num(it.value().pssKb / 1024.0), num(it.value().rssKb / 1024.0));
    t.add(QStringLiteral("  by process type, menu movie (PSS / RSS)"), peerTypes.join(QStringLiteral(", ")));
    const double peerPss = summarize(peer.pss).median;
    // The verdict tests the fixed limit of 400 MiB; the peer's median stands beside it for
    // comparison and doesn't decide.
    t.add(QStringLiteral("player after 13 lessons against the peer (PSS)"),
          QStringLiteral("%1 vs %2").arg(num(mem13.pss), num(peerPss)), QStringLiteral("<= 400"),
          verdict(!std::isnan(mem13.pss), mem13.pss <= 400));

    // Rows from a profile run that broke off would be medians of fewer switches than the title
    // says, so they are left out.
    if (profile.ok)
        profileRows(profile, t);
    const int isolateCount = cli.value(isolate).toInt();
    // Written as a negation on purpose: every comparison with NaN is false, so a growth that
    // couldn't be measured starts the isolation as well, as does one of 5 % or more. Without a
    // count from the command line each kind is repeated 100 times. These players run before the
    // table is printed.
    if (isolateCount > 0 || !(growth < 5))
        isolationRows(isolateCount > 0 ? isolateCount : 100, t);
    t.print();
    std::printf("\nLogs: %s\n", qPrintable(g_logs));
    return session.ok && sMenu.count ? 0 : 1;
}

}  // namespace tavrin::bench

// The real player on broken copies of the demo course, in a real X server,
// with and without a window manager: each report comes over the player's
// screens (the X stacking order and the pixels say so), one at a time, names
// the file it concerns, and the program ends with the right exit code. Also
// the start-up's own ends: no display, and a signal while it runs.
#include "tools/democourse/layout.h"
#include "tools/democourse/palette.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <optional>

using namespace tavrin::democourse;

namespace {

QString g_course;

bool near(QRgb pixel, Rgb c, int tolerance = 14)
{
    return qAbs(qRed(pixel) - c.r) <= tolerance && qAbs(qGreen(pixel) - c.g) <= tolerance
           && qAbs(qBlue(pixel) - c.b) <= tolerance;
}

bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The player's mapped top-level windows as the X server stacks them.
struct Window {
    xcb_window_t id;
    QRect rect;  // on the root window
    bool dialog;
    int stack;  // 0 at the bottom
};

class X {
public:
    X() : c_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        pid_ = atom("_NET_WM_PID");
        type_ = atom("_NET_WM_WINDOW_TYPE");
        dialog_ = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    }
    ~X() { xcb_disconnect(c_); }

    QList<Window> windowsOf(qint64 pid)
    {
        QList<Window> found;
        const QList<xcb_window_t> top = children(root_);
        for (int i = 0; i < top.size(); ++i) {
            // Under a window manager the client sits inside its frame.
            QList<xcb_window_t> candidates{top[i]};
            for (xcb_window_t child : children(top[i]))
                candidates << child << children(child);
            for (xcb_window_t w : candidates) {
                if (cardinal(w, pid_) != pid || !viewable(w))
                    continue;
                const QRect r = rectOf(w);
                if (r.width() <= 1)
                    continue;
                found.push_back({w, r, hasAtom(w, type_, dialog_), i});
                break;
            }
        }
        return found;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, strlen(name), name), nullptr), &free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    QList<xcb_window_t> children(xcb_window_t w)
    {
        QList<xcb_window_t> list;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> r(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr),
                                                                   &free);
        if (!r)
            return list;
        const xcb_window_t* kids = xcb_query_tree_children(r.get());
        for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i)
            list << kids[i];
        return list;
    }
    qint64 cardinal(xcb_window_t w, xcb_atom_t property)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr), &free);
        if (!r || xcb_get_property_value_length(r.get()) < 4)
            return -1;
        return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    }
    bool hasAtom(xcb_window_t w, xcb_atom_t property, xcb_atom_t value)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, XCB_ATOM_ATOM, 0, 16), nullptr), &free);
        if (!r)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
            if (atoms[i] == value)
                return true;
        return false;
    }
    bool viewable(xcb_window_t w)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> r(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr), &free);
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    QRect rectOf(xcb_window_t w)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
            xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr), &free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> t(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr), &free);
        if (!g || !t)
            return {};
        return QRect(t->dst_x, t->dst_y, g->width, g->height);
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t pid_, type_, dialog_;
};

QString layCourse(const QString& name)
{
    const QString dir = QDir::current().absoluteFilePath("broken/" + name);
    QDir(dir).removeRecursively();
    QDir().mkpath(QFileInfo(dir).path());
    if (QProcess::execute("cp", {"-a", g_course, dir}) != 0)
        return {};
    return dir;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

void removeAll(const QString& path)
{
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void xdotool(const QStringList& args)
{
    QProcess::execute("xdotool", args);
}

// How the user closes a report: its keys, or a click on its button.
enum class Dismiss { Return, Escape, Click };

struct Case {
    std::function<void(const QString& dir)> breakIt;
    bool openLesson;      // the fault shows only once lesson 1 is opened
    QStringList reports;  // their texts, in the order they come
    QString file;         // under the course, what the first report names
    int exitCode;         // after the reports have been dismissed
};

}  // namespace

Q_DECLARE_METATYPE(Case)

class TestBroken : public QObject {
    Q_OBJECT

    std::unique_ptr<QProcess> windowManager;

    void startWindowManager()
    {
        windowManager = std::make_unique<QProcess>();
        windowManager->start("openbox", {"--sm-disable"});
        QVERIFY(windowManager->waitForStarted());
        // The manager is up once it says so on the root window.
        QVERIFY(waitUntil([] {
            return QProcess::execute("sh", {"-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window"}) == 0;
        }));
    }

    void stopWindowManager()
    {
        if (!windowManager)
            return;
        windowManager->terminate();
        windowManager->waitForFinished(5000);
        windowManager.reset();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QDir(g_course).filePath("image/flash/zym.swf")), qPrintable(g_course));
        QCOMPARE(QProcess::execute("xdotool", {"version"}), 0);
    }

    void cleanup() { stopWindowManager(); }

    void reportsComeOnTop_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::addColumn<Case>("c");
        QTest::addColumn<int>("turn");
        const QString video = "image/flash/ptdh.wmv";
        const QString menu = "image/flash/zym.swf";
        const QString lesson = "image/flash/01.swf";
        const QString notOpen = "No MCI device open";
        const auto garbage = [](const QString& file) {
            return [file](const QString& dir) { writeFile(dir + "/" + file, QByteArray(4096, '\x5a')); };
        };
        const auto remove = [](const QString& file) { return [file](const QString& dir) { removeAll(dir + "/" + file); }; };
        const QList<std::pair<const char*, Case>> cases = {
            {"no course", {remove("image"), false, {"Resource not found.", notOpen, "The movie was not found."}, video, 0}},
            {"no video", {remove(video), false, {"Resource not found.", notOpen}, video, 0}},
            {"empty video",
             {[video](const QString& dir) { writeFile(dir + "/" + video, {}); }, false, {"", notOpen}, video, 0}},
            {"missing menu movie", {remove(menu), false, {"The movie was not found."}, menu, 0}},
            {"garbage menu movie", {garbage(menu), false, {"The file is not a Flash movie."}, menu, 0}},
            {"missing lesson movie", {remove(lesson), true, {"The movie was not found."}, lesson, 0}},
            {"no Ruffle files", {remove("ruffle"), false, {"Ruffle's folder is missing"}, "ruffle", 1}},
            {"broken Ruffle file", {garbage("ruffle/ruffle.js"), false, {"ruffle.js did not run"}, "ruffle/ruffle.js", 1}},
        };
        // Each way of closing a report, taken in turn, meets every kind of
        // screen under it, with and without a window manager.
        int turn = 0;
        for (bool managed : {false, true})
            for (const auto& [name, c] : cases)
                QTest::addRow("%s%s", name, managed ? ", window manager" : "") << managed << c << turn++;
    }

    void reportsComeOnTop()
    {
        QFETCH(bool, managed);
        QFETCH(Case, c);
        QFETCH(int, turn);
        if (managed)
            startWindowManager();
        const QString dir = layCourse(QTest::currentDataTag());
        QVERIFY(!dir.isEmpty());
        c.breakIt(dir);

        QProcess player;
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.start(dir + "/tavrin", {});
        QVERIFY(player.waitForStarted());
        X x;
        const auto dialogs = [&] {
            QList<Window> list;
            for (const Window& w : x.windowsOf(player.processId()))
                if (w.dialog)
                    list << w;
            return list;
        };
        if (c.openLesson) {
            const auto screenShows = [](Rgb colour) {
                const QImage img = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                return near(img.pixel(kBackgroundSample.x, kBackgroundSample.y), colour);
            };
            QVERIFY(waitUntil([&] { return !x.windowsOf(player.processId()).isEmpty(); }));
            QTest::qWait(500);
            xdotool({"mousemove", "512", "364", "click", "1"});
            QVERIFY(waitUntil([&] { return screenShows(menuColor()); }));
            QVERIFY(dialogs().isEmpty());
            const Box b = menuButtonRect(0);
            xdotool({"mousemove", QString::number(b.centerX()), QString::number(b.centerY()), "click", "1"});
        }

        QByteArray output;
        for (int i = 0; i < c.reports.size(); ++i) {
            QVERIFY2(waitUntil([&] { return !dialogs().isEmpty(); }), qPrintable(QString("report %1").arg(i + 1)));
            // A report of the start-up comes before the first screen; it must
            // end up over the screen once that shows.
            if (c.exitCode == 0)
                QVERIFY(waitUntil([&] { return x.windowsOf(player.processId()).size() > 1; }));
            QTest::qWait(1000);
            const QList<Window> all = x.windowsOf(player.processId());
            const QList<Window> shown = dialogs();
            QCOMPARE(shown.size(), 1);
            const Window report = shown.first();
            for (const Window& w : all)
                QVERIFY2(w.stack <= report.stack, "a screen lies over the report");
            // What is on the screen there is the report, not a screen over it.
            const QImage img = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const QRgb face = img.pixel(report.rect.left() + 4, report.rect.bottom() - 4);
            QVERIFY2(near(face, {239, 239, 239}, 8), qPrintable(QString::number(face, 16)));

            output += player.readAll();
            if (!c.reports[i].isEmpty())
                QVERIFY2(output.contains(c.reports[i].toUtf8()), output.constData());
            if (i == 0) {
                const QString named = QString(" (%1/%2)").arg(dir, c.file);
                QVERIFY2(output.contains(named.toUtf8()), output.constData());
            }
            // No focusing by hand: the keys go where the player put the focus.
            switch (Dismiss((turn + i) % 3)) {
            case Dismiss::Return: xdotool({"key", "Return"}); break;
            case Dismiss::Escape: xdotool({"key", "Escape"}); break;
            case Dismiss::Click:
                // The box's one button, at its lower right corner.
                xdotool({"mousemove", QString::number(report.rect.right() - 50), QString::number(report.rect.bottom() - 24),
                         "click", "1"});
                break;
            }
            QVERIFY(waitUntil([&] {
                const QList<Window> now = dialogs();
                return now.isEmpty() || now.first().id != report.id || player.state() == QProcess::NotRunning;
            }));
        }
        if (c.exitCode == 0) {
            QCOMPARE(player.state(), QProcess::Running);
            ::kill(player.processId(), SIGTERM);
        }
        QVERIFY(player.waitForFinished(15000));
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), c.exitCode);
    }

    // Without a display: one line saying so and how to run it, exit code 1,
    // no abort.
    // The command it suggests must run as pasted: also from a folder whose
    // name is in the locale's code page and holds a space and a quote.
    void noDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("folder");  // the program's folder's name, in bytes; empty: the course's
        QTest::newRow("unset") << QString() << QByteArray() << QByteArray();
        QTest::newRow("no server") << ":4711" << QByteArray() << QByteArray();
        QTest::newRow("unset, GBK folder name")
            << QString() << QByteArray("zh_CN.GBK") << QByteArray("k \xd6\xd0\xce\xc4\xd5\x5c's");
    }

    void noDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, folder);
        QString program = QDir(g_course).filePath("tavrin");
        if (!folder.isEmpty()) {
            // Qt 6 would spell the name in UTF-8: the folder is made by its
            // bytes and started through a link (the program finds its own
            // name from the system, so the link's name is not seen).
            const QString parent = QDir::current().absoluteFilePath("broken/no display");
            QCOMPARE(QProcess::execute("rm", {"-rf", parent}), 0);
            QVERIFY(QDir().mkpath(parent));
            const QByteArray dir = QFile::encodeName(parent) + '/' + folder;
            QCOMPARE(::mkdir(dir.constData(), 0700), 0);
            QFile exe(program);
            QVERIFY(exe.open(QIODevice::ReadOnly));
            const QByteArray bytes = exe.readAll();
            const int fd = ::open((dir + "/tavrin").constData(), O_CREAT | O_WRONLY | O_TRUNC, 0700);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
            ::close(fd);
            program = parent + "/link";
            QCOMPARE(::symlink((dir + "/tavrin").constData(), QFile::encodeName(program).constData()), 0);
        }
        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        if (!locale.isEmpty()) {
            env.insert("LANG", locale);
            env.insert("LC_ALL", locale);
        }
        player.setProcessEnvironment(env);
        player.start(program, {});
        QVERIFY(player.waitForFinished(15000));
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), 1);
        const QByteArrayList lines = player.readAllStandardError().split('\n');
        QCOMPARE(lines.size(), 2);  // one line, ended
        const QByteArray& line = lines[0];
        QVERIFY2(line.contains("no X display"), line.constData());
        const QByteArray run = "xvfb-run -a -s '-screen 0 1280x1024x24' ";
        const auto at = line.indexOf(run);
        QVERIFY2(at >= 0, line.constData());
        // The shell reads the program's name back as the real file.
        QCOMPARE(std::system(("test -x " + line.mid(at + run.size())).constData()), 0);
    }

    // A signal while the start-up runs ends the program in order (exit 0);
    // a SIGHUP the parent ignores, as nohup does, stays ignored.
    void signalsInTheStartUp_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalsInTheStartUp()
    {
        QFETCH(int, signal);
        QProcess player;
        player.start(QDir(g_course).filePath("tavrin"), {});
        QVERIFY(player.waitForStarted());
        // As soon as main() has taken the signal over, well before the first screen.
        QVERIFY(waitUntil([&] { return signalMask(player.processId(), "SigCgt") & (1ull << (signal - 1)); }, 10000));
        ::kill(player.processId(), signal);
        QVERIFY(player.waitForFinished(15000));
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), 0);
    }

    void ignoredHangUpStaysIgnored()
    {
        QProcess player;
        player.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        player.start(QDir(g_course).filePath("tavrin"), {});
        QVERIFY(player.waitForStarted());
        QVERIFY(waitUntil([&] { return signalMask(player.processId(), "SigCgt") & (1ull << (SIGTERM - 1)); }, 10000));
        QVERIFY(signalMask(player.processId(), "SigIgn") & (1ull << (SIGHUP - 1)));
        QVERIFY(!(signalMask(player.processId(), "SigCgt") & (1ull << (SIGHUP - 1))));
        ::kill(player.processId(), SIGTERM);
        QVERIFY(player.waitForFinished(15000));
        QCOMPARE(player.exitCode(), 0);
    }

private:
    static quint64 signalMask(qint64 pid, const char* field)
    {
        QFile status(QString("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(QByteArray(field) + ':'))
                return line.mid(qstrlen(field) + 1).trimmed().toULongLong(nullptr, 16);
        return 0;
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: test_broken COURSE_DIR");
    g_course = QString::fromLocal8Bit(argv[argc - 1]);
    TestBroken t;
    // QtTest must not take the course folder for a test name.
    return QTest::qExec(&t, argc - 1, argv);
}

#include "test_broken.moc"

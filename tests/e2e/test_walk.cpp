// The real player on the demo course, in a real X server, walked as a user
// would: clicks through xdotool, and each step checked by what the screen
// shows (the demo course colours every movie and page apart).
#include "courseplayer.h"
#include "tools/democourse/layout.h"
#include "tools/democourse/palette.h"

#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace tavrin::democourse;

namespace {

QString g_course;
// The folder the player runs from: the course, or a copy of it under a
// name given in TAVRIN_WALK_FOLDER (its bytes in hex), which need not be
// UTF-8 and so is kept as bytes.
QByteArray g_folder;
QByteArray g_renamed;

// A copy of the laid course in a folder of that name, made of hard links:
// it takes no room, and has no symbolic link for the scheme to refuse.
QByteArray layRenamed(const QString& course, const QByteArray& name)
{
    namespace fs = std::filesystem;
    const fs::path from = QFile::encodeName(course).toStdString();
    const fs::path parent = from.string() + "-" + name.toHex().toStdString();
    const fs::path to = parent / name.toStdString();
    fs::remove_all(parent);
    fs::create_directories(to);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directory(target);
        else
            fs::create_hard_link(entry.path(), target);
    }
    return QByteArray::fromStdString(to.string());
}

QImage shot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool near(QRgb pixel, Rgb c, int tolerance = 14)
{
    return qAbs(qRed(pixel) - c.r) <= tolerance && qAbs(qGreen(pixel) - c.g) <= tolerance
           && qAbs(qBlue(pixel) - c.b) <= tolerance;
}

// Polls the screen until cond holds; keeps the last screenshot on failure.
bool waitFor(const std::function<bool(const QImage&)>& cond, const QString& what, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    QImage img;
    do {
        img = shot();
        if (cond(img))
            return true;
        QTest::qWait(40);
    } while (t.elapsed() < timeoutMs);
    const QString file = QDir::current().absoluteFilePath(
        g_renamed.isEmpty() ? QStringLiteral("walk-failure.png")
                            : QStringLiteral("walk-failure-%1.png").arg(QString::fromLatin1(g_renamed.toHex())));
    img.save(file);
    qWarning("timed out waiting for %s; screenshot in %s", qPrintable(what), qPrintable(file));
    return false;
}

void click(int x, int y)
{
    QProcess::execute("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"});
}

void click(const Box& b)
{
    click(b.centerX(), b.centerY());
}

// A point of the page area free of the page's heading.
constexpr Point kPageSample{kPageArea.x + 20, kPageArea.y + kPageArea.h - 20};

bool showsMenu(const QImage& img)
{
    return near(img.pixel(kBackgroundSample.x, kBackgroundSample.y), menuColor());
}

bool showsLesson(const QImage& img, int lesson, int page)
{
    return near(img.pixel(kBackgroundSample.x, kBackgroundSample.y), lessonColor(lesson))
           && near(img.pixel(kPageSample.x, kPageSample.y), pageColor(lesson, page));
}

// The intro: the video's picture in the panel, black around it.
bool showsIntro(const QImage& img)
{
    const QRgb centre = img.pixel(112 + 400, 64 + 300);
    return qGray(centre) > 30 && img.pixel(50, 50) == qRgb(0, 0, 0);
}


}  // namespace

class TestWalk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QDir(g_course).filePath("image/flash/zym.swf")), qPrintable(g_course));
        QCOMPARE(QProcess::execute("xdotool", {"version"}), 0);
        g_folder = QFile::encodeName(g_course);
        if (!g_renamed.isEmpty())
            g_folder = layRenamed(g_course, g_renamed);
    }

    // Intro, menu, a lesson and one of its pages, from a folder of another
    // name, under the locale the test is run in.
    void road()
    {
        if (g_renamed.isEmpty())
            QSKIP("the whole-course walk covers this road");
        e2e::Player player(g_folder);
        QVERIFY(waitFor(showsIntro, "the intro video"));
        click(112 + 400, 64 + 300);
        QVERIFY(waitFor(showsMenu, "the menu"));
        click(menuButtonRect(2));
        QVERIFY(waitFor([](const QImage& i) { return showsLesson(i, 3, 1); }, "lesson 3, page 1"));
        click(*lessonButtonRect(3, "3-4"));
        QVERIFY(waitFor([](const QImage& i) { return showsLesson(i, 3, 4); }, "lesson 3, page 4"));
        click(*lessonButtonRect(3, "exit"));
        QVERIFY(player.endsWith(0));
    }

    void wholeCourse()
    {
        e2e::Player player(g_folder);
        QVERIFY(waitFor(showsIntro, "the intro video"));
        shot().save("walk-intro.png");
        click(112 + 400, 64 + 300);
        QVERIFY(waitFor(showsMenu, "the menu"));
        shot().save("walk-menu.png");

        for (int lesson = 1; lesson <= kLessonCount; ++lesson) {
            click(menuButtonRect(lesson - 1));
            QVERIFY(waitFor([lesson](const QImage& i) { return showsLesson(i, lesson, 1); },
                            QStringLiteral("lesson %1, page 1").arg(lesson)));
            const int page = pageCount(lesson);
            click(*lessonButtonRect(lesson, std::to_string(lesson) + "-" + std::to_string(page)));
            QVERIFY(waitFor([lesson, page](const QImage& i) { return showsLesson(i, lesson, page); },
                            QStringLiteral("lesson %1, page %2").arg(lesson).arg(page)));
            if (lesson == 3)
                shot().save("walk-lesson3.png");
            click(*lessonButtonRect(lesson, "back"));
            QVERIFY(waitFor(showsMenu, QStringLiteral("the menu after lesson %1").arg(lesson)));
        }

        // Back into a lesson left on its last page: it opens on page 1 again.
        click(menuButtonRect(8));
        QVERIFY(waitFor([](const QImage& i) { return showsLesson(i, 9, 1); }, "lesson 9 again"));
        click(*lessonButtonRect(9, "exit"));
        QVERIFY(player.endsWith(0));
    }

    void introEndsByItselfAndMenuExits()
    {
        e2e::Player player(g_folder);
        QVERIFY(waitFor(showsIntro, "the intro video"));
        // No click: the intro's timer hands over.
        QVERIFY(waitFor(showsMenu, "the menu after the intro's timer", 30000));
        click(menuButtonRect(kLessonCount));  // Exit
        QVERIFY(player.endsWith(0));
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: test_walk COURSE_DIR");
    g_course = QString::fromLocal8Bit(argv[argc - 1]);
    g_renamed = QByteArray::fromHex(qgetenv("TAVRIN_WALK_FOLDER"));
    TestWalk t;
    // QtTest must not take the course folder for a test name.
    return QTest::qExec(&t, argc - 1, argv);
}

#include "test_walk.moc"

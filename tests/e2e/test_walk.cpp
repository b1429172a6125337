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

#include <functional>

using namespace tavrin::democourse;

namespace {

QImage shot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool near(QRgb pixel, Rgb c, int tolerance = 14)
{
    return qAbs(qRed(pixel) - c.r) <= tolerance && qAbs(qGreen(pixel) - c.g) <= tolerance
           && qAbs(qBlue(pixel) - c.b) <= tolerance;
}

QString describe(QRgb p)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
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
    const QString file = QDir::current().absoluteFilePath("walk-failure.png");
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
    void initTestCase() { e2e::checkSetUp(); }

    void wholeCourse()
    {
        e2e::Player player;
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
        e2e::Player player;
        QVERIFY(waitFor(showsIntro, "the intro video"));
        // No click: the intro's timer hands over.
        QVERIFY(waitFor(showsMenu, "the menu after the intro's timer", 30000));
        click(menuButtonRect(kLessonCount));  // Exit
        QVERIFY(player.endsWith(0));
    }
};

int main(int argc, char** argv)
{
    return e2e::runWithCourse<TestWalk>(argc, argv, "test_walk COURSE_DIR");
}

#include "test_walk.moc"

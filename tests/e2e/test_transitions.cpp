// What the display shows between a click and the screen it asks for: the
// old picture, then the new content, and nothing in between (no blank view,
// no frame of the lesson shown before). The real player on the demo course
// under Xvfb, clicked through the X server, its screen read back at a few
// points as fast as the server answers.
#include "courseplayer.h"
#include "tools/democourse/layout.h"
#include "tools/democourse/palette.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace tavrin::democourse;

namespace {

// Two points on the movie around the page, two on the page area; on the
// menu all four show its background.
constexpr Point kSamples[] = {{60, 720}, {640, 20}, {189, 737}, {512, 400}};
constexpr int kCount = 4;

struct Look {
    std::optional<Rgb> at[kCount];  // nullopt: anything but white
    QString name;
};

Look screenOf(Rgb movie, Rgb page, QString name)
{
    return {{movie, movie, page, page}, std::move(name)};
}

Look menu()
{
    return screenOf(menuColor(), menuColor(), QStringLiteral("the menu"));
}

Look lesson(int n, int page)
{
    return screenOf(lessonColor(n), pageColor(n, page), QStringLiteral("lesson %1 page %2").arg(n).arg(page));
}

Look intro()
{
    return {{}, QStringLiteral("the intro")};
}

bool near(QRgb p, Rgb c)
{
    return qAbs(qRed(p) - c.r) <= 14 && qAbs(qGreen(p) - c.g) <= 14 && qAbs(qBlue(p) - c.b) <= 14;
}

QRgb pixel(Point at)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x, at.y, 1, 1).toImage().pixel(0, 0);
}

bool shows(const Look& l, int i, QRgb p)
{
    return l.at[i] ? near(p, *l.at[i]) : !near(p, {255, 255, 255});
}

QString describe(const QRgb (&frame)[kCount])
{
    QStringList parts;
    for (QRgb p : frame)
        parts << QStringLiteral("(%1,%2,%3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
    return parts.join(' ');
}

// Reads the screen until it shows to; every read that shows, at some point,
// neither from nor to (a blank view, the lesson shown before) is noted.
// Empty when the screen went straight there.
QStringList watch(const Look& from, const Look& to, int timeoutMs = 10000)
{
    QStringList odd;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QRgb frame[kCount];
        bool all = true, neither = false;
        for (int i = 0; i < kCount; ++i) {
            frame[i] = pixel(kSamples[i]);
            all = all && shows(to, i, frame[i]);
            neither = neither || (!shows(to, i, frame[i]) && !shows(from, i, frame[i]));
        }
        if (all)
            return odd;
        if (neither && odd.size() < 5)
            odd << QStringLiteral("%1 ms: %2").arg(t.elapsed()).arg(describe(frame));
    }
    odd << QStringLiteral("%1 never came").arg(to.name);
    return odd;
}

// Real clicks through the X server, one after the other in one go.
void click(std::initializer_list<Point> points)
{
    QStringList args;
    for (const Point& p : points)
        args << "mousemove" << QString::number(p.x) << QString::number(p.y) << "click"
             << "1";
    QProcess::execute("xdotool", args);
}

Point centre(const Box& b)
{
    return {b.centerX(), b.centerY()};
}

Point menuButton(int lesson)
{
    return centre(menuButtonRect(lesson - 1));
}

Point lessonButton(int lesson, const std::string& command)
{
    return centre(*lessonButtonRect(lesson, command));
}

std::string pageCode(int lesson, int page)
{
    return std::to_string(lesson) + "-" + std::to_string(page);
}

// The player's windows the X server shows.
QStringList shownWindows()
{
    QProcess p;
    p.start("xdotool", {"search", "--onlyvisible", "--classname", "tavrin"});
    p.waitForFinished(5000);
    return QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}


// The intro's video in its panel: the menu comes after it.
bool waitForIntro()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        if (qGray(pixel({512, 364})) > 30 && pixel({50, 50}) == qRgb(0, 0, 0))
            return true;
        QTest::qWait(20);
    }
    return false;
}

}  // namespace

class TestTransitions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { e2e::checkSetUp(); }

    // The menu's first show: from the intro's picture straight to the menu
    // movie, no blank view on the way; then lessons opened one after the
    // other, each from the menu to its movie and first page with no frame of
    // the lesson shown before and no blank one, and back to the menu the
    // same way.
    void screensGoStraightToTheirNewContent()
    {
        e2e::Player player;
        QVERIFY(waitForIntro());
        // As the intro's timer would: everything has loaded by then.
        QTest::qWait(2000);
        click({{512, 364}});
        QStringList odd = watch(intro(), menu());
        QVERIFY2(odd.isEmpty(), qPrintable("intro to menu: " + odd.join("; ")));

        // Lesson 13 after 10 left on another page, 13 again (the lesson just
        // closed), then 1.
        struct Step {
            int lesson;
            int leaveOnPage;
        };
        for (const Step s : {Step{10, 2}, Step{13, 1}, Step{13, 2}, Step{1, 1}}) {
            QTest::qWait(200);
            click({menuButton(s.lesson)});
            odd = watch(menu(), lesson(s.lesson, 1));
            QVERIFY2(odd.isEmpty(), qPrintable(QStringLiteral("menu to lesson %1: ").arg(s.lesson) + odd.join("; ")));
            if (s.leaveOnPage != 1) {
                click({lessonButton(s.lesson, pageCode(s.lesson, s.leaveOnPage))});
                odd = watch(lesson(s.lesson, 1), lesson(s.lesson, s.leaveOnPage));
                QVERIFY2(odd.isEmpty(), qPrintable("section code: " + odd.join("; ")));
            }
            QTest::qWait(200);
            click({lessonButton(s.lesson, "back")});
            odd = watch(lesson(s.lesson, s.leaveOnPage), menu());
            QVERIFY2(odd.isEmpty(), qPrintable("back: " + odd.join("; ")));
        }
    }

    // A click is acted on whether it comes as soon as the new movie is on
    // the screen or even before, while the screen still shows the menu.
    void clicksOnANewLessonAreActedOn_data()
    {
        QTest::addColumn<bool>("beforeItShows");
        QTest::newRow("as soon as it shows") << false;
        QTest::newRow("before it shows") << true;
    }
    void clicksOnANewLessonAreActedOn()
    {
        QFETCH(bool, beforeItShows);
        e2e::Player player;
        QVERIFY(waitForIntro());
        QTest::qWait(2000);
        click({{512, 364}});
        const QStringList odd = watch(intro(), menu());
        QVERIFY2(odd.isEmpty(), qPrintable("intro to menu: " + odd.join("; ")));
        // A lesson opened before, so that the lesson screen shows again.
        for (const int n : {3, 9}) {
            QTest::qWait(200);
            const Point page2 = lessonButton(n, pageCode(n, 2));
            if (beforeItShows) {
                // Once the lesson screen is up, and while the display most
                // likely still shows the menu's picture over it: the page
                // button lies on the menu's background there.
                const QStringList menuWindows = shownWindows();
                click({menuButton(n)});
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < 5000) {
                    const QStringList now = shownWindows();
                    if (std::any_of(now.begin(), now.end(), [&](const QString& w) { return !menuWindows.contains(w); }))
                        break;
                }
                click({page2});
                const QStringList odd = watch(menu(), lesson(n, 2));
                QVERIFY2(odd.filter("never came").isEmpty(), qPrintable(odd.join("; ")));
            } else {
                click({menuButton(n)});
                QStringList odd = watch(menu(), lesson(n, 1));
                QVERIFY2(odd.isEmpty(), qPrintable("menu to lesson: " + odd.join("; ")));
                click({page2});
                odd = watch(lesson(n, 1), lesson(n, 2));
                QVERIFY2(odd.isEmpty(), qPrintable("section code: " + odd.join("; ")));
            }
            QTest::qWait(200);
            click({lessonButton(n, "back")});
            QVERIFY(watch(lesson(n, 2), menu()).filter("never came").isEmpty());
        }
    }
};

int main(int argc, char** argv)
{
    return e2e::runWithCourse<TestTransitions>(argc, argv, "test_transitions COURSE_DIR");
}

#include "test_transitions.moc"

// tavrin-demo-walk COURSE_DIR SHOTS_DIR: starts the player of COURSE_DIR on
// the X display it is given and walks the demo course as a user would, with
// real input (xdotool): the intro, the menu, lesson 1, its second page, back
// to the menu, exit. Each step waits for its screen by the course's colours
// and leaves a screenshot in SHOTS_DIR. Exit code 0 when the whole walk went
// through and the player ended with 0.
#include "tools/democourse/layout.h"
#include "tools/democourse/palette.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <functional>

using namespace tavrin::democourse;

namespace {

QImage shot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool near(QRgb pixel, Rgb c)
{
    return qAbs(qRed(pixel) - c.r) <= 14 && qAbs(qGreen(pixel) - c.g) <= 14 && qAbs(qBlue(pixel) - c.b) <= 14;
}

// The intro screen's video panel (its stored layout).
constexpr Box kIntroPanel{112, 64, 800, 600};
constexpr Point kPageSample{kPageArea.x + 20, kPageArea.y + kPageArea.h - 20};

bool showsIntro(const QImage& img)
{
    return qGray(img.pixel(kIntroPanel.centerX(), kIntroPanel.centerY())) > 30 && img.pixel(50, 50) == qRgb(0, 0, 0);
}

bool showsMenu(const QImage& img)
{
    return near(img.pixel(kBackgroundSample.x, kBackgroundSample.y), menuColor());
}

bool showsLesson(const QImage& img, int lesson, int page)
{
    return near(img.pixel(kBackgroundSample.x, kBackgroundSample.y), lessonColor(lesson))
           && near(img.pixel(kPageSample.x, kPageSample.y), pageColor(lesson, page));
}

void click(const Box& b)
{
    QProcess::execute("xdotool", {"mousemove", QString::number(b.centerX()), QString::number(b.centerY()), "click", "1"});
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavrin-demo-walk COURSE_DIR SHOTS_DIR\n");
        return 2;
    }
    const QString course = QString::fromLocal8Bit(argv[1]);
    QDir shots(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2])));
    shots.mkpath(".");
    for (const QString& old : shots.entryList({"*.png"}, QDir::Files))
        shots.remove(old);

    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(QDir(course).filePath("tavrin"), {});
    if (!player.waitForStarted()) {
        std::fprintf(stderr, "demo: the player in %s did not start\n", qPrintable(course));
        return 1;
    }

    int step = 0;
    // Waits for what the step should show, then keeps its picture.
    const auto reach = [&](const char* name, const std::function<bool(const QImage&)>& shows) {
        ++step;
        QElapsedTimer t;
        t.start();
        QImage img;
        bool ok = false;
        while (!(ok = shows(img = shot())) && t.elapsed() < 30000 && player.state() == QProcess::Running)
            QThread::msleep(50);
        const QString file = shots.filePath(QString("%1-%2.png").arg(step).arg(name));
        img.save(file);
        std::printf("demo: %d %s%s\n", step, name, ok ? "" : " - not reached");
        std::fflush(stdout);
        return ok;
    };

    const Box back = *lessonButtonRect(1, "back");
    const Box page2 = *lessonButtonRect(1, "1-2");
    bool ok = reach("intro", showsIntro);
    if (ok) {
        click(kIntroPanel);
        ok = reach("menu", showsMenu);
    }
    if (ok) {
        click(menuButtonRect(0));
        ok = reach("lesson", [](const QImage& i) { return showsLesson(i, 1, 1); });
    }
    if (ok) {
        click(page2);
        ok = reach("page", [](const QImage& i) { return showsLesson(i, 1, 2); });
    }
    if (ok) {
        click(back);
        ok = reach("back", showsMenu);
    }
    if (ok) {
        click(menuButtonRect(kLessonCount));  // Exit
        ok = player.waitForFinished(15000) && player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
        reach("exit", [](const QImage&) { return true; });
    }
    if (player.state() != QProcess::NotRunning) {
        player.kill();
        player.waitForFinished(5000);
    }
    std::printf("demo: %s; the screenshots are in %s\n", ok ? "walked the whole course" : "the walk stopped",
                qPrintable(shots.absolutePath()));
    return ok ? 0 : 1;
}

/*
 * Drives a separately started player as a user would and times each change on the X screen.
 * runScreen() clicks, then Screen::await() reads five pixels over and over until they all show the
 * colours of the target state, its Look. Those colours come from the demo course's palette and
 * most click positions from its layout, so the player must show that course at the screen's top
 * left corner. Each step's from state must be what the step before ended on, or leftover content
 * is counted as an intermediate frame.
 */
#include "bench/screen.h"

#include "bench/clock.h"
#include "tools/democourse/layout.h"
#include "tools/democourse/palette.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tavrin::bench {

namespace {

using democourse::Rgb;

// Points clear of every button and label: two on the movie around the page,
// three on the page area (on the menu they show the menu's background).
constexpr democourse::Point kMovieSamples[] = {{60, 720}, {640, 20}};
constexpr democourse::Point kPageSamples[] = {{189, 737}, {512, 400}, {900, 700}};
// Two movie points followed by three page points; frame() and screenOf() rely on that order.
constexpr int kSamples = 5;

struct Frame {
    Rgb at[kSamples];
};

// What each point shows in one state of the screen; nullopt: anything but
// blank (the intro's video).
struct Look {
    std::optional<Rgb> at[kSamples];
};

// The tolerance is per channel: 241 against 255 is off by 14 and passes, 240 fails.
bool near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 14 && std::abs(a.g - b.g) <= 14 && std::abs(a.b - b.b) <= 14;
}

bool blank(Rgb c)
{
    return near(c, {255, 255, 255}) || near(c, {0, 0, 0});
}

Look screenOf(Rgb movie, Rgb page)
{
    Look l;
    for (int i = 0; i < 2; ++i)
        l.at[i] = movie;
    for (int i = 2; i < kSamples; ++i)
        l.at[i] = page;
    return l;
}

Look menuLook()
{
    return screenOf(democourse::menuColor(), democourse::menuColor());
}

Look lessonLook(int lesson, int page)
{
    return screenOf(democourse::lessonColor(lesson), democourse::pageColor(lesson, page));
}

bool matches(const Frame& f, const Look& l, int i)
{
    // An unset colour accepts anything but white. Black passes, since runScreen() expects black
    // around the intro's video.
    return l.at[i] ? near(f.at[i], *l.at[i]) : !near(f.at[i], {255, 255, 255});
}

bool matches(const Frame& f, const Look& l)
{
    for (int i = 0; i < kSamples; ++i)
        if (!matches(f, l, i))
            return false;
    return true;
}

QString describe(const Frame& f)
{
    QString s;
    for (const Rgb& c : f.at)
        s += QStringLiteral("%1%2,%3,%4").arg(s.isEmpty() ? "" : " ").arg(c.r).arg(c.g).arg(c.b);
    return s;
}

class Screen {
public:
    Screen() : display_(XOpenDisplay(nullptr))
    {
        if (display_)
            root_ = DefaultRootWindow(display_);
    }
    ~Screen()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    Rgb pixel(int x, int y)
    {
        // Each call is a round trip to the X server, so the five points of a frame are read one
        // after another and may straddle a repaint.
        XImage* image = XGetImage(display_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return {};
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        // Takes the pixel as 0xRRGGBB: 0x336699 gives 0x33, 0x66 and 0x99.
        return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }

    Frame frame()
    {
        Frame f;
        for (int i = 0; i < 2; ++i)
            f.at[i] = pixel(kMovieSamples[i].x, kMovieSamples[i].y);
        for (int i = 2; i < kSamples; ++i)
            f.at[i] = pixel(kPageSamples[i - 2].x, kPageSamples[i - 2].y);
        return f;
    }

    // A real click: the X server's own input path, as from a mouse.
    int64_t click(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        // The server must have taken the move before the clock is read, so that the time starts
        // with the press and not with the move.
        XSync(display_, False);
        const int64_t at = monotonicNs();
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
        return at;
    }

    // Polls from the click until every point shows to, counting the polls
    // that show neither from nor to.
    ScreenStep await(int64_t clicked, const Look& from, const Look& to, int timeoutMs)
    {
        ScreenStep step;
        bool inIntermediate = false;
        for (;;) {
            const Frame f = frame();
            const int64_t now = monotonicNs();
            if (matches(f, to)) {
                step.ms = msBetween(clicked, now);
                return step;
            }
            bool odd = false, blankSeen = false;
            for (int i = 0; i < kSamples; ++i) {
                // A half-changed screen, with some points old and some new, is not odd; only a
                // point that fits neither state is.
                if (matches(f, from, i) || matches(f, to, i))
                    continue;
                odd = true;
                blankSeen = blankSeen || blank(f.at[i]);
            }
            // Counts a stretch of odd polls once, when it begins: old, white, white, old, new
            // gives a blank count of 1. One blank point among the odd ones is enough to file the
            // stretch as blank.
            if (odd && !inIntermediate) {
                (blankSeen ? step.blank : step.stale) += 1;
                if (step.seen.isEmpty())
                    step.seen = QStringLiteral("%1 ms: %2").arg(msBetween(clicked, now), 0, 'f', 1).arg(describe(f));
            }
            inIntermediate = odd;
            // Checked after the frame, so at least one is read; on a timeout ms stays at -1.
            if (msBetween(clicked, now) > timeoutMs)
                return step;
        }
    }

    bool waitFor(const std::function<bool(const Frame&)>& cond, int timeoutMs)
    {
        const int64_t start = monotonicNs();
        while (msBetween(start, monotonicNs()) < timeoutMs) {
            if (cond(frame()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
};

void settle(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

ScreenRun runScreen(const std::function<bool()>& spawn, bool clickAtOnce, bool lessons)
{
    ScreenRun run;
    Screen screen;
    // The display is opened before the player is spawned, so a missing display leaves no player
    // running.
    if (!screen.ok()) {
        run.why = QStringLiteral("no X display");
        return run;
    }
    if (!spawn()) {
        run.why = QStringLiteral("the player did not start");
        return run;
    }
    // The intro: the video's picture in its panel, black around it.
    const auto intro = [&screen](const Frame&) {
        // This is the video's centre, (512, 364). The test reads its own two points and ignores
        // the frame it is given.
        const Rgb centre = screen.pixel(112 + 400, 64 + 300);
        return !blank(centre) && near(screen.pixel(50, 50), {0, 0, 0});
    };
    if (!screen.waitFor(intro, 20000)) {
        run.why = QStringLiteral("the intro never showed");
        return run;
    }
    if (!clickAtOnce)
        settle(4000);  // the menu's movie and the lesson player loaded, as at the intro's timer
    Look introLook;    // anything but white while the video shows
    // introLook accepts all but white, so in this step only white points are odd and stale stays
    // at 0.
    ScreenStep step = screen.await(screen.click(112 + 400, 64 + 300), introLook, menuLook(), 5000);
    step.kind = clickAtOnce ? QStringLiteral("intro-at-once") : QStringLiteral("intro-loaded");
    run.steps.push_back(step);
    // Without the menu the lesson clicks below would land on something else.
    if (step.ms < 0) {
        run.why = QStringLiteral("the menu never showed");
        return run;
    }

    for (int round = 0; lessons && round < 2; ++round) {
        for (int lesson = 1; lesson <= democourse::kLessonCount; ++lesson) {
            settle(150);
            // Menu buttons count from 0 and lessons from 1; the index after the last lesson is
            // Exit.
            const democourse::Box button = democourse::menuButtonRect(lesson - 1);
            step = screen.await(screen.click(button.centerX(), button.centerY()), menuLook(), lessonLook(lesson, 1), 3000);
            step.kind = round == 0 ? QStringLiteral("lesson-first") : QStringLiteral("lesson-later");
            step.lesson = lesson;
            run.steps.push_back(step);
            // At once: a click given as soon as the movie is on the screen
            // must be acted on.
            const std::string code = std::to_string(lesson) + "-2";
            // Lesson 3 looks up "3-2", the button for its second page; the layout must hold one
            // for each lesson.
            const democourse::Box page = *democourse::lessonButtonRect(lesson, code);
            step = screen.await(screen.click(page.centerX(), page.centerY()), lessonLook(lesson, 1), lessonLook(lesson, 2),
                                3000);
            step.kind = QStringLiteral("section");
            step.lesson = lesson;
            run.steps.push_back(step);
            settle(150);
            const democourse::Box back = *democourse::lessonButtonRect(lesson, "back");
            step = screen.await(screen.click(back.centerX(), back.centerY()), lessonLook(lesson, 2), menuLook(), 3000);
            step.kind = QStringLiteral("back");
            step.lesson = lesson;
            run.steps.push_back(step);
        }
    }
    settle(150);
    const democourse::Box exit = democourse::menuButtonRect(democourse::kLessonCount);
    screen.click(exit.centerX(), exit.centerY());
    // Says that the run got as far as the Exit click; a lesson step that timed out shows only in
    // its own ms of -1.
    run.ok = true;
    return run;
}

}  // namespace tavrin::bench

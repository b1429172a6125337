#pragma once
// What the user sees, timed from the driver: real clicks through XTest on a
// player that runs no scenario of its own, and the X screen read back at a
// few points in a tight loop until it shows the new content; every poll
// that shows neither what was there before nor the new content is an
// intermediate frame (blank: white or black; stale: anything else, such as
// the last lesson's movie or page).
#include <QString>
#include <functional>
#include <vector>

namespace tavrin::bench {

struct ScreenStep {
    QString kind;  // "intro-at-once", "intro-loaded", "lesson-first", "lesson-later", "section", "back"
    int lesson = 0;
    double ms = -1;  // input event to the new content on every point; -1: never came
    int blank = 0;   // intermediate frames, by what they showed
    int stale = 0;
    QString seen;  // the first intermediate frame, described
};

struct ScreenRun {
    bool ok = false;
    QString why;
    std::vector<ScreenStep> steps;
};

// Spawns the player with spawn(), which returns false when it can't; runs
// the intro (clicked at once, or once everything has loaded), then, with
// lessons, two rounds of the thirteen lessons (command, a section code,
// back), then Exit.
ScreenRun runScreen(const std::function<bool()>& spawn, bool clickAtOnce, bool lessons);

}  // namespace tavrin::bench

#pragma once
// The player side of the bench: the real start-up (runPlayer) with the probes
// installed, and a scenario driven from the player's own event loop. Results
// go to standard output as lines "@ <kind> <fields...>", times in ms.
#include <cstdint>

namespace tavrin::bench {

enum class ChildMode {
    Start,    // start-up figures, then end
    Session,  // start-up, then lesson switches with memory marks
    Profile,  // start-up, then 26 switches with the steps inside the pages
    Isolate,  // start-up, one lesson, then one kind of operation repeated, memory before and after
    Screen,   // the player alone, no probes and no scenario: the driver clicks and reads the screen
};

// What an Isolate run repeats.
enum class Repeat { Movies, Pages, Screens };

struct ChildOptions {
    ChildMode mode = ChildMode::Start;
    Repeat repeat = Repeat::Movies;
    int64_t spawnedAt = 0;  // the driver's clock right before it spawned us
    int64_t mainAt = 0;     // first line of main()
    int count = 500;        // switches, or repeats
};

int runChild(const ChildOptions& options);

}  // namespace tavrin::bench

// tavrin-bench: the driver by default; with --player, one player process
// (the real start-up with the bench's probes), spawned by the driver.
#include "bench/clock.h"
#include "bench/driver.h"
#include "bench/session.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    // The clock is read before any argument is looked at, so the mark for entering main does not
    // include the parsing.
    const int64_t mainAt = tavrin::bench::monotonicNs();
    if (argc >= 3 && std::strcmp(argv[1], "--player") == 0) {
        tavrin::bench::ChildOptions o;
        o.mainAt = mainAt;
        const char* mode = argv[2];
        // A mode word that matches none of the four names falls through to Start, without an
        // error.
        o.mode = std::strcmp(mode, "session") == 0   ? tavrin::bench::ChildMode::Session
                 : std::strcmp(mode, "profile") == 0 ? tavrin::bench::ChildMode::Profile
                 : std::strcmp(mode, "isolate") == 0 ? tavrin::bench::ChildMode::Isolate
                 : std::strcmp(mode, "screen") == 0  ? tavrin::bench::ChildMode::Screen
                                                     : tavrin::bench::ChildMode::Start;
        // Options come in name and value pairs. With "--player session --count 5 --repeat", argc
        // is 6: i = 3 reads the count and i = 5 ends the loop, so a last name with no value is
        // dropped. An unknown name is skipped together with its value.
        for (int i = 3; i + 1 < argc; i += 2) {
            const char* value = argv[i + 1];
            if (std::strcmp(argv[i], "--spawned-at") == 0)
                o.spawnedAt = std::strtoll(value, nullptr, 10);
            else if (std::strcmp(argv[i], "--count") == 0)
                o.count = std::atoi(value);
            else if (std::strcmp(argv[i], "--repeat") == 0)
                o.repeat = std::strcmp(value, "pages") == 0     ? tavrin::bench::Repeat::Pages
                           : std::strcmp(value, "screens") == 0 ? tavrin::bench::Repeat::Screens
                                                                : tavrin::bench::Repeat::Movies;
        }
        return tavrin::bench::runChild(o);
    }
    return tavrin::bench::runDriver(argc, argv);
}

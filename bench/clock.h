#pragma once
// One clock for every process of a run: the driver's spawn times and the
// player's events are compared directly.
#include <cstdint>
#include <ctime>

namespace tavrin::bench {

inline int64_t monotonicNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline double msBetween(int64_t from, int64_t to)
{
    return double(to - from) / 1e6;
}

}  // namespace tavrin::bench

#include "rt/pictures/filestamp.h"

#include <algorithm>

namespace rt {

namespace {

constexpr qint64 Second = 1'000'000'000;

} // namespace

bool FileStamp::settledBy(qint64 seenAt) const {
    // Either time may be the one that a later write leaves as it was (Windows keeps no change
    // time on FAT). A time on a whole second may come from a file system that keeps whole
    // seconds, or two of them (FAT's write time): a later write may take the same time for that
    // long. One with a fraction comes from a file system that keeps 10 ms at the coarsest
    // (exFAT), stamped from a clock that lags the real time by up to a timer tick (16 ms).
    const qint64 latest = std::max(written, changed);
    const qint64 granularity = latest % Second == 0 ? 3 * Second : Second / 10;
    return latest < seenAt - granularity;
}

} // namespace rt

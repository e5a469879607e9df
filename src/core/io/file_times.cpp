/*
 * Converts between timespec values and unsigned counts of 100-nanosecond ticks; the current time
 * goes through the same conversion as any other.
 */
#include "core/io/file_times.h"

namespace vaultine {

FileTime FileTimeFromTimespec(const timespec& ts) {
    std::int64_t seconds = ts.tv_sec + kFileTimeEpochOffset;
    // The unsigned result cannot hold a time before its epoch, so such times become 0.
    if (seconds < 0)
        return 0;
    return static_cast<FileTime>(seconds) * 10000000ULL + static_cast<FileTime>(ts.tv_nsec / 100);
}

timespec TimespecFromFileTime(FileTime ft) {
    timespec ts{};
    ts.tv_sec =
        static_cast<time_t>(static_cast<std::int64_t>(ft / 10000000ULL) - kFileTimeEpochOffset);
    ts.tv_nsec = static_cast<long>(ft % 10000000ULL) * 100;
    return ts;
}

FileTime FileTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return FileTimeFromTimespec(ts);
}

} // namespace vaultine

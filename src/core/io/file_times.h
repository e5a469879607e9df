#pragma once
// Windows file times (100-nanosecond intervals since 1601-01-01 UTC), the form the container
// stores, and their conversion to and from the platform's times.
#include <cstdint>
#include <ctime>

namespace vaultine {

using FileTime = std::uint64_t;

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kFileTimeEpochOffset = 11644473600LL;

FileTime FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(FileTime ft);
FileTime FileTimeNow();

// The three times of a file. Creation is the birth time where the file system reports it,
// else the modification time.
struct FileTimes {
    FileTime creation = 0;
    FileTime lastAccess = 0;
    FileTime lastWrite = 0;
};

} // namespace vaultine

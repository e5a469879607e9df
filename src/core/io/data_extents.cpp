/*
 * Finds a file's data by alternating SEEK_DATA and SEEK_HOLE, each search resuming where the last
 * stretch ended, which moves the descriptor's file position without putting it back.
 */
#include "core/io/data_extents.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace vaultine {

std::vector<DataExtent> DataExtents(int fd, std::uint64_t size) {
    std::vector<DataExtent> extents;
    const std::vector<DataExtent> whole{{0, size}};
    for (std::uint64_t at = 0; at < size;) {
        const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? extents : whole; // ENXIO: nothing but a hole up to the end
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            return whole;
        const auto from = static_cast<std::uint64_t>(data);
        const std::uint64_t to = std::min(size, static_cast<std::uint64_t>(hole));
        // Data that starts at or past size, as in a file that has grown, lies outside the range.
        if (from >= to)
            break;
        extents.push_back({from, to - from});
        at = to;
    }
    return extents;
}

} // namespace vaultine

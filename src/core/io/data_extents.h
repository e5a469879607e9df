#pragma once
// Where a file holds data: the stretches that are not holes. A sparse file's holes read as zeros
// and own no blocks, so whoever overwrites a file in place (wiping) passes over them: writing them
// would give the file blocks it never had, and a large enough hole fills the file system.
#include <cstdint>
#include <vector>

namespace vaultine {

struct DataExtent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The stretches of [0, size) of the open file `fd` that hold data, in order. Where the file
// system cannot tell (no SEEK_DATA), the whole of [0, size) is one stretch.
std::vector<DataExtent> DataExtents(int fd, std::uint64_t size);

} // namespace vaultine

/*
 * Checks that the extents reported for a sparse file are just the stretches that were written. A
 * helper builds each file from 4 KiB blocks and holes, a probe first finds out whether the file
 * system tells the two apart, and a table then compares offsets and lengths in order.
 */
#include "core/io/data_extents.h"

#include "core/io/fd_io.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace vaultine {
namespace {

using testing::TempDir;

constexpr std::uint64_t kMiB = 1 << 20;

// A file of `size` bytes with 4 KiB of data at each offset given, holes elsewhere.
UniqueFd Sparse(const std::string& path, std::uint64_t size,
                const std::vector<std::uint64_t>& data) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const std::string block(4096, 'd');
    for (std::uint64_t at : data)
        EXPECT_EQ(::pwrite(fd.get(), block.data(), block.size(), static_cast<off_t>(at)), 4096);
    // Must follow the writes: it adds the hole after the last block, and is all that gives a file
    // without blocks its length.
    EXPECT_EQ(::ftruncate(fd.get(), static_cast<off_t>(size)), 0);
    return fd;
}

TEST(DataExtents, OnlyTheStretchesThatHoldData) {
    TempDir dir;
    {
        // One block in 8 MiB: a single extent of the full size means holes count as data here, and
        // the table could not hold.
        UniqueFd probe = Sparse(dir / "probe", 8 * kMiB, {0});
        const std::vector<DataExtent> all = DataExtents(probe.get(), 8 * kMiB);
        if (all.size() == 1 && all[0].length == 8 * kMiB)
            GTEST_SKIP() << "this file system does not tell where a file's holes are";
    }
    struct Case {
        const char* what;
        std::uint64_t size;
        std::vector<std::uint64_t> data;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
    };
    // Blocks that touch, at 0 and 4096, must come back as one extent of 8192.
    const std::vector<Case> cases = {
        {"data at both ends",
         64 * kMiB,
         {0, 64 * kMiB - 4096},
         {{0, 4096}, {64 * kMiB - 4096, 4096}}},
        {"data in the middle only", 64 * kMiB, {32 * kMiB}, {{32 * kMiB, 4096}}},
        {"nothing but a hole", 64 * kMiB, {}, {}},
        {"no hole", 8192, {0, 4096}, {{0, 8192}}},
        {"an empty file", 0, {}, {}},
    };
    for (const Case& c : cases) {
        // The cases share the name "f"; O_TRUNC in Sparse drops the blocks of the case before.
        UniqueFd fd = Sparse(dir / "f", c.size, c.data);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> found;
        for (const DataExtent& e : DataExtents(fd.get(), c.size))
            found.emplace_back(e.offset, e.length);
        EXPECT_EQ(found, c.extents) << c.what;
    }
}

} // namespace
} // namespace vaultine

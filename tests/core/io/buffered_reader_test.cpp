#include "core/io/buffered_reader.h"

#include "core/io/fd_io.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>

namespace vaultine {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Reads and skips of every size against the file's own bytes, with buffers smaller and larger
// than the pieces, across buffer edges and into the end of the file.
TEST(BufferedReader, ReadsAndSkipsLikeTheFileItself) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += static_cast<char>('a' + i % 26) + std::to_string(i);
    WriteFile(dir / "f", content);
    UniqueFd fd(::open((dir / "f").c_str(), O_RDONLY));
    ASSERT_TRUE(fd);
    for (std::size_t capacity : {1U, 7U, 64U, 100000U}) {
        BufferedReader reader(fd.get(), 3, capacity);
        std::size_t at = 3;
        for (std::size_t step = 1; at < content.size(); step = step * 3 % 97 + 1) {
            std::string got(step, '\0');
            const ssize_t n = reader.Read(got.data(), step);
            const std::size_t expected = std::min(step, content.size() - at);
            ASSERT_EQ(n, static_cast<ssize_t>(expected)) << capacity << " at " << at;
            EXPECT_EQ(got.substr(0, expected), content.substr(at, expected)) << capacity;
            at += expected;
            reader.Skip(step / 2);
            at += step / 2;
            EXPECT_EQ(reader.offset(), at);
        }
        char c;
        EXPECT_EQ(reader.Read(&c, 1), 0); // past the end
    }
}

TEST(BufferedReader, AFailedReadSaysSo) {
    BufferedReader reader(-1, 0, 16);
    char c;
    EXPECT_EQ(reader.Read(&c, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
} // namespace vaultine

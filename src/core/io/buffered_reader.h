#pragma once
// Reading a file front to back through one buffer, by position: small records and skips over
// the data between them cost one system call per buffer instead of several per record.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace vaultine {

class BufferedReader {
  public:
    BufferedReader(int fd, std::uint64_t offset, std::size_t capacity = 64 * 1024);

    // Like ReadFull: `size` bytes, fewer only at the end of the file; -1 with errno.
    ssize_t Read(void* data, std::size_t size);
    // Moves on by `count` bytes without reading them (past the end is allowed, as with lseek).
    void Skip(std::uint64_t count) { offset_ += count; }
    // Where the next byte comes from.
    std::uint64_t offset() const { return offset_; }

  private:
    int fd_;
    std::uint64_t offset_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferStart_ = 0;
    std::size_t bufferLength_ = 0;
};

} // namespace vaultine

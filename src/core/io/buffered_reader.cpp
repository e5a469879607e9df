/*
 * Serves sequential reads from a buffered window of the file, refilled by position when the next
 * offset falls outside it.
 */
#include "core/io/buffered_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vaultine {

// A capacity of 0 becomes 1, since a read into an empty buffer would look like the end of the
// file.
BufferedReader::BufferedReader(int fd, std::uint64_t offset, std::size_t capacity)
    : fd_(fd), offset_(offset), buffer_(capacity ? capacity : 1) {}

ssize_t BufferedReader::Read(void* data, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        // A skip that stays inside the window costs no system call.
        if (offset_ < bufferStart_ || offset_ >= bufferStart_ + bufferLength_) {
            ssize_t n;
            do
                n = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(offset_));
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return -1;
            bufferStart_ = offset_;
            bufferLength_ = static_cast<std::size_t>(n);
            if (n == 0)
                break; // the end of the file
        }
        const std::size_t at = static_cast<std::size_t>(offset_ - bufferStart_);
        // With a 65536-byte window from 0, 10 bytes wanted at 65530 take 6 here and 4 after a
        // refill.
        const std::size_t take = std::min(size - done, bufferLength_ - at);
        std::memcpy(out + done, buffer_.data() + at, take);
        done += take;
        offset_ += take;
    }
    return static_cast<ssize_t>(done);
}

} // namespace vaultine

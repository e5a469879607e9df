#pragma once
// Thin helpers over POSIX file descriptors: an owning handle and whole reads and writes that
// retry after signals and short transfers.
#include "core/io/failure.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace vaultine {

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

  private:
    int fd_;
};

// Writes all `size` bytes; false with errno set on failure (ENOSPC when a write made no progress).
bool WriteAll(int fd, const void* data, std::size_t size);

// Starts writing what a file has been given to disk without waiting for it, so that the sync
// that closes a long write finds little left to do (Linux; elsewhere nothing).
void StartWriteback(int fd);

// Reads until `size` bytes arrived or the end of the file; returns the count, or -1 with errno.
// From the file's position, or from offset `at` without moving it (several threads may read one
// file that way).
ssize_t ReadFull(int fd, void* data, std::size_t size, off_t at = -1);

// The whole content of a file; on failure "" with `err` set to the errno (0 on success), and
// `opened`, when given, telling whether the file could be opened at all.
std::string ReadWholeFile(const std::string& path, int& err, bool* opened = nullptr);
// The same as a result: a file that cannot be opened fails with 2014, one that cannot be read
// with 2007, both named with `operation`; a missing file is empty when `missingIsEmpty`.
Result<std::string> ReadWholeFile(std::string_view operation, const std::string& path,
                                  bool missingIsEmpty = false);

} // namespace vaultine

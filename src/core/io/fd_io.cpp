/*
 * Moves whole buffers and files through POSIX descriptors, hiding interrupted and partial
 * transfers from callers. WriteAll and ReadFull loop until the full size is done, and ReadFull
 * also stops at the end of the file. The first ReadWholeFile stacks ReadFull calls into a string
 * and reports an errno; the second turns that errno into a Failure.
 */
#include "core/io/fd_io.h"

#include "core/text/string_ids.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vaultine {

// The old descriptor is closed before the new one is stored, so fd must not be the one already
// held.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write that returns 0 sets no errno, so one is supplied; simply trying again could loop
        // forever.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void StartWriteback(int fd) {
#ifdef __linux__
    // Pages already being written are left alone; nothing is waited for.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

ssize_t ReadFull(int fd, void* data, std::size_t size, off_t at) {
    char* p = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        // pread leaves the file position alone, so its offset has to advance by got for each retry
        // to continue after the bytes already read.
        ssize_t n = at < 0 ? ::read(fd, p + got, size - got)
                           : ::pread(fd, p + got, size - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

std::string ReadWholeFile(const std::string& path, int& err, bool* opened) {
    err = 0;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (opened)
        *opened = static_cast<bool>(fd);
    if (!fd) {
        err = errno;
        return {};
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = ReadFull(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            err = errno;
            return {};
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // ReadFull comes back short only at the end of the file, so a partly filled buffer is the
        // last. A file of exactly 65536 bytes takes a second round, which returns 0.
        if (static_cast<std::size_t>(n) < sizeof buffer)
            return text;
    }
}

Result<std::string> ReadWholeFile(std::string_view operation, const std::string& path,
                                  bool missingIsEmpty) {
    int err = 0;
    bool opened = false;
    std::string data = ReadWholeFile(path, err, &opened);
    if (!opened && err == ENOENT && missingIsEmpty)
        return std::string();
    if (!opened)
        return MakeFailure(operation, LogPolicy::Log, text::kErrCreateFileRead,
                           {path, static_cast<long>(err)});
    if (err != 0)
        return MakeFailure(operation, LogPolicy::Log, text::kErrReadFile,
                           {65536UL, static_cast<long>(err)});
    return data;
}

} // namespace vaultine

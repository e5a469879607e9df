/*
 * Answers questions about files and folders through stat, statx and statvfs, and creates, stamps
 * and copies them. Times from statx pass through TimesFromStatx, so the path and descriptor
 * variants agree on how a missing creation time is filled. Functions that return a Result or
 * Status carry a ready message, while the others signal failure by an empty optional, zeros, false
 * or an errno. Errors are taken from errno, so no other call may slip in between a failing system
 * call and the line that reads it.
 */
#include "core/io/file_info.h"

#include "core/io/atomic_file.h"
#include "core/io/date_text.h"
#include "core/io/fd_io.h"
#include "core/io/paths.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace vaultine {

namespace {

std::string Str(std::string_view s) {
    return std::string(s);
}

FileTimes TimesFromStatx(const struct statx& st) {
    auto ts = [](const statx_timestamp& t) {
        timespec s{};
        s.tv_sec = t.tv_sec;
        s.tv_nsec = t.tv_nsec;
        return FileTimeFromTimespec(s);
    };
    FileTimes times;
    times.lastAccess = ts(st.stx_atime);
    times.lastWrite = ts(st.stx_mtime);
    // Not every file system records a birth time; the mask bit tells whether stx_btime was filled
    // in, and the last write stands in otherwise.
    times.creation = (st.stx_mask & STATX_BTIME) ? ts(st.stx_btime) : times.lastWrite;
    return times;
}

} // namespace

std::optional<FileIdentity> IdentityOf(std::string_view path) {
    struct stat st {};
    if (::stat(Str(path).c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool FileExists(std::string_view path) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. A file that exists but
    // may not be read by the caller counts as missing.
    int fd = ::open(Str(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<std::uint32_t> GetFileAttributesWin(std::string_view path) {
    struct stat st {};
    if (::lstat(Str(path).c_str(), &st) != 0)
        return std::nullopt;
    return AttributesOf(st, path);
}

// The bits add up: a regular file ".profile" with mode 0444 gives 0x20 | 0x01 | 0x02 = 0x23.
// kAttrNormal stands alone and appears only when no other bit is set.
std::uint32_t AttributesOf(const struct stat& st, std::string_view path) {
    std::uint32_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= kAttrDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= kAttrArchive;
    if (!(st.st_mode & S_IWUSR))
        attr |= kAttrReadOnly;
    if (PathFindFileName(path).starts_with('.'))
        attr |= kAttrHidden;
    return attr ? attr : static_cast<std::uint32_t>(kAttrNormal);
}

std::optional<FileTimes> GetFileTimesOf(std::string_view path) {
    struct statx st {};
    if (::statx(AT_FDCWD, Str(path).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &st) != 0)
        return std::nullopt;
    return TimesFromStatx(st);
}

std::optional<FileTimes> GetFileTimesOf(int fd, struct stat* status) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    // Every other field is left zero, so st_dev and st_ino from here cannot serve as a
    // FileIdentity.
    if (status) {
        *status = {};
        status->st_mode = st.stx_mode;
        status->st_size = static_cast<off_t>(st.stx_size);
    }
    return TimesFromStatx(st);
}

std::string GetTempFolder() {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so folder has at least one character when back() reads it.
    std::string folder = env && *env ? env : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::optional<std::string> GetHomeFolder() {
    const char* env = std::getenv("HOME");
    if (env && *env)
        return std::string(env);
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int err;
    // ERANGE means the entry did not fit, so the buffer doubles and the lookup repeats. Starting
    // from 4096, it grows at most eight times, to 1 MiB, and any error left after that yields no
    // folder.
    while ((err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (1U << 20))
        buffer.resize(buffer.size() * 2);
    if (err != 0 || !found || !found->pw_dir || !*found->pw_dir)
        return std::nullopt;
    // pw_dir points into buffer, which ends with this function, so the text is copied out.
    return std::string(found->pw_dir);
}

Failure NoHomeFolderFailure(std::string_view operation) {
    return MakeFailure(operation, LogPolicy::Log, text::kErrNoHomeFolder,
                       {static_cast<unsigned long>(::getuid())});
}

Result<NamedFile> CreateNamedTemp(std::string_view folder, std::string_view suffix) {
    std::string dir = folder.empty() ? GetTempFolder() : Str(folder);
    if (dir.empty())
        return MakeFailure("GetFileNameTemp", LogPolicy::ShowOnly, text::kErrGetTempPath,
                           {static_cast<long>(ENOENT)});
    if (dir.back() != '/')
        dir += '/';
    if (dir.size() + 16 + suffix.size() > PathLimit())
        return MakeFailure("GetFileNameTemp", LogPolicy::ShowOnly, text::kErrGetTempFileName,
                           {dir, static_cast<long>(ENAMETOOLONG)});
    UniqueFd folderFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string name;
    // A folder that cannot be opened leaves fd empty as well, so both failures end in the one
    // message below.
    UniqueFd fd = folderFd ? CreateUniqueFile(folderFd.get(), "vau", suffix, name) : UniqueFd();
    if (!fd)
        return MakeFailure("GetFileNameTemp", LogPolicy::ShowOnly, text::kErrGetTempFileName,
                           {dir, static_cast<long>(errno)});
    return NamedFile{std::move(fd), dir + name};
}

Result<std::string> GetFileNameTemp(std::string_view folder) {
    Result<NamedFile> file = CreateNamedTemp(folder, ".TMP");
    if (!file)
        return file.failure();
    // The descriptor closes when file goes out of scope, but the empty file stays on disk and
    // keeps the name taken. Removing it is up to the caller.
    return std::move(file->path);
}

Result<FileSizeTime> GetFileSizeTime(std::string_view path) {
    // Without O_NONBLOCK a pipe would hold the caller until something writes to it.
    UniqueFd fd(::open(Str(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return MakeFailure("GetFileSizeTime", LogPolicy::ShowOnly, text::kErrCreateFileRead,
                           {path, static_cast<long>(errno)});
    }
    return GetFileSizeTime(fd.get());
}

Result<FileSizeTime> GetFileSizeTime(int fd) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        return MakeFailure("GetFileSizeTime", LogPolicy::ShowOnly, text::kErrGetFileSize,
                           {static_cast<long>(errno)});
    }
    FileSizeTime record;
    // A size of 5 GiB (0x140000000) splits into sizeLow 0x40000000 and sizeHigh 1. Any nonzero
    // sizeHigh switches the text to "> 4 GB", which therefore also covers exactly 4 GiB.
    record.sizeLow = static_cast<std::uint32_t>(st.stx_size);
    record.sizeHigh = static_cast<std::uint32_t>(st.stx_size >> 32);
    record.sizeText = record.sizeHigh ? "> 4 GB" : std::to_string(record.sizeLow);
    record.times = TimesFromStatx(st);
    std::time_t t = static_cast<std::time_t>(st.stx_mtime.tv_sec);
    std::tm local{};
    localtime_r(&t, &local);
    // tm already counts years from 1900 and months from 0, as GetSecondsSince1970 expects, so the
    // fields go in unchanged. They are local time, so seconds is not the file's Unix timestamp
    // unless the zone is UTC.
    record.seconds = GetSecondsSince1970(local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec);
    char text[64];
    // PadDateText cuts each half to 8 bytes at most and %8s pads shorter ones on the left, so the
    // text is 18 bytes long and columns line up.
    std::snprintf(text, sizeof text, "%8s  %8s", PadDateText(GetShortDateText(local)).c_str(),
                  PadDateText(GetTimeText(local)).c_str());
    record.dateTimeText = text;
    return record;
}

SizeWriteTime GetFileSizeWriteTime(std::string_view path) {
    struct statx st {};
    // Flags of 0 follow a symbolic link to its target, unlike the path form of GetFileTimesOf,
    // which describes the link itself.
    if (::statx(AT_FDCWD, Str(path).c_str(), 0, STATX_BASIC_STATS, &st) != 0)
        return {};
    return {static_cast<std::uint32_t>(st.stx_size), TimesFromStatx(st).lastWrite};
}

std::uint64_t GetFileUnitCount(std::string_view path, std::uint32_t unit) {
    struct stat st {};
    if (unit == 0 || ::stat(Str(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // The division rounds down: 1000 bytes in units of 512 count as 1, and a file smaller than one
    // unit as 0.
    return static_cast<std::uint64_t>(st.st_size) / unit;
}

Status SetFileTimeDate(std::string_view path, FileTime /*creation*/, FileTime lastAccess,
                       FileTime lastWrite) {
    // O_NOFOLLOW makes a symbolic link fail here instead of changing the times of the file it
    // points to.
    UniqueFd fd(::open(Str(path).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return MakeFailure("SetFileTimeDate", LogPolicy::Log, text::kErrCreateFileWrite,
                           {path, static_cast<long>(errno)});
    // futimens takes the access time first and the modification time second.
    timespec times[2] = {TimespecFromFileTime(lastAccess), TimespecFromFileTime(lastWrite)};
    if (::futimens(fd.get(), times) != 0)
        return MakeFailure("SetFileTimeDate", LogPolicy::Log, text::kErrSetFileTime,
                           {static_cast<long>(errno)});
    return {};
}

Status CreateSubDirs(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    std::string folder(path);
    std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // For "/a/b/c.txt" folder becomes "/a/b", and the loop makes "/a" at i = 2 and "/a/b" at i =
    // 4. Starting at 1 skips a leading slash, and a file directly under the root keeps "/" as its
    // folder.
    folder.resize(slash == 0 ? 1 : slash);
    // Every level from the top down; an existing folder is fine, the final check decides.
    for (std::size_t i = 1; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == '/')
            ::mkdir(folder.substr(0, i).c_str(), 0777);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return MakeFailure("CreateSubDirs", LogPolicy::ShowOnly, text::kErrCreateDirectory,
                           {folder});
    return {};
}

std::uint64_t GetFreeDiskSpace(std::string_view path) {
    std::string probe(path.empty() ? "." : path);
    struct statvfs vfs {};
    // The path may not exist yet, so each failure shortens probe by PathRemoveFileSpec and asks
    // again, until a folder answers or nothing is left to shorten.
    while (::statvfs(probe.c_str(), &vfs) != 0) {
        if (!PathRemoveFileSpec(probe) || probe.empty())
            return 0;
    }
    // f_bavail counts blocks of f_frsize bytes; widening it first keeps the product in 64 bits.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

mode_t CurrentUmask() {
#ifndef _WIN32 // the Windows stub's build: no /proc there
    // Read from /proc where it can be: setting the mask to learn it would, for a moment, let a
    // file another thread creates get mode 0666.
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        // The mask is printed in octal, hence %o. If no line matches, control falls through to the
        // umask calls below.
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
#endif
    // umask can only report the old mask by setting a new one, so the second call has to put it
    // back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

int CopyAll(int in, int out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        // The fallback keeps a failed write from returning 0, which callers take as success.
        // Whatever was written before the failure stays in out.
        if (!WriteAll(out, buffer, static_cast<std::size_t>(n)))
            return errno ? errno : ENOSPC;
    }
}

int CopyFileReplace(std::string_view from, std::string_view to) {
    UniqueFd in(::open(Str(from).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return errno;
    AtomicFile out;
    if (int err = out.OpenFor(to))
        return err;
    if (int err = CopyAll(in.get(), out.fd()))
        return err;
    // Commit is reached only after CopyAll has returned 0, so a failed read or write never gets as
    // far as replacing the target.
    return out.Commit(to, CreationMode());
}

} // namespace vaultine

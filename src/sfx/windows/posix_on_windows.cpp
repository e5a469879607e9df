// The POSIX calls of posix_on_windows.h over Win32.
#undef open
#undef stat
#undef lstat
#undef fstat
#undef ino_t
#undef mkdir

#include <windows.h>

#include <bcrypt.h>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <new>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <termios.h>

namespace {

// Folds Win32 errors into the errno values that POSIX callers test. Several causes share one
// value: a sharing violation and a denied access are both EACCES. Whatever is not listed becomes
// EIO.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

// Sets errno and gives the -1 of a failed POSIX call, so that a caller can return it directly.
// Pass GetLastError() at once, before another Win32 call replaces it.
int Fail(DWORD error) {
    errno = ErrnoOf(error);
    return -1;
}

std::wstring Wide(const std::string& text) {
    std::wstring out;
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    for (wchar_t& c : out)
        if (c == L'/')
            c = L'\\';
    return out;
}

// The way back from Wide, also in two passes, but backslashes stay; callers that need '/' replace
// them.
std::string Narrow(const wchar_t* text, std::size_t size) {
    int n =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n, nullptr, nullptr);
    return out;
}

// The descriptor keeps owning the handle, so it must not be closed through CloseHandle. A bad
// descriptor gives INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The full path of the file or folder open as `fd`, in the \\?\ form that takes names as they
// are (no "." or ".." resolved, no separator but '\').
bool PathOfFd(int fd, std::wstring& path) {
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    // Asked without a buffer, the call returns the length with the terminator; with one that is
    // large enough, the length without it. A path of 20 characters gives 21 here and 20 below, and
    // the second resize drops the terminator.
    DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED);
    if (n == 0) {
        Fail(GetLastError());
        return false;
    }
    path.resize(n);
    n = GetFinalPathNameByHandleW(h, path.data(), n, FILE_NAME_NORMALIZED);
    path.resize(n);
    return true;
}

// "C:/x", "/x" and "\x" are absolute; "C:x" and the empty string are not. Each character is read
// only once the one before it is known not to be the terminator.
bool IsAbsolute(const char* path) {
    return path[0] == '/' || path[0] == '\\' ||
           (path[0] && path[1] == ':' && (path[2] == '/' || path[2] == '\\'));
}

// `name` below the folder open as `folder` (or as it is with AT_FDCWD or when absolute). A name
// of the *at calls is one component: one holding a separator or a colon (a drive or a data
// stream) is refused.
bool JoinAt(int folder, const char* name, std::wstring& path) {
    // Comes before the test for separators: an absolute path or one for AT_FDCWD may have many
    // components.
    if (folder == AT_FDCWD || IsAbsolute(name)) {
        path = Wide(name);
        return true;
    }
    if (std::strpbrk(name, "/\\:") != nullptr) {
        errno = EINVAL;
        return false;
    }
    if (!PathOfFd(folder, path))
        return false;
    // The root of a drive already ends with a backslash; other folders come without one.
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    path += Wide(name);
    return true;
}

// FILETIME counts units of 100 ns from 1601, Unix time starts in 1970, and the constant is the
// distance between them. The result is signed: earlier times are negative.
long long FileTimeToUnix100ns(const FILETIME& t) {
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                  t.dwLowDateTime) -
           116444736000000000LL;
}

timespec TimespecOf(const FILETIME& t) {
    long long v = FileTimeToUnix100ns(t);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(v / 10000000LL);
    ts.tv_nsec = static_cast<long>(v % 10000000LL) * 100;
    // Division rounds toward zero, but tv_nsec must not be negative. For v = -1, 100 ns before
    // 1970, the division gives 0 s and -100 ns, which becomes -1 s and 999999900 ns.
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000L;
        --ts.tv_sec;
    }
    return ts;
}

// The inverse of TimespecOf, to the 100 ns that Windows keeps: 1 s and 250 ns become 10000002
// units past 1970, and the last 50 ns are lost.
FILETIME FileTimeOf(const timespec& ts) {
    unsigned long long v = static_cast<unsigned long long>(
        static_cast<long long>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100 + 116444736000000000LL);
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(v);
    t.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return t;
}

// Fills the status from an open handle, which stays the caller's. `st` is left untouched on
// failure.
int StatHandle(HANDLE h, struct vaultine_stat* st) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return Fail(GetLastError());
    *st = {};
    st->st_dev = info.dwVolumeSerialNumber;
    // The index comes in two halves; together with the volume's number it tells whether two
    // handles mean the same file.
    st->st_ino = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    st->st_nlink = info.nNumberOfLinks;
    st->st_size = static_cast<long long>(
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // Tested before the folder attribute, because a link to a folder carries both and must be
    // reported as a link.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        st->st_mode = S_IFLNK;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        st->st_mode = S_IFDIR;
    else
        st->st_mode = S_IFREG;
    // Reading is always granted in the mode; writing follows the read-only attribute, the one such
    // bit a Windows file has.
    st->st_mode |= _S_IREAD | ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0 : _S_IWRITE);
    st->st_atim = TimespecOf(info.ftLastAccessTime);
    st->st_mtim = TimespecOf(info.ftLastWriteTime);
    // This field holds the creation time, not the last change of status as on POSIX; statx takes
    // its birth time from here.
    st->st_ctim = TimespecOf(info.ftCreationTime);
    return 0;
}

// Translates open's flags for CreateFileW. `error` receives 0 on success, otherwise the code of
// the last attempt.
HANDLE OpenHandle(const std::wstring& path, int flags, DWORD* error) {
    DWORD access;
    switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
        access = GENERIC_WRITE;
        break;
    case O_RDWR:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        // O_RDONLY has no bit of its own and lands here. The right to write attributes lets
        // futimens set the times through a descriptor opened for reading, such as a folder's.
        access = GENERIC_READ | FILE_WRITE_ATTRIBUTES;
    }
    DWORD disposition = OPEN_EXISTING;
    // The combinations come before the single flags, or O_CREAT alone would catch them. O_EXCL
    // wins over O_TRUNC: CREATE_NEW fails if the file exists.
    if ((flags & O_CREAT) && (flags & O_EXCL))
        disposition = CREATE_NEW;
    else if ((flags & O_CREAT) && (flags & O_TRUNC))
        disposition = CREATE_ALWAYS;
    else if (flags & O_CREAT)
        disposition = OPEN_ALWAYS;
    else if (flags & O_TRUNC)
        disposition = TRUNCATE_EXISTING;
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW opens no folders.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
    // Opens the link itself and not its target, so that OpenPath can see what it is and refuse it.
    if (flags & O_NOFOLLOW)
        attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    // Others may read, write, rename and delete it meanwhile, as on POSIX; a finished file is
    // renamed onto its target while still open.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE && access == (GENERIC_READ | FILE_WRITE_ATTRIBUTES)) {
        // A read-only file or a folder without the right to set its times.
        h = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, disposition, attributes,
                        nullptr);
    }
    *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return h;
}

// Opens a path, checks what was opened against the flags and wraps the handle in a descriptor.
// Every failure returns -1 with errno set, and no handle stays open.
int OpenPath(const std::wstring& path, int flags) {
    if (flags & O_TMPFILE) {
        errno = EOPNOTSUPP; // the caller makes a named temporary file instead
        return -1;
    }
    DWORD error = 0;
    HANDLE h = OpenHandle(path, flags, &error);
    if (h == INVALID_HANDLE_VALUE)
        return Fail(error);
    BY_HANDLE_FILE_INFORMATION info;
    // Asks the open handle and not the path, so the answer is about the very file that was opened.
    if (!GetFileInformationByHandle(h, &info)) {
        error = GetLastError();
        CloseHandle(h);
        return Fail(error);
    }
    int refused = 0;
    // The link comes first: with O_NOFOLLOW it is ELOOP even when O_DIRECTORY is given too, and
    // vaultine_lstat relies on that.
    if ((flags & O_NOFOLLOW) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        refused = ELOOP;
    else if ((flags & O_DIRECTORY) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        refused = ENOTDIR;
    else if (!(flags & O_DIRECTORY) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
             (flags & (O_WRONLY | O_RDWR)))
        refused = EISDIR;
    if (refused) {
        CloseHandle(h);
        errno = refused;
        return -1;
    }
    // From here the descriptor owns the handle, and closing it closes both. If none is to be had,
    // the handle is still ours to close.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags & (O_RDONLY | O_APPEND));
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

// The mode is passed only along with O_CREAT; reading an argument that was not passed is
// undefined. Callers drop the result.
int ModeArgument(int flags, va_list args) {
    return (flags & O_CREAT) ? va_arg(args, int) : 0;
}

} // namespace

extern "C" {

int vaultine_open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    ModeArgument(flags, args);
    va_end(args);
    return OpenPath(Wide(path), flags);
}

int openat(int folder, const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    ModeArgument(flags, args);
    va_end(args);
    // Refused before the join: with O_TMPFILE the name is that of a folder, and one such as "a/b"
    // would fail in JoinAt with EINVAL in place of the error that stands for "not supported".
    if (flags & O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    std::wstring path;
    if (!JoinAt(folder, name, path))
        return -1;
    return OpenPath(path, flags);
}

// Opens the path, following links, and asks the handle. It therefore needs the right to read the
// file, unlike stat on POSIX.
int vaultine_stat(const char* path, struct vaultine_stat* st) {
    int fd = OpenPath(Wide(path), O_RDONLY);
    if (fd < 0)
        return -1;
    int r = StatHandle(HandleOf(fd), st);
    _close(fd);
    return r;
}

int vaultine_lstat(const char* path, struct vaultine_stat* st) {
    // A plain file fails this first attempt with ENOTDIR and is opened again without O_DIRECTORY;
    // a folder passes at once.
    int fd = OpenPath(Wide(path), O_RDONLY | O_NOFOLLOW | O_DIRECTORY);
    if (fd < 0 && errno == ENOTDIR)
        fd = OpenPath(Wide(path), O_RDONLY | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        *st = {};
        // For a link only the type is filled in; size, identity and times stay zero.
        st->st_mode = S_IFLNK;
        return 0;
    }
    if (fd < 0)
        return -1;
    int r = StatHandle(HandleOf(fd), st);
    _close(fd);
    return r;
}

int vaultine_fstat(int fd, struct vaultine_stat* st) {
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // Pipes and consoles have no file information to ask for, so whatever is not on a disk is
    // reported as a pipe.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        *st = {};
        st->st_mode = S_IFIFO;
        return 0;
    }
    return StatHandle(h, st);
}

int statx(int folder, const char* path, int flags, unsigned, struct statx* stx) {
    struct vaultine_stat st {};
    int r;
    // With AT_EMPTY_PATH and no name, `folder` is itself the descriptor to describe, and it may be
    // a file.
    if ((flags & AT_EMPTY_PATH) && (!path || !*path)) {
        r = vaultine_fstat(folder, &st);
    } else {
        std::wstring full;
        if (!JoinAt(folder, path, full))
            return -1;
        int fd = OpenPath(full, (flags & AT_SYMLINK_NOFOLLOW) ? O_RDONLY | O_NOFOLLOW : O_RDONLY);
        if (fd < 0)
            return -1;
        r = StatHandle(HandleOf(fd), &st);
        _close(fd);
    }
    if (r != 0)
        return r;
    *stx = {};
    // The requested mask is ignored; these fields come at no extra cost from the one query.
    stx->stx_mask = STATX_BASIC_STATS | STATX_BTIME;
    stx->stx_mode = st.st_mode;
    stx->stx_size = static_cast<unsigned long long>(st.st_size);
    auto ts = [](const timespec& t) {
        return statx_timestamp{static_cast<long long>(t.tv_sec), static_cast<unsigned>(t.tv_nsec)};
    };
    stx->stx_atime = ts(st.st_atim);
    stx->stx_mtime = ts(st.st_mtim);
    stx->stx_btime = ts(st.st_ctim);
    return 0;
}

// The mode is dropped: the new folder takes its access rights from its parent. One that exists
// already gives EEXIST.
int vaultine_mkdir(const char* path, mode_t) {
    return CreateDirectoryW(Wide(path).c_str(), nullptr) ? 0 : Fail(GetLastError());
}

int mkdirat(int folder, const char* name, mode_t) {
    std::wstring path;
    if (!JoinAt(folder, name, path))
        return -1;
    return CreateDirectoryW(path.c_str(), nullptr) ? 0 : Fail(GetLastError());
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    std::wstring a, b;
    if (!JoinAt(fromFolder, from, a) || !JoinAt(toFolder, to, b))
        return -1;
    // Replaces an existing target file, as rename does on POSIX. Copying is not allowed for, so a
    // move to another volume fails with EXDEV.
    return MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : Fail(GetLastError());
}

int unlinkat(int folder, const char* name, int flags) {
    std::wstring path;
    if (!JoinAt(folder, name, path))
        return -1;
    // The flag has to match the item: DeleteFileW removes no folders and RemoveDirectoryW no
    // files.
    BOOL ok = (flags & AT_REMOVEDIR) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    return ok ? 0 : Fail(GetLastError());
}

int linkat(int, const char*, int, const char*, int) {
    errno = EOPNOTSUPP; // never reached: no file is made without a name here
    return -1;
}

int fchmod(int, mode_t) {
    return 0; // Windows files carry no mode bits
}

int fsync(int fd) {
    HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (FlushFileBuffers(h))
        return 0;
    errno = EINVAL; // a folder, which has nothing to flush
    return -1;
}

int fdatasync(int fd) {
    return fsync(fd);
}

int futimens(int fd, const struct timespec times[2]) {
    FILETIME access = FileTimeOf(times[0]);
    FILETIME write = FileTimeOf(times[1]);
    // The null leaves the creation time as it is.
    return SetFileTime(HandleOf(fd), nullptr, &access, &write) ? 0 : Fail(GetLastError());
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    // ReadFile at an offset moves the position of a synchronous handle: put it back.
    long long position = _lseeki64(fd, 0, SEEK_CUR);
    if (position < 0)
        return -1;
    OVERLAPPED at{};
    // The offset travels in two halves: 0x100000010 is 0x10 here and 1 in OffsetHigh.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    DWORD got = 0;
    BOOL ok = ReadFile(HandleOf(fd), data, static_cast<DWORD>(size), &got, &at);
    // Saved at once, since putting the position back may change the last error.
    DWORD error = GetLastError();
    _lseeki64(fd, position, SEEK_SET);
    // Reading at or past the end is no failure: it returns 0 bytes, as pread does.
    if (!ok && error != ERROR_HANDLE_EOF)
        return Fail(error);
    return static_cast<ssize_t>(got);
}

// Advice only; ignoring it changes no result.
int posix_fadvise(int, off_t, off_t, int) {
    return 0;
}

int fcntl(int fd, int command, ...) {
    if (command != F_DUPFD_CLOEXEC) {
        errno = EINVAL;
        return -1;
    }
    HANDLE copy;
    // FALSE makes the copy one that child processes do not inherit, which is what F_DUPFD_CLOEXEC
    // asks for. Both handles share one file position.
    if (!DuplicateHandle(GetCurrentProcess(), HandleOf(fd), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return Fail(GetLastError());
    int dup = _open_osfhandle(reinterpret_cast<intptr_t>(copy), O_RDONLY);
    if (dup < 0) {
        CloseHandle(copy);
        errno = EMFILE;
    }
    return dup;
}

void sync(void) {}

unsigned getuid(void) {
    return 0;
}

void explicit_bzero(void* data, size_t size) {
    // Unlike a plain memset, this is not optimised away when the buffer is not read again.
    SecureZeroMemory(data, size);
}

long sysconf(int name) {
    if (name == _SC_PAGESIZE) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<long>(info.dwPageSize);
    }
    // -1 means no value is known, also for the buffer size of the password look-up.
    return -1;
}

// The real-time clock alone, which the engine reads for "now"; the C library's comes with the
// thread library.
int clock_gettime(clockid_t clock, struct timespec* ts) {
    if (clock != CLOCK_REALTIME) {
        errno = EINVAL;
        return -1;
    }
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The two halves make one count of 100 ns units; what is left after whole seconds is
    // multiplied by 100 to give nanoseconds.
    const std::uint64_t since1601 = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
    const std::uint64_t since1970 = since1601 - 116444736000000000ULL; // 100 ns units
    ts->tv_sec = static_cast<time_t>(since1970 / 10000000);
    ts->tv_nsec = static_cast<long>(since1970 % 10000000) * 100;
    return 0;
}

int getpwuid_r(unsigned, struct passwd*, char*, size_t, struct passwd** found) {
    *found = nullptr;
    // The error is the return value here, not errno.
    return ENOENT;
}

int statvfs(const char* path, struct statvfs* vfs) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(Wide(path).c_str(), &available, nullptr, nullptr))
        return Fail(GetLastError());
    // Already in bytes, and what this user may still take, quotas included. With a unit of 1 the
    // product of both fields is right.
    vfs->f_bavail = available.QuadPart;
    vfs->f_frsize = 1;
    return 0;
}

int flock(int fd, int operation) {
    HANDLE h = HandleOf(fd);
    // Zeroed, so the range starts at offset 0. With both halves of the length at MAXDWORD it
    // covers a file of any size, and unlocking must name exactly the same range.
    OVERLAPPED all{};
    if (operation & LOCK_UN)
        return UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &all) ? 0 : Fail(GetLastError());
    DWORD flags = (operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (operation & LOCK_NB)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &all))
        return 0;
    // Told apart before ErrnoOf, which would make it EACCES; callers of flock expect EWOULDBLOCK
    // when somebody else holds the lock.
    if (GetLastError() == ERROR_LOCK_VIOLATION) {
        errno = EWOULDBLOCK;
        return -1;
    }
    return Fail(GetLastError());
}

// Always acts on the calling thread, whatever `who` names. Every positive value gives the lowest
// priority, 1 as well as 19; zero and below give the normal one.
int setpriority(int, unsigned, int priority) {
    return SetThreadPriority(GetCurrentThread(),
                             priority > 0 ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_NORMAL)
               ? 0
               : Fail(GetLastError());
}

long syscall(long number, ...) {
    if (number == SYS_gettid)
        return static_cast<long>(GetCurrentThreadId());
    errno = ENOSYS;
    return -1;
}

void* mmap(void*, size_t size, int, int, int, long long) {
    // The pages come zeroed, readable and writable, as an anonymous mapping has them; address,
    // protection and flags are not looked at.
    void* p = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    return p ? p : MAP_FAILED;
}

int munmap(void* at, size_t) {
    // MEM_RELEASE demands a size of 0 and frees the whole region, so `at` must be the pointer mmap
    // returned; part of a mapping cannot be given back.
    return VirtualFree(at, 0, MEM_RELEASE) ? 0 : Fail(GetLastError());
}

int mlock(const void* at, size_t size) {
    // Whole pages are locked, and the process's minimum working set limits how many; beyond it the
    // call fails.
    return VirtualLock(const_cast<void*>(at), size) ? 0 : Fail(GetLastError());
}

int munlock(const void* at, size_t size) {
    // Locks are not counted: unlocking one range also unlocks a page it shares with another.
    return VirtualUnlock(const_cast<void*>(at), size) ? 0 : Fail(GetLastError());
}

int madvise(void*, size_t, int) {
    return 0; // no core dumps to keep the pages out of
}

ssize_t getrandom(void* data, size_t size, unsigned) {
    // The null algorithm handle is valid only with this flag. The buffer is filled completely or
    // the call fails, so no short count is returned.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, static_cast<PUCHAR>(data),
                                        static_cast<ULONG>(size),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int tcgetattr(int fd, struct termios* t) {
    DWORD mode;
    // Fails for a file or a pipe, which is how the caller learns that the input is no console.
    if (!GetConsoleMode(HandleOf(fd), &mode)) {
        errno = ENOTTY;
        return -1;
    }
    t->c_lflag = (mode & ENABLE_ECHO_INPUT) ? ECHO : 0;
    return 0;
}

int tcsetattr(int fd, int, const struct termios* t) {
    HANDLE h = HandleOf(fd);
    DWORD mode;
    if (!GetConsoleMode(h, &mode)) {
        errno = ENOTTY;
        return -1;
    }
    // Only the echo bit changes; the rest of the mode, read just before, is written back as it
    // was.
    mode = (t->c_lflag & ECHO) ? (mode | ENABLE_ECHO_INPUT) : (mode & ~ENABLE_ECHO_INPUT);
    return SetConsoleMode(h, mode) ? 0 : Fail(GetLastError());
}

const char* vaultine_own_path(void) {
    // Local to the function, so it exists at the first call, even one made while another file's
    // globals are being initialised. The returned pointer stays valid because the text is set
    // once.
    static std::string own;
    if (own.empty()) {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (n == 0)
                return "";
            // A path that does not fit is cut and fills the buffer, so only a smaller length
            // proves it whole. Otherwise the buffer doubles, from 260 to 520 and on.
            if (n < path.size()) {
                own = Narrow(path.data(), n);
                break;
            }
            path.resize(path.size() * 2);
        }
    }
    return own.c_str();
}

char* vaultine_current_folder(char* buffer, size_t size) {
    wchar_t wide[32768];
    DWORD n = GetCurrentDirectoryW(32768, wide);
    // For a buffer too small the call returns the size it needs, so a large value is a failure
    // too.
    if (n == 0 || n >= 32768)
        return nullptr;
    std::string folder = Narrow(wide, n);
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    // The terminator needs a place as well: a folder of 10 characters takes a buffer of 11.
    if (folder.size() + 1 > size)
        return nullptr;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return buffer;
}

} // extern "C"

std::vector<std::string> vaultine_utf8_arguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Narrow(argv[i], std::wcslen(argv[i])));
    return args;
}

namespace {

// Kept here because a function given to atexit takes no arguments.
UINT oldInputPage, oldOutputPage;

void RestoreConsolePages() {
    SetConsoleCP(oldInputPage);
    SetConsoleOutputCP(oldOutputPage);
}

} // namespace

void vaultine_console_utf8() {
    oldInputPage = GetConsoleCP();
    oldOutputPage = GetConsoleOutputCP();
    if (oldInputPage == 0 && oldOutputPage == 0)
        return; // no console: output goes to a file or a pipe, as UTF-8
    SetConsoleCP(CP_UTF8);
    SetConsoleOutputCP(CP_UTF8);
    // Runs when the program returns from its main function or calls exit; abort skips it.
    std::atexit(RestoreConsolePages);
}

#pragma once
// The POSIX calls the self-extracting stub's copy of the engine makes, for its Windows build
// (MinGW-w64), implemented over Win32 in posix_on_windows.cpp. Included before anything else in
// every file of that build. Paths are UTF-8, as everywhere in the engine, and go to the wide
// Win32 calls; descriptors are the C library's, so read, write, lseek and close work on them
// unchanged; folders open as descriptors too, which the *at calls resolve by their handle's path.
#ifndef _WIN32
#error "posix_on_windows.h is for the Windows build of the self-extracting stub"
#endif

#define _FILE_OFFSET_BITS 64
#define _POSIX_THREAD_SAFE_FUNCTIONS 200112L

// The printf family of the C library (msvcrt.dll), not MinGW-w64's own, which a static link would
// carry (50 KB with its number formatting): the C++ library turns MinGW-w64's on for each file
// that includes it, so <stdio.h> is read here first, before any of its headers.
#undef __USE_MINGW_ANSI_STDIO
#define __USE_MINGW_ANSI_STDIO 0
#include <stdio.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif

// Flags the C library does not know, on bits it leaves unused.
#define O_CLOEXEC 0
#define O_NONBLOCK 0
#define O_NOFOLLOW 0x100000
#define O_DIRECTORY 0x200000
#define O_TMPFILE 0x400000

#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_REMOVEDIR 0x200
#define AT_SYMLINK_FOLLOW 0x400
#define AT_EMPTY_PATH 0x1000

#ifndef ELOOP
#define ELOOP 114
#endif
#ifndef EOPNOTSUPP
#define EOPNOTSUPP 130
#endif

#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)
#endif
#ifndef S_IWUSR
#define S_IWUSR _S_IWRITE
#endif

#define POSIX_FADV_SEQUENTIAL 2
#define F_DUPFD_CLOEXEC 1030

typedef unsigned long long vaultine_ino_t;
typedef unsigned int id_t;

// A file's status with what Windows can tell: the volume's serial number and the file's index
// identify it; sizes and times are 64-bit.
struct vaultine_stat {
    _dev_t st_dev;
    vaultine_ino_t st_ino;
    unsigned st_mode;
    unsigned st_nlink;
    long long st_size;
    struct timespec st_atim;
    struct timespec st_mtim;
    struct timespec st_ctim;
};

struct statx_timestamp {
    long long tv_sec;
    unsigned tv_nsec;
};
struct statx {
    unsigned stx_mask;
    unsigned stx_mode;
    unsigned long long stx_size;
    struct statx_timestamp stx_atime;
    struct statx_timestamp stx_btime;
    struct statx_timestamp stx_mtime;
};
#define st_mtime st_mtim.tv_sec

#define STATX_BASIC_STATS 0x7ffU
#define STATX_BTIME 0x800U

int vaultine_open(const char* path, int flags, ...);
int openat(int folder, const char* name, int flags, ...);
int vaultine_stat(const char* path, struct vaultine_stat* st);
int vaultine_lstat(const char* path, struct vaultine_stat* st);
int vaultine_fstat(int fd, struct vaultine_stat* st);
int statx(int folder, const char* path, int flags, unsigned mask, struct statx* st);
int vaultine_mkdir(const char* path, mode_t mode);
int mkdirat(int folder, const char* name, mode_t mode);
int renameat(int fromFolder, const char* from, int toFolder, const char* to);
int unlinkat(int folder, const char* name, int flags);
int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int fchmod(int fd, mode_t mode);
int fsync(int fd);
int fdatasync(int fd);
int futimens(int fd, const struct timespec times[2]);
ssize_t pread(int fd, void* data, size_t size, off_t offset);
int posix_fadvise(int fd, off_t offset, off_t length, int advice);
int fcntl(int fd, int command, ...);
void sync(void);
unsigned getuid(void);
void explicit_bzero(void* data, size_t size);

#define _SC_GETPW_R_SIZE_MAX 70
#define _SC_PAGESIZE 30
long sysconf(int name);

// The program's own file, for the stub that reads what follows it (UTF-8).
const char* vaultine_own_path(void);
// The current folder (UTF-8, '/' as separator); NULL when it cannot be read.
char* vaultine_current_folder(char* buffer, size_t size);

#ifdef __cplusplus
}

#include <string>
#include <vector>

// The program's arguments as UTF-8.
std::vector<std::string> vaultine_utf8_arguments(int argc, wchar_t** argv);
// Makes the console show and take UTF-8 until the program ends (its code pages are put back
// then).
void vaultine_console_utf8();

// The stub is built by MinGW-w64's Win32-threads compiler, whose C++ library (GCC 12) has no
// std::mutex: the POSIX-threads one would link its thread library (55 KB) into every stub. The
// stub runs a single thread, so the engine's locks have nothing to exclude.
#include <mutex>
#if !defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GTHREADS_CXX0X)
namespace std {
struct mutex {
    constexpr mutex() noexcept = default;
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;
    void lock() {}
    bool try_lock() { return true; }
    void unlock() {}
};
} // namespace std
#endif
#endif

// The engine's calls reach the versions above; the C library's are declared already, so their
// own declarations are not renamed (and their own renaming for 64-bit sizes gives way).
#undef open
#undef stat
#undef lstat
#undef fstat
#undef mkdir
#define open vaultine_open
#define stat vaultine_stat
#define lstat vaultine_lstat
#define fstat vaultine_fstat
#define ino_t vaultine_ino_t
#define mkdir(path, mode) vaultine_mkdir(path, mode)

#pragma once
// Small operations on files and folders shared by the engine and the windows: existence, sizes
// and times, unique temporary files, folder creation, free space, attributes, safe copies.
#include "core/io/failure.h"
#include "core/io/fd_io.h"
#include "core/io/file_times.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace vaultine {

// Windows attribute bits, as stored in containers and compared by filters.
enum FileAttribute : std::uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrNormal = 0x80,
};

// What makes a file the same file under any of its names.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a path leads to (links followed); nothing when there is none.
std::optional<FileIdentity> IdentityOf(std::string_view path);

// True when the file can be opened for reading.
bool FileExists(std::string_view path);

// The attribute bits of a file: directory, read-only when the owner may not write, hidden when
// the name starts with a dot, archive for regular files, normal when none of those. Nothing when
// the file cannot be examined (symbolic links are not followed).
std::optional<std::uint32_t> GetFileAttributesWin(std::string_view path);
// The same bits from what stat gave for the file named `path`.
std::uint32_t AttributesOf(const struct stat& st, std::string_view path);

// The three times of a file (not following a symbolic link). Nothing on failure.
std::optional<FileTimes> GetFileTimesOf(std::string_view path);
// The three times of an open file; with `status`, also its type, mode and size (only those) from
// the same call.
std::optional<FileTimes> GetFileTimesOf(int fd, struct stat* status = nullptr);

// A new empty file (mode 0600) named "vau<unique><suffix>" in `folder` (the temporary-files
// folder when empty), open for reading and writing; fails with 2009 or 2011.
struct NamedFile {
    UniqueFd fd;
    std::string path;
};
Result<NamedFile> CreateNamedTemp(std::string_view folder, std::string_view suffix);
// The same named "vau<unique>.TMP", closed; its path.
Result<std::string> GetFileNameTemp(std::string_view folder = {});

// The temporary-files folder: $TMPDIR or /tmp, with a trailing separator.
std::string GetTempFolder();

// The user's home folder: $HOME when set and not empty, else the home of the real user's entry in
// the password database. Nothing when neither gives one; callers then refuse to keep files rather
// than fall back on a folder other users share.
std::optional<std::string> GetHomeFolder();
// 6003, naming the user.
Failure NoHomeFolderFailure(std::string_view operation);

struct FileSizeTime {
    std::uint32_t sizeLow = 0;
    std::uint32_t sizeHigh = 0;
    std::string sizeText; // the decimal size, or "> 4 GB" when it does not fit 32 bits
    FileTimes times;
    std::int64_t seconds = 0; // last write, seconds since 1970 (for ordering)
    std::string dateTimeText; // last write, "%8s  %8s": short date and 24-hour time
};
// Fills the size-and-time record of a file; fails with 2014, 2010 or 2015 (shown, not logged).
Result<FileSizeTime> GetFileSizeTime(std::string_view path);
// The same for an open file.
Result<FileSizeTime> GetFileSizeTime(int fd);

// Size (low 32 bits) and last-write time; zeros when the file cannot be opened. No message.
struct SizeWriteTime {
    std::uint32_t size = 0;
    FileTime lastWrite = 0;
};
SizeWriteTime GetFileSizeWriteTime(std::string_view path);

// The file's size divided by `unit`; 0 when it cannot be read.
std::uint64_t GetFileUnitCount(std::string_view path, std::uint32_t unit);

// Sets the access and modification times (Linux cannot set a creation time; it is ignored).
// Fails with 2000 or 2021, logged and shown.
Status SetFileTimeDate(std::string_view path, FileTime creation, FileTime lastAccess,
                       FileTime lastWrite);

// Creates every missing folder above the file name of `path`; fails with 2040 when the folder
// part does not exist afterwards.
Status CreateSubDirs(std::string_view path);

// Free bytes available to the caller on the file system holding `path` (its nearest existing
// folder); 0 when unknown.
std::uint64_t GetFreeDiskSpace(std::string_view path);

// The process's file-creation mask (read without changing it for good).
mode_t CurrentUmask();

// Copies everything from one descriptor to another; 0 or the errno.
int CopyAll(int in, int out);

// Copies `from` over `to` so that `to` is replaced only by a complete copy (see AtomicFile).
// Returns 0 or the errno.
int CopyFileReplace(std::string_view from, std::string_view to);

} // namespace vaultine

#include "core/jobs/wipe.h"

#include "core/config/app_state.h"
#include "core/container/output_groups.h"
#include "core/crypto/des.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/data_extents.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/log/file_log.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace vaultine {

namespace {

// A multiple of the DES block, so chunks never split one.
constexpr std::size_t kChunk = 32768;

// File systems whose writes go over a network or stay in memory: the slow path, which writes only
// the file's own bytes, serves them.
constexpr unsigned long kSlowPathTypes[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x564C,     // NCP
    0x73757245, // Coda
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x00C36400, // Ceph
    0x01021997, // 9P
    0x65735546, // FUSE (sshfs and the like)
    0x01021994, // tmpfs
    0x858458F6, // ramfs
};

enum class PassKind { Transform, Zeros };

struct PassFailure {
    int number = 0; // 0: the pass went through
    int error = 0;
    std::uint64_t count = 0;
};

// One stretch of a pass: each chunk is read back, transformed in place (or set to zeros) and
// written over itself.
PassFailure OverwriteStretch(int fd, const DataExtent& extent, PassKind kind,
                             const std::uint8_t (&key)[kDesKeySize],
                             std::vector<std::uint8_t>& buffer) {
    const std::uint64_t end = extent.offset + extent.length;
    for (std::uint64_t offset = extent.offset; offset < end;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - offset));
        if (kind == PassKind::Zeros) {
            std::memset(buffer.data(), 0, n);
        } else {
            std::size_t got = 0;
            while (got < n) {
                ssize_t r =
                    ::pread(fd, buffer.data() + got, n - got, static_cast<off_t>(offset + got));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0)
                    return {text::kErrReadFile, errno, n};
                if (r == 0)
                    break;
                got += static_cast<std::size_t>(r);
            }
            std::memset(buffer.data() + got, 0, n - got);
            des_ecb_buffer(buffer.data(), key, n);
        }
        for (std::size_t put = 0; put < n;) {
            ssize_t w =
                ::pwrite(fd, buffer.data() + put, n - put, static_cast<off_t>(offset + put));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return {text::kErrWriteFile, w == 0 ? ENOSPC : errno, n};
            put += static_cast<std::size_t>(w);
        }
        offset += n;
    }
    return {};
}

// The stretches a pass covers: where the file holds data (its holes stay holes), the last one
// that reaches the end of the file taken on to `length`, the size rounded up to the block.
std::vector<DataExtent> PassExtents(int fd, std::uint64_t size, std::uint64_t length) {
    std::vector<DataExtent> extents = DataExtents(fd, size);
    if (!extents.empty() && extents.back().offset + extents.back().length == size)
        extents.back().length = length - extents.back().offset;
    return extents;
}

// One pass over the stretches: each chunk is read back, transformed in place (or set to zeros)
// and written over itself; then the data is made to reach the disk. Bytes past the end of the
// file read as zeros, so a pass over a rounded-up length also covers the block's slack.
PassFailure OverwritePass(int fd, const std::vector<DataExtent>& extents, PassKind kind,
                          const std::uint8_t (&key)[kDesKeySize],
                          std::vector<std::uint8_t>& buffer) {
    for (const DataExtent& extent : extents)
        if (PassFailure failed = OverwriteStretch(fd, extent, kind, key, buffer); failed.number)
            return failed;
    if (::fdatasync(fd) != 0) {
        std::uint64_t length = 0;
        for (const DataExtent& extent : extents)
            length += extent.length;
        return {text::kErrWriteFile, errno, length};
    }
    return {};
}

// The size a pass covers on the fast path: the file rounded up to the file system's block; nothing
// when the file system calls for the slow path.
std::optional<std::uint64_t> FastPathLength(int fd, std::uint64_t size) {
    struct statfs fs {};
    struct statvfs vfs {};
    if (::fstatfs(fd, &fs) != 0 || ::fstatvfs(fd, &vfs) != 0)
        return std::nullopt;
    for (unsigned long type : kSlowPathTypes)
        if (static_cast<unsigned long>(fs.f_type) == type)
            return std::nullopt;
    std::uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (block == 0 || block % kDesBlockSize != 0)
        return std::nullopt;
    return (size + block - 1) / block * block;
}

// Removes the file's folder, then its parent and so on while they are empty; the root ends it.
void RemoveEmptyFolders(std::string_view path) {
    std::string folder(path);
    while (PathRemoveFileSpec(folder) && !folder.empty() && !PathIsRoot(folder))
        if (::rmdir(folder.c_str()) != 0)
            break;
}

class FileWiper {
  public:
    FileWiper(Host& host, std::string_view path, const WipeParams& params, JobCounters* counters)
        : host_(host), path_(path), params_(params), counters_(counters) {
        std::memcpy(key_, path_.data(), std::min(path_.size(), sizeof key_));
    }
    ~FileWiper() { explicit_bzero(lastKey_, sizeof lastKey_); }

    // True when the file is gone or was skipped by its attributes.
    bool Run() {
        RunSteps();
        return done_;
    }

  private:
    void RunSteps() {
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return RemoveLink();

        UniqueFd in(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!in)
            return Fail(text::kErrCreateFileRead, {path_, static_cast<long>(errno)});
        if (::fstat(in.get(), &st) != 0)
            return Fail(text::kErrGetFileSize, {static_cast<long>(errno)});
        if (!S_ISREG(st.st_mode)) // folders and devices are no files to overwrite
            return Fail(text::kErrCreateFileRead,
                        {path_, static_cast<long>(S_ISDIR(st.st_mode) ? EISDIR : EINVAL)});
        size_ = static_cast<std::uint64_t>(st.st_size);
        if (st.st_nlink > 1 && !params_.hardLinks)
            return Fail(text::kErrHardLinked, {path_, static_cast<unsigned long>(st.st_nlink)});

        std::optional<std::uint32_t> attributes = GetFileAttributesWin(path_);
        if (!attributes)
            return Fail(text::kErrGetFileAttributes, {path_, static_cast<long>(errno)});
        if (int skipped = SkipLine(*attributes)) {
            host_.AddStatusLine(text::FormatString(skipped, {PathFindFileName(path_)}));
            CountDone();
            done_ = true;
            return;
        }
        if ((*attributes & kAttrReadOnly) &&
            ::fchmod(in.get(), (st.st_mode & 07777) | S_IWUSR) != 0)
            return Fail(text::kErrSetFileAttributes, {path_, static_cast<long>(errno)});

        UniqueFd fd(::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        struct stat now {};
        if (fd &&
            (::fstat(fd.get(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
            fd.reset(); // the name no longer leads to the file examined
            errno = ESTALE;
        }
        if (!fd)
            return Fail(text::kErrCreateFileWrite, {path_, static_cast<long>(errno)});
        in.reset();

        buffer_.resize(kChunk);
        bool overwritten = false;
        if (std::optional<std::uint64_t> length = FastPathLength(fd.get(), size_)) {
            switch (Passes(fd.get(), *length)) {
            case Outcome::Done:
                overwritten = true;
                break;
            case Outcome::Aborted:
                return;
            case Outcome::Failed: // the slow path starts again from the first pass
                break;
            }
        }
        if (!overwritten) {
            struct stat current {};
            std::uint64_t length = ::fstat(fd.get(), &current) == 0
                                       ? static_cast<std::uint64_t>(current.st_size)
                                       : size_;
            switch (Passes(fd.get(), length)) {
            case Outcome::Done:
                break;
            case Outcome::Aborted:
                return;
            case Outcome::Failed:
                // Writing over data in place takes no new room, except on file systems that
                // write elsewhere (copies, compression): that is said as it is.
                if (failure_.number == text::kErrWriteFile && failure_.error == ENOSPC)
                    return Fail(text::kErrWipeNoSpace, {path_});
                return Fail(failure_.number, {static_cast<unsigned long>(failure_.count),
                                              static_cast<long>(failure_.error)});
            }
        }
        Finish(std::move(fd));
    }

    enum class Outcome { Done, Aborted, Failed };

    Outcome Passes(int fd, std::uint64_t length) {
        // Found once: overwriting data in place moves no holes.
        const std::vector<DataExtent> extents = PassExtents(fd, std::min(size_, length), length);
        std::uint32_t passes = std::max<std::uint32_t>(params_.passes, 1);
        std::uint32_t transforms = params_.zeros ? passes - 1 : passes;
        const std::uint64_t total = std::uint64_t{transforms} + (params_.zeros ? 1 : 0);
        for (std::uint64_t i = 1; i <= total; ++i) {
            if (AbortRequested())
                return Outcome::Aborted;
            bool zeros = i > transforms;
            // The last pass decides what stays on the disk: under the path's own bytes as key
            // anyone who knows the path could undo every pass, so it takes a key nobody keeps.
            const bool last = i == total;
            if (last && !zeros && !RandomKey(lastKey_))
                zeros = true; // no random bytes to be had: zeros are as final
            if (counters_)
                host_.SetRunText(RunText::Algorithm,
                                 zeros ? text::FormatString(text::kStrWipePassZeros, {})
                                       : text::FormatString(text::kStrWipePass, {i}));
            failure_ = OverwritePass(fd, extents, zeros ? PassKind::Zeros : PassKind::Transform,
                                     last ? lastKey_ : key_, buffer_);
            if (failure_.number)
                return Outcome::Failed;
        }
        return Outcome::Done;
    }

    void Finish(UniqueFd fd) {
        if (::ftruncate(fd.get(), 0) != 0)
            return Fail(text::kErrSetFilePointer, {0UL, static_cast<long>(errno)});
        // The platform's zero time: nothing of when the file was written stays with the inode.
        const timespec zero[2] = {{0, 0}, {0, 0}};
        if (::futimens(fd.get(), zero) != 0) {
            std::string message =
                FormatFailure("WipeFile", text::kErrSetFileTime, {static_cast<long>(errno)});
            AddMsgToLog(host_, App().programLog.get(), message);
            host_.AddStatusLine(message);
        }
        fd.reset();
        if (::unlink(path_.c_str()) != 0)
            return Fail(text::kErrDeleteFile, {path_, static_cast<long>(errno)});
        Removed();
    }

    void RemoveLink() {
        if (::unlink(path_.c_str()) != 0)
            return Fail(text::kErrDeleteFile, {path_, static_cast<long>(errno)});
        host_.AddStatusLine(
            text::FormatString(text::kStrSymlinkRemoved, {PathFindFileName(path_)}));
        Removed();
    }

    void Removed() {
        if (!params_.keepFolders)
            RemoveEmptyFolders(path_);
        CountDone();
        done_ = true;
        SetLastErrorNumber(0);
    }

    static bool RandomKey(std::uint8_t (&key)[kDesKeySize]) {
        for (int attempt = 0; attempt < 8; ++attempt)
            if (::getrandom(key, sizeof key, 0) == static_cast<ssize_t>(sizeof key))
                return true;
        return false;
    }

    int SkipLine(std::uint32_t attributes) const {
        if ((params_.attributeSkip & kAttrReadOnly) && (attributes & kAttrReadOnly))
            return text::kStrSkippedReadOnly;
        if ((params_.attributeSkip & kAttrSystem) && (attributes & kAttrSystem))
            return text::kStrSkippedSystem;
        if ((params_.attributeSkip & kAttrHidden) && (attributes & kAttrHidden))
            return text::kStrSkippedHidden;
        return 0;
    }

    void Fail(int number, std::initializer_list<text::FormatArg> details) {
        ReportFailure(host_, "WipeFile", LogPolicy::Log, number, details);
        CountDone();
    }

    void CountDone() {
        if (counters_)
            counters_->bytesDone += size_;
    }

    Host& host_;
    std::string path_;
    const WipeParams& params_;
    JobCounters* counters_;
    std::uint8_t key_[kDesKeySize] = {};
    std::uint8_t lastKey_[kDesKeySize] = {};
    bool done_ = false;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> buffer_;
    PassFailure failure_;
};

// The "Date: %s, Size: %s bytes" text of the wipe question. A file that is not a regular one (a
// link, which is removed as such) is described without opening it.
std::optional<std::string> DescribeItem(Host& host, const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (std::optional<FileListItem> item = MakeFileListItem(path))
            return text::FormatString(text::kStrDateSize,
                                      {item->dateText, std::to_string(st.st_size)});
    }
    std::optional<FileSizeTime> record = Reported(host, GetFileSizeTime(path));
    if (!record)
        return std::nullopt;
    return text::FormatString(text::kStrDateSize, {record->dateTimeText, record->sizeText});
}

std::uint64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
               ? static_cast<std::uint64_t>(st.st_size)
               : 0;
}

} // namespace

bool WipeFile(Host& host, std::string_view path, const WipeParams& params, JobCounters* counters) {
    return FileWiper(host, path, params, counters).Run();
}

bool WipeOnSuccess(JobContext& ctx, const std::vector<std::string>& paths,
                   const WipeParams& params) {
    bool all = true;
    for (const std::string& path : paths) {
        if (AbortSeen())
            return false;
        ctx.Status(text::FormatString(text::kStrWiping, {FileNameOf(path)}), 2);
        if (!WipeFile(ctx.host, path, params)) {
            ctx.outcome.notWiped.push_back(path);
            all = false;
        }
    }
    return all;
}

bool WipeJob(JobContext& ctx, const FileList& selection, WipeSettings& settings) {
    Host& host = ctx.host;
    JobCounters& counters = ctx.counters;
    OutputGroups groups;
    if (!BuildOutputGroups(selection, groups, std::string_view(), std::nullopt,
                           settings.sortListView != 0))
        return ReportFailure(
            host, "WipeJob", LogPolicy::Log, text::kErrGlobalAlloc,
            {static_cast<unsigned long>(selection.size()), static_cast<long>(ENOMEM)});
    counters.bytesDone = 0;
    // The run page's bar and byte figures go from this total, as for every other job.
    counters.bytesTotal = 0;
    for (const FileListItem& item : selection)
        counters.bytesTotal += SizeOf(item.path);
    counters.files = static_cast<std::uint32_t>(selection.size());
    counters.filesLeft = static_cast<std::uint32_t>(selection.size());
    const WipeParams params = WipeParamsOf(settings);
    int lastFailure = 0;
    for (const GroupName& item : groups.begin()->names) {
        if (AbortRequested()) {
            SetLastErrorNumber(kUserAbort);
            return false;
        }
        const std::string& path = item.name;
        host.SetRunText(RunText::Input,
                        text::FormatString(text::kStrInputFile, {AbbreviatePath(path, 50)}));
        bool wipe = true;
        if (settings.confirmWipe) {
            std::optional<std::string> description = DescribeItem(host, path);
            if (!description)
                return false;
            wipe = host.AskWipeItem({path, *description, {}}, settings.confirmWipe);
            if (!wipe)
                counters.bytesDone += SizeOf(path);
        }
        if (wipe) {
            ctx.Status(text::FormatString(text::kStrWiping, {PathFindFileName(path)}), 2);
            if (!WipeFile(host, path, params, &counters)) {
                if (AbortRequested()) {
                    SetLastErrorNumber(kUserAbort);
                    return false;
                }
                lastFailure = GetLastErrorNumber();
                ctx.outcome.notWiped.push_back(path);
            }
        }
        std::uint32_t left = counters.filesLeft > 0 ? --counters.filesLeft : 0;
        host.SetRunText(RunText::FilesLeft, text::FormatString(text::kStrFilesLeft, {left}));
    }
    // Every item was tried; the ones left in place make the job a failure all the same.
    SetLastErrorNumber(lastFailure);
    return lastFailure == 0;
}

} // namespace vaultine

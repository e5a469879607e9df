/*
 * Lines of a run are collected in a temporary working copy and reach the real log only at the end.
 * CreateFileLog seeds that copy with the target's content and notes its size; AddMsgToLog then
 * writes at its end under the log's mutex. MergeAndCloseLogFile either appends just the lines past
 * the seeded size to the target or copies the whole working copy to another name, while
 * DiscardFileLog drops it. LimitLogFileSize works on the log itself and takes the same file lock
 * as the append, so cutting and appending exclude each other.
 */
#include "core/log/file_log.h"

#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vaultine {

namespace {

std::string Str(std::string_view s) {
    return std::string(s);
}

// Copies the target's content into the freshly created working copy.
int SeedFrom(std::string_view target, int out) {
    // No target, or one that does not exist yet, is not an error: the working copy then starts
    // empty.
    if (target.empty())
        return 0;
    int in = ::open(Str(target).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno == ENOENT ? 0 : errno;
    int err = CopyAll(in, out);
    ::close(in);
    return err;
}

// Opens `name` for appending with the file's exclusive lock held. A file replaced while this
// waited for the lock (another program cut it to size) is opened again, so nothing is appended
// to a file that no longer has the name.
int OpenLockedForAppend(const std::string& name, UniqueFd& out) {
    // A round that finds the name changed closes its descriptor, which also gives up the lock on
    // the old file. If the name is gone altogether, the next round's O_CREAT makes the file anew.
    for (;;) {
        UniqueFd fd(
            ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, CreationMode()));
        if (!fd)
            return errno;
        while (::flock(fd.get(), LOCK_EX) != 0)
            if (errno != EINTR)
                return errno;
        struct stat held {
        }, named{};
        if (::fstat(fd.get(), &held) != 0)
            return errno;
        // Device and inode together identify a file. LimitLogFileSize renames a new file over the
        // log, so a waiter here can wake up holding the lock of the old inode; bytes written there
        // would vanish with it.
        if (::stat(name.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            out = std::move(fd);
            return 0;
        }
    }
}

// Appends the working copy's lines from `from` on to `target`.
int AppendRunLines(const std::string& workingName, std::uint64_t from, const std::string& target) {
    UniqueFd in(::open(workingName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return errno;
    // CopyAll below goes on from this position. With 1200 bytes seeded and 80 added since, only
    // those 80 are copied.
    if (::lseek(in.get(), static_cast<off_t>(from), SEEK_SET) < 0)
        return errno;
    UniqueFd out;
    if (int err = OpenLockedForAppend(target, out))
        return err;
    // Lines in one write each would do; one copy under the lock keeps the run's lines together.
    if (int err = CopyAll(in.get(), out.get()))
        return err;
    // The lock is held until `out` closes on return, so the data is synced before another program
    // can get at the file.
    return ::fdatasync(out.get()) == 0 ? 0 : errno;
}

} // namespace

std::unique_ptr<FileLog> CreateFileLog(Host& host, std::string_view target,
                                       std::string_view folder) {
    auto log = std::make_unique<FileLog>();
    std::optional<NamedFile> working = Reported(host, CreateNamedTemp(folder, ".txt"));
    if (!working)
        return nullptr;
    log->workingName = std::move(working->path);
    // The descriptor is a plain number from here on; CloseWorkingCopy is what closes it for a log
    // that was handed out.
    log->fd = working->fd.release();
    log->seededFrom = Str(target);
    if (int err = SeedFrom(target, log->fd); err != 0) {
        ::close(log->fd);
        ::unlink(log->workingName.c_str());
        ReportFailure(host, "CreateFileLog", LogPolicy::ShowOnly, text::kErrCreateFileWrite,
                      {log->workingName, static_cast<long>(err)});
        return nullptr;
    }
    struct stat st {};
    // Marks where this run's own lines begin; it has to be taken after seeding and before the
    // first AddMsgToLog.
    log->seededSize = ::fstat(log->fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    SetLastErrorNumber(0);
    return log;
}

bool AddMsgToLog(Host& host, FileLog* log, std::string_view message) {
    if (!log)
        return false;
    std::lock_guard guard(log->lock);
    // CloseWorkingCopy sets the descriptor to -1 under this same mutex, so a late message is
    // refused instead of going to a closed or reused descriptor.
    if (log->fd < 0)
        return false;
    if (::lseek(log->fd, 0, SEEK_END) < 0)
        return ReportFailure(host, "AddMsgToLog", LogPolicy::ShowOnly, text::kErrSetFilePointer,
                             {2UL, static_cast<long>(errno)});
    // One write of text and line end, so a line is never split by a failure between the two.
    std::string line(message);
    line += "\r\n";
    if (!WriteAll(log->fd, line.data(), line.size()))
        return ReportFailure(
            host, "AddMsgToLog", LogPolicy::ShowOnly, text::kErrWriteFile,
            {static_cast<unsigned long>(message.size()), static_cast<long>(errno)});
    ++log->added;
    // Success clears the last-error number, so a caller that still needs an earlier number must
    // read it before logging.
    SetLastErrorNumber(0);
    return true;
}

namespace {

// Closes the working copy; no line can be added after.
void CloseWorkingCopy(FileLog& log) {
    std::lock_guard guard(log.lock);
    if (log.fd >= 0)
        ::close(log.fd);
    log.fd = -1;
}

// `op` is the public function named in the report. A working copy that is already gone counts as
// deleted.
void DeleteWorkingCopy(Host& host, const FileLog& log, const char* op) {
    if (::unlink(log.workingName.c_str()) != 0 && errno != ENOENT)
        ReportFailure(host, op, LogPolicy::ShowOnly, text::kErrDeleteFile,
                      {log.workingName, static_cast<long>(errno)});
}

} // namespace

void DiscardFileLog(Host& host, std::unique_ptr<FileLog> log) {
    if (!log)
        return;
    CloseWorkingCopy(*log);
    DeleteWorkingCopy(host, *log, "DiscardFileLog");
}

bool MergeAndCloseLogFile(Host& host, std::unique_ptr<FileLog> log, std::string_view target,
                          LogKind kind, bool loggedIn, const StoreMergedName& store) {
    if (!log)
        return true;
    CloseWorkingCopy(*log);
    std::string name(target);
    for (;;) {
        // Appending keeps what other programs added to the target since the seeding; replacing it
        // with the working copy would lose that. A different name gets the whole copy, seeded
        // lines included.
        int err = !log->seededFrom.empty() && name == log->seededFrom
                      ? AppendRunLines(log->workingName, log->seededSize, name)
                      : CopyFileReplace(log->workingName, name);
        if (err == 0) {
            // The names differ only after the user picked another file in the dialog below, so the
            // offer to remember the new name never follows a plain merge.
            if (loggedIn && name != target && store) {
                std::string question = text::FormatString(
                    text::kStrUpdateRegistryKey,
                    {kind == LogKind::ProgramLog ? "LogFile" : "ListFile", name});
                if (host.AskQuestion("Vaultine", question))
                    store(kind, name);
            }
            break;
        }
        ReportFailure(host, "MergeAndCloseLogFile", LogPolicy::ShowOnly, text::kErrCopyFile,
                      {log->workingName, name, static_cast<long>(err)});
        SaveFileRequest request;
        request.startName = name;
        if (kind == LogKind::ProgramLog) {
            request.filter = text::LoadString(text::kStrLogFilesFilter);
            request.title = text::LoadString(text::kStrLogFileSaveTitle);
            request.defaultExtension = "log";
        } else {
            request.filter = text::LoadString(text::kStrDecryptionListFilter);
            request.title = text::LoadString(text::kStrEncryptedListSaveTitle);
            request.defaultExtension = "dec";
        }
        // The loop ends on a successful merge or when this dialog is cancelled. In both cases the
        // working copy is deleted and the result is true.
        std::optional<std::string> chosen = host.AskSaveFileName(request);
        if (!chosen)
            break;
        name = *chosen;
    }
    DeleteWorkingCopy(host, *log, "MergeAndCloseLogFile");
    SetLastErrorNumber(0);
    return true;
}

bool LimitLogFileSize(Host& host, std::string_view file, std::uint32_t limitKb) {
    const char* op = "LimitLogFileSize";
    int in = ::open(Str(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return ReportFailure(host, op, LogPolicy::ShowOnly, text::kErrCreateFileRead,
                             {file, static_cast<long>(errno)});
    // Another program appending its lines waits until the cut file has replaced this one.
    while (::flock(in, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        // Saved first because close may change errno.
        int err = errno;
        ::close(in);
        return ReportFailure(host, op, LogPolicy::ShowOnly, text::kErrGetFileSize,
                             {static_cast<long>(err)});
    }
    // Widened before multiplying: in 32 bits a limit of 4194304 KB would wrap to 0.
    const std::uint64_t limit = static_cast<std::uint64_t>(limitKb) * 1024;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (size <= limit) {
        ::close(in);
        SetLastErrorNumber(0);
        return true;
    }
    // The newest bytes go to a new file beside the log, which then replaces it whole.
    UniqueFd input(in);
    // Declared after `input`, so it is destroyed first; the old file's lock lasts until the new
    // file is in place or given up.
    AtomicFile out;
    if (int err = out.OpenFor(file))
        return ReportFailure(host, op, LogPolicy::ShowOnly, text::kErrCreateFileWrite,
                             {out.TempName(), static_cast<long>(err)});
    // Skips the oldest bytes: with a limit of 64 KB (65536) and a size of 70000, copying starts at
    // 4464. The cut goes by bytes, so the first line kept may be a partial one.
    if (::lseek(in, static_cast<off_t>(size - limit), SEEK_SET) < 0)
        return ReportFailure(host, op, LogPolicy::ShowOnly, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(size - limit), static_cast<long>(errno)});
    if (int err = CopyAll(in, out.fd()))
        return ReportFailure(host, op, LogPolicy::ShowOnly, text::kErrWriteFile,
                             {static_cast<unsigned long>(limit), static_cast<long>(err)});
    if (int err = out.Commit(file, CreationMode()))
        return ReportFailure(host, op, LogPolicy::ShowOnly, text::kErrCopyFile,
                             {out.TempName(), file, static_cast<long>(err)});
    SetLastErrorNumber(0);
    return true;
}

// A relative XDG_STATE_HOME is ignored in favour of the home folder. The result ends in a slash,
// or is empty when no home folder is found either.
std::string DefaultLogFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && *state == '/')
        base = state;
    else if (std::optional<std::string> home = GetHomeFolder())
        base = *home + "/.local/state";
    else
        return {};
    return base + "/Holmcrest/Vaultine/";
}

} // namespace vaultine

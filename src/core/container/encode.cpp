#include "core/container/encode.h"

#include "core/config/key_set.h"
#include "core/config/setting_codes.h"
#include "core/container/compression.h"
#include "core/container/entry_encoder.h"
#include "core/container/entry_names.h"
#include "core/container/entry_queue.h"
#include "core/container/existing_items.h"
#include "core/container/existing_key.h"
#include "core/container/file_kind.h"
#include "core/container/gzip_stream.h"
#include "core/container/listing.h"
#include "core/container/sfx_stub.h"
#include "core/crypto/block_cipher.h"
#include "core/crypto/cipher_stream.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/log/file_log.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace vaultine {

namespace {

// Past a point threads only add memory (each keeps a compressor) on this class of machine.
constexpr unsigned kMaxEncodeThreads = 16;

std::string DateSizeText(const std::string& date, const std::string& size) {
    return text::FormatString(text::kStrDateSize, {date, size});
}

// Runs that write one container go one after the other: two runs adding to it at once would each
// copy the entries they read, and the later rename would drop the other's new entry. The folder is
// locked rather than the container, because the rename gives the container a new inode (a lock on
// the old one would go unseen) and because the container may not exist yet.
class OutputLock {
  public:
    bool Acquire(JobContext& ctx, const std::string& target) {
        folder_.reset(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder_ || Try())
            return true; // a missing folder is reported when the container is created
        if (errno != EWOULDBLOCK)
            return true; // a file system without locks: there is nothing to wait for
        ctx.Warn(text::FormatString(text::kStrWaitingForLock, {target}));
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (AbortSeen())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (Try() || (errno != EWOULDBLOCK && errno != EINTR))
                return true;
            auto waited = std::chrono::steady_clock::now() - start;
            if (ctx.lockWaitSeconds && waited >= std::chrono::seconds(ctx.lockWaitSeconds))
                return ReportFailure(ctx.host, "encode", LogPolicy::Log, text::kErrLockTimeout,
                                     {target, static_cast<unsigned long>(ctx.lockWaitSeconds)});
        }
    }

  private:
    bool Try() { return ::flock(folder_.get(), LOCK_EX | LOCK_NB) == 0; }
    UniqueFd folder_; // closing it releases the lock
};

// The warning for an input that is the job's output, whose name would not come back from the
// container, or that cannot be read as a file, or 0 for one that can (or that is gone, which the
// header's failure reports). A link to a file is read as the file. One stat serves every check.
int LeftOutLine(const std::string& input, const std::string& outputPath,
                const struct stat& output) {
    // The job's own output is never one of its inputs: it would be read while it is replaced,
    // and wiped once it is complete (an all-zero record describes no output).
    if (input == outputPath)
        return text::kStrInputIsOutput;
    switch (StoredNameProblem(input)) {
    case StoredNameTrip::Backslash:
        return text::kStrNameBackslashLeftOut;
    case StoredNameTrip::NotUtf8:
        return text::kStrNameNotUtf8LeftOut;
    case StoredNameTrip::Ok:
        break;
    }
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0) {
        struct stat link {};
        return ::lstat(input.c_str(), &link) == 0 && S_ISLNK(link.st_mode)
                   ? text::kStrDanglingLinkLeftOut
                   : 0;
    }
    if (output.st_ino != 0 && st.st_dev == output.st_dev && st.st_ino == output.st_ino)
        return text::kStrInputIsOutput;
    if (S_ISREG(st.st_mode))
        return 0;
    if (S_ISDIR(st.st_mode)) {
        struct stat link {};
        return ::lstat(input.c_str(), &link) == 0 && S_ISLNK(link.st_mode)
                   ? text::kStrFolderLinkLeftOut
                   : 0;
    }
    return text::kStrNotRegularLeftOut;
}

// Replace decision for an input whose name is already in the container.
bool ShouldReplace(JobContext& ctx, EncryptionSettings& s, const ArcEntry& entry,
                   const std::string& input, const FileSizeTime& info) {
    const std::uint64_t inputSeconds = info.times.lastWrite / 10000000ULL;
    const std::uint64_t entrySeconds = entry.time; // seconds since 1970 of the stored time
    const std::uint64_t inputUnix =
        inputSeconds >= static_cast<std::uint64_t>(kFileTimeEpochOffset)
            ? inputSeconds - static_cast<std::uint64_t>(kFileTimeEpochOffset)
            : 0;
    switch (ChooseForStoredEntry(s.modeReplace, inputUnix, entrySeconds)) {
    case ExistingItemChoice::Ask: {
        ItemQuestion q{input, DateSizeText(entry.dateText, entry.originalSizeText),
                       DateSizeText(info.dateTimeText, info.sizeText)};
        return ctx.host.AskReplaceItem(q, s.modeReplace);
    }
    case ExistingItemChoice::Replace:
        return true;
    case ExistingItemChoice::Keep:
        break;
    }
    return false;
}

} // namespace

std::string OutputPathOf(std::string_view groupName, const EncryptionSettings& s) {
    std::string name(groupName);
    if (!s.convertToSfx)
        return name;
    const bool windows = CodeAs<SfxTarget>(s.sfxTarget) == SfxTarget::Windows;
    std::string ext(PathFindExtension(name));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (ext == (windows ? ".EXE" : ".RUN"))
        return name;
    return windows ? text::FormatString(text::kStrNameDotExe, {name}) : name + ".run";
}

namespace {

// Checks the input and the cipher choice of an entry and makes what its task needs.
// `inputStat` is the open input's status.
std::optional<EntryJob> PrepareEntry(JobContext& ctx, EntryHeader& header, UniqueFd input,
                                     const struct stat& inputStat, const CipherRow*& row) {
    const char* op = "add";
    // Only a regular file is read (a pipe that took the file's place would never end).
    int err = 0;
    if (!S_ISREG(inputStat.st_mode))
        err = S_ISDIR(inputStat.st_mode) ? EISDIR : EINVAL;
    if (err) {
        ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileRead,
                      {NativeEntryName(header.name), static_cast<long>(err)});
        return std::nullopt;
    }
    EntryJob job;
    job.input = std::move(input);
    job.size = static_cast<std::uint64_t>(inputStat.st_size);
    job.compress = header.compressionType == kCompZip;
    const bool encrypt = header.encryptionType != kEncNone;
    header.iv = ctx.iv;
    row = nullptr;
    if (encrypt) {
        // Any mode but CBC runs ECB, and any order but EEE runs EDE.
        row = FindCipher(header.encryptionType,
                         header.encryptionMode == kModeCbc ? kModeCbc : kModeEcb,
                         header.encryptionOrder == kOrderEee ? kOrderEee : kOrderEde);
        if (!row || !row->kind || !row->writable) {
            ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCannotEncrypt,
                          {static_cast<int>(header.encryptionType)});
            return std::nullopt;
        }
        job.cipher = ctx.Cipher(*row->kind, row->mode == kModeCbc, header.iv.data());
    }
    job.readStage = job.compress ? "zip"
                    : encrypt    ? DriverNameOf(header.encryptionType)
                                 : "CopyTmpFile2ArcFile";
    return job;
}

// `count` bytes from one file's read position to the other's write position.
bool CopyBytes(JobContext& ctx, int from, int to, std::uint64_t count) {
    std::vector<std::uint8_t> buffer(kCopyPiece);
    std::uint64_t left = count;
    while (left) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyPiece));
        if (const ssize_t got = ReadFull(from, buffer.data(), piece);
            got != static_cast<ssize_t>(piece))
            return Report(ctx.host, ReadFailure("copy", static_cast<unsigned long>(piece),
                                                got < 0 ? static_cast<long>(errno) : 0));
        if (!WriteAll(to, buffer.data(), piece))
            return ReportFailure(ctx.host, "copy", LogPolicy::Log, text::kErrWriteFile,
                                 {static_cast<unsigned long>(piece), static_cast<long>(errno)});
        left -= piece;
    }
    return true;
}

} // namespace

bool copy(JobContext& ctx, int oldContainer, int newContainer, const EntryHeader& header) {
    EntryHeader out = header;
    if (header.magic != kEntryMagic) {
        // A legacy entry takes the current layout: its name with a terminating zero.
        out.magic = kEntryMagic;
        out.nameLength = static_cast<std::uint32_t>(header.name.size() + 1);
        out.extraLength = 0;
        out.extra.clear();
    }
    return Reported(ctx.host, write_header(newContainer, out)) &&
           CopyBytes(ctx, oldContainer, newContainer, header.storedSize);
}

bool encode(JobContext& ctx, std::string_view outputPathView, const OutputGroup& group,
            EncryptionSettings& s, std::vector<std::string>* stored) {
    const char* op = "encode";
    const std::string outputPath(outputPathView);
    if (!IsWritableType(s.encryptionType))
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCannotEncrypt,
                             {static_cast<int>(s.encryptionType)});
    if (s.encryptionType != kEncNone &&
        (s.encryptionMode > kModeCbc || s.encryptionOrder > kOrderEee))
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrBadCipherChoice,
                             {static_cast<unsigned long>(s.encryptionMode),
                              static_cast<unsigned long>(s.encryptionOrder)});
    ctx.ShowPath(RunText::Output, text::kStrOutputFile, outputPath);
    OutputLock lock;
    if (!lock.Acquire(ctx, outputPath))
        return false;

    // An existing output: add to it, or start a new one.
    ArcEntryList existing;
    ContainerKind oldKind;
    bool adding = false;
    struct stat outputStat {};
    if (::lstat(outputPath.c_str(), &outputStat) == 0) {
        ExistingOutputRule choice = CodeAs<ExistingOutputRule>(s.modeOverwrite);
        while (choice == ExistingOutputRule::Ask) {
            std::optional<FileSizeTime> info = Reported(ctx.host, GetFileSizeTime(outputPath));
            ItemQuestion q{outputPath,
                           info ? DateSizeText(info->dateTimeText, info->sizeText) : std::string(),
                           {}};
            OutputExistsAnswer answer = ctx.host.AskOutputExists(q, s.modeOverwrite);
            if (answer != OutputExistsAnswer::Cancel) {
                choice = answer == OutputExistsAnswer::Add ? ExistingOutputRule::Add
                                                           : ExistingOutputRule::New;
                break;
            }
            bool stand = !s.confirmCancel ||
                         ctx.host.AskConfirmCancel(text::LoadString(text::kStrAskAbortThread),
                                                   s.confirmCancel);
            if (stand) {
                ctx.stop.request_stop();
                ctx.Status(text::FormatString(text::kStrThreadAborted, {ctx.threadId}), 1);
                SetLastErrorNumber(kUserAbort);
                return false;
            }
            // Not cancelled after all: the question again.
        }
        if (choice == ExistingOutputRule::Add) {
            oldKind = ClassifyContainer(outputPath);
            if (oldKind.kind == kKindUnknown) {
                if (GetLastErrorNumber() == 0) // readable, but no container
                    ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrNotAContainer,
                                  {outputPath});
                return false;
            }
            if (!GetArcFiles(ctx.host, existing, outputPath, true))
                return false;
            adding = true;
        }
    }
    UniqueFd old;
    if (adding) {
        old.reset(::open(outputPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (!old)
            return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileRead,
                                 {outputPath, static_cast<long>(errno)});
        // Entries under two keys open for no one key: adding under another key is asked first.
        if (s.encryptionType != kEncNone) {
            KeyFit fit = TryKeyOnEntries(ctx, old.get(), oldKind, s.encryptionType);
            if (fit == KeyFit::Failed)
                return false;
            if (fit == KeyFit::DoesNotOpen && !ctx.host.AskAddUnderOtherKey(outputPath))
                return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrKeyDoesNotOpen,
                                     {outputPath});
        }
    }

    // A new container in place of a file that is one of its own inputs would destroy that input:
    // nothing is written, each input says why, and the job tells that not everything was done.
    if (!adding && outputStat.st_ino != 0 &&
        std::any_of(group.names.begin(), group.names.end(), [&](const GroupName& item) {
            return LeftOutLine(item.name, outputPath, outputStat) == text::kStrInputIsOutput;
        })) {
        for (const GroupName& item : group.names) {
            const bool isOutput =
                LeftOutLine(item.name, outputPath, outputStat) == text::kStrInputIsOutput;
            ctx.Warn(
                text::FormatString(isOutput ? text::kStrInputIsOutput : text::kStrOutputIsInput,
                                   {item.name, outputPath}));
            ++ctx.outcome.notEncrypted;
            if (ctx.counters.filesLeft)
                --ctx.counters.filesLeft;
        }
        ctx.ShowFilesLeft();
        SetLastErrorNumber(0);
        return true;
    }

    AtomicFile temp;
    if (int err = temp.OpenFor(outputPath))
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileWrite,
                             {temp.TempName(), static_cast<long>(err)});
    // Adding keeps the kind of the file: a self-extracting one keeps the stub it has unless a
    // new one is asked for.
    const bool keepStub = adding && !s.convertToSfx && oldKind.kind == kKindSfx;
    const bool sfx = s.convertToSfx != 0 || keepStub;
    if (keepStub) {
        if (::lseek(old.get(), 0, SEEK_SET) < 0)
            return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrSetFilePointer,
                                 {0UL, static_cast<long>(errno)});
        if (!CopyBytes(ctx, old.get(), temp.fd(), oldKind.offset))
            return false;
    } else if (sfx && !AppendSfxStub(temp.fd(), CodeAs<SfxTarget>(s.sfxTarget))) {
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCannotCreateSfx,
                             {temp.TempName()});
    }

    std::vector<std::string> written;
    EntryQueue queue(ctx, temp.fd(),
                     std::min(ctx.threads ? ctx.threads : DefaultThreadCount(), kMaxEncodeThreads));
    for (const GroupName& item : group.names) {
        const std::string& input = item.name;
        auto passOver = [&](int line) {
            // The output among the inputs is not encrypted into itself, nor is a name that would
            // not come back; the job tells that not everything was done.
            const bool isOutput = line == text::kStrInputIsOutput;
            const bool undone = isOutput || line == text::kStrNameBackslashLeftOut ||
                                line == text::kStrNameNotUtf8LeftOut;
            std::string said = isOutput ? text::FormatString(line, {input, outputPath})
                                        : text::FormatString(line, {input});
            return queue.Then([&ctx, undone, text = std::move(said)] {
                ctx.Warn(text);
                if (undone)
                    ++ctx.outcome.notEncrypted;
                if (ctx.counters.filesLeft)
                    --ctx.counters.filesLeft;
                ctx.ShowFilesLeft();
                return true;
            });
        };
        if (int line = LeftOutLine(input, outputPath, outputStat)) {
            passOver(line);
            continue;
        }
        // One open file gives the header, the sizes and the data, so they describe one file.
        UniqueFd in = OpenInput(ctx.host, input);
        EntryHeader header;
        struct stat inputStat {};
        if (!in || !GetHeader(ctx.host, header, input, in.get(), s, &inputStat))
            return false;
        // The size and time as texts only where a question or a line may show them.
        std::optional<FileSizeTime> info;
        if (adding && !(info = Reported(ctx.host, GetFileSizeTime(in.get()))))
            return false;
        std::uint64_t size = 0;
        bool write = true;
        if (adding) {
            size = static_cast<std::uint64_t>(info->sizeLow) |
                   static_cast<std::uint64_t>(info->sizeHigh) << 32;
            // An entry of an earlier build holds the path as it was given ('/', UTF-8).
            ArcEntry* entry = FindArcEntry(header.name, existing);
            if (!entry)
                entry = FindArcEntry(input, existing);
            if (entry) {
                write = ShouldReplace(ctx, s, *entry, input, *info);
                if (write) {
                    std::string line = text::FormatString(
                        text::kStrReplacing,
                        {FileNameOf(input), DateSizeText(entry->dateText, entry->originalSizeText),
                         FileNameOf(input), DateSizeText(info->dateTimeText, info->sizeText)});
                    RemoveArcEntry(std::string(entry->name), existing);
                    queue.Then([&ctx, line] {
                        ctx.Status(line, 2);
                        return true;
                    });
                }
            }
        }
        if (write) {
            const CipherRow* row = nullptr;
            std::optional<EntryJob> job = PrepareEntry(ctx, header, std::move(in), inputStat, row);
            if (!job)
                return false;
            if (!adding)
                size = job->size;
            if (!queue.Add(std::move(header), std::move(*job), row))
                return false;
            written.push_back(input);
        }
        if (!queue.Then([&ctx, size] {
                ctx.counters.bytesDone += size;
                if (ctx.counters.filesLeft)
                    --ctx.counters.filesLeft;
                ctx.ShowFilesLeft();
                return true;
            }))
            return false;
    }
    if (!queue.Flush())
        return false;
    if (written.empty()) {
        SetLastErrorNumber(0);
        return true; // nothing new: the output stays as it was
    }

    // The kept entries of the old container follow the new ones, in their old order.
    if (adding) {
        if (::lseek(old.get(), static_cast<off_t>(oldKind.offset), SEEK_SET) < 0)
            return ReportFailure(
                ctx.host, op, LogPolicy::Log, text::kErrSetFilePointer,
                {static_cast<unsigned long>(oldKind.offset), static_cast<long>(errno)});
        for (;;) {
            EntryHeader h;
            std::uint32_t length = 0;
            ReadHeaderResult r = read_header(ctx.host, old.get(), h, length, oldKind.kind);
            if (r == ReadHeaderResult::End)
                break;
            if (r == ReadHeaderResult::Failed)
                return false;
            if (FindArcEntry(h.name, existing)) {
                ctx.Status(text::FormatString(text::kStrCopying, {EntryFileName(h.name)}), 2);
                if (!copy(ctx, old.get(), temp.fd(), h))
                    return false;
            } else if (::lseek(old.get(), h.storedSize, SEEK_CUR) < 0) {
                return ReportFailure(
                    ctx.host, "skip", LogPolicy::Log, text::kErrSetFilePointer,
                    {static_cast<unsigned long>(h.storedSize), static_cast<long>(errno)});
            }
        }
    }
    const std::uint8_t end[2] = {0, 0};
    if (!WriteAll(temp.fd(), end, 2))
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrWriteFile,
                             {2UL, static_cast<long>(errno)});
    if (int err = temp.Commit(outputPath, CreationMode(sfx ? 0777 : 0666)))
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCopyFile,
                             {temp.TempName(), outputPath, static_cast<long>(err)});
    if (ctx.outputList)
        AddMsgToLog(ctx.host, ctx.outputList, outputPath);
    if (ctx.createdOutputs) {
        auto& list = *ctx.createdOutputs;
        auto at = std::lower_bound(list.begin(), list.end(), outputPath);
        if (at == list.end() || *at != outputPath)
            list.insert(at, outputPath);
    }
    if (stored)
        *stored = std::move(written);
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine

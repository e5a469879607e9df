#include "core/container/decode.h"

#include "core/config/key_set.h"
#include "core/config/setting_codes.h"
#include "core/container/compression.h"
#include "core/container/encode.h"
#include "core/container/entry_names.h"
#include "core/container/file_kind.h"
#include "core/container/gzip_stream.h"
#include "core/container/output_folders.h"
#ifndef VAULTINE_COMPACT
#include "core/container/work_pool.h"
#endif
#include "core/crypto/block_cipher.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/crc32.h"
#include "core/io/date_text.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <zlib.h>

namespace vaultine {

namespace {

constexpr std::size_t kCopyPiece = 32768;

// The decoding stages of one entry's data in one pass. The check value is the CRC-32 of what the
// cipher wrote (of the stored bytes when nothing was enciphered); `sink` gets the final bytes.
// Nothing is shown here: a failure leaves its report in `report`, for the thread that talks to
// the host, so an entry may be decoded on a pool thread.
struct EntryDecodeResult {
    bool ok = false;
    bool damaged = false; // the compressed stream broke; reported after the check value
    bool enciphered = false;
    bool oversize = false; // past the original size in the header; stopped there
    std::uint32_t crc = 0;
    std::uint32_t plainCrc = 0;   // of the final bytes
    std::uint64_t size = 0;       // bytes the last stage produced
    std::function<bool()> report; // a failure's report (false); none after an abort
};

// The cipher stream of an entry under the job's key, or none for a combination no row takes (its
// stored bytes are read as they are).
std::unique_ptr<BlockCipher> EntryCipher(JobContext& ctx, const EntryHeader& h) {
    const CipherRow* row = FindCipher(h.encryptionType, h.encryptionMode, h.encryptionOrder);
    if (!row || !row->kind)
        return nullptr;
    return ctx.Cipher(*row->kind, h.encryptionMode == kModeCbc, h.iv.data());
}

// The status lines of an entry's stages, before its data is decoded.
void AnnounceEntry(JobContext& ctx, const EntryHeader& h) {
    if (!ctx.WantsStatus(2))
        return;
    const CipherRow* row = FindCipher(h.encryptionType, h.encryptionMode, h.encryptionOrder);
    const std::string fileName = FileNameOf(h.name);
    if (row && row->kind)
        ctx.Status(text::FormatString(row->decryptMessage, {fileName}), 2);
    if (h.compressionType == kCompZip)
        ctx.Status(text::FormatString(text::kStrDecompressing, {fileName}), 2);
}

#ifndef VAULTINE_COMPACT
// A small compressed entry read whole is inflated whole (InflateWhole) from what the cipher let
// out, gathered here, into a buffer the size of the original: up to this size, which with 16
// threads keeps the buffers under 16 MiB. Each thread keeps its buffers while they are small.
constexpr std::uint64_t kWholeInflateMax = 512 * 1024;

struct WholeBuffers {
    std::vector<std::uint8_t> gathered, inflated;
    void Trim() {
        constexpr std::size_t kKept = 256 * 1024;
        if (gathered.capacity() > kKept)
            std::vector<std::uint8_t>().swap(gathered);
        if (inflated.capacity() > kKept)
            std::vector<std::uint8_t>().swap(inflated);
        gathered.clear();
    }
};
thread_local WholeBuffers t_whole;
#endif

// The stored data comes from `container` at its read position (or at `offset`, leaving the
// position alone), or from `stored` when given.
EntryDecodeResult DecodeEntryData(JobContext& ctx, int container, const EntryHeader& h,
                                  std::unique_ptr<BlockCipher> cipher, const ByteSink& sink,
                                  const std::vector<std::uint8_t>* stored = nullptr,
                                  off_t offset = -1) {
    EntryDecodeResult result;
    const bool compressed = h.compressionType == kCompZip;
    const bool enciphered = cipher != nullptr;
    const char* cipherName = DriverNameOf(h.encryptionType);
    Host& host = ctx.host;

    // The predecessor's entries are not held to their stated size.
    const bool bounded =
        compressed || h.encryptionType == kEncNone || IsOwnCipherType(h.encryptionType);
    JobCounters& c = ctx.counters;
    c.stage.runningBytes = 0;
    c.stage.checkValue = 0;
    std::uint32_t crc = 0;
    ByteSink out = [&](const std::uint8_t* d, std::size_t n) {
        // A small entry must not fill the disk: data past the stated size means damage.
        if (bounded && result.size + n > h.originalSize) {
            result.oversize = true;
            return false;
        }
        // Only an unenciphered entry is checked against the final bytes (extract's outcome).
        if (!enciphered)
            result.plainCrc = Crc32(result.plainCrc, d, n);
        result.size += n;
        c.stage.runningBytes = static_cast<std::uint32_t>(result.size);
        return sink(d, n);
    };
    std::unique_ptr<GzipInflater> inflater;
#ifndef VAULTINE_COMPACT
    const bool whole = stored && compressed && h.originalSize <= kWholeInflateMax;
#else
    const bool whole = false;
#endif
    if (compressed && !whole)
        inflater = std::make_unique<GzipInflater>(out);
#ifndef VAULTINE_COMPACT
    if (whole)
        t_whole.gathered.clear(); // an entry that failed before may have left some
#endif
    GzipInflater::Status inflateStatus = GzipInflater::Status::Ok;
    std::unique_ptr<CipherStreamDecoder> decoder;
    // What leaves the cipher stage: counted for the check value, then decompressed.
    // A broken compressed stream stops the output but not the cipher: with a wrong key the
    // check value must still be computed, so the check decides which message is right.
    ByteSink afterCipher = [&](const std::uint8_t* d, std::size_t n) {
        // The cipher stage keeps the check value of what it lets out.
        crc = decoder ? decoder->record().crc : Crc32(crc, d, n);
        c.stage.checkValue = crc;
        if (!compressed)
            return out(d, n) || result.oversize; // read on: the check value decides the message
#ifndef VAULTINE_COMPACT
        if (whole) {
            t_whole.gathered.insert(t_whole.gathered.end(), d, d + n);
            return true;
        }
#endif
        if (inflateStatus == GzipInflater::Status::Damaged || result.oversize)
            return true;
        inflateStatus = inflater->Write(d, n);
        return inflateStatus != GzipInflater::Status::WriteFailed || result.oversize;
    };
    if (enciphered) {
        decoder = std::make_unique<CipherStreamDecoder>(*cipher, afterCipher);
        result.enciphered = true;
    }

    auto fail = [&](const char* stage, int number, unsigned long count) {
        const long err = errno;
        result.report = [&host, stage, number, count, err] {
            return ReportFailure(host, stage, LogPolicy::Log, number, {count, err});
        };
        return result;
    };
    auto stageError = [&]() {
        return fail(compressed ? "unzip" : cipherName,
                    compressed ? text::kErrFwrite : text::kErrWriteFile, kCopyPiece);
    };
    std::vector<std::uint8_t> buffer(stored ? 0 : kCopyPiece);
    std::uint64_t left = h.storedSize;
    std::size_t at = 0;
    while (left) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyPiece));
        const std::uint8_t* data = nullptr;
        if (stored) {
            data = stored->data() + at; // the caller read it whole; no abort check per piece
            at += piece;
        } else {
            if (AbortSeen())
                return result;
            if (ReadFull(container, buffer.data(), piece, offset) != static_cast<ssize_t>(piece))
                return fail("CopyArcFile2TmpFile", text::kErrReadFile, piece);
            if (offset >= 0)
                offset += static_cast<off_t>(piece);
            data = buffer.data();
        }
        left -= piece;
        bool ok = decoder ? decoder->Write(data, piece) == CipherStreamDecoder::Status::Ok
                          : afterCipher(data, piece);
        if (!ok)
            return stageError();
    }
    if (decoder) {
        CipherStreamDecoder::Status status = decoder->Finish();
        if (status == CipherStreamDecoder::Status::Malformed) {
            result.report = [&host, cipherName, name = h.name,
                             length = static_cast<unsigned long>(decoder->streamLength()),
                             count = decoder->countByte()] {
                return ReportFailure(host, cipherName, LogPolicy::Log, text::kErrMalformedStream,
                                     {name, length, count});
            };
            return result;
        }
        if (status != CipherStreamDecoder::Status::Ok)
            return stageError();
    }
#ifndef VAULTINE_COMPACT
    if (whole) {
        // What InflateWhole does not take whole goes through the streaming inflater, which
        // then decides as it always did.
        const std::vector<std::uint8_t>& in = t_whole.gathered;
        t_whole.inflated.resize(h.originalSize);
        std::optional<std::size_t> made =
            InflateWhole(in.data(), in.size(), t_whole.inflated.data(), t_whole.inflated.size());
        bool written = true;
        if (made) {
            written = *made == 0 || out(t_whole.inflated.data(), *made);
        } else {
            inflater = std::make_unique<GzipInflater>(out);
            inflateStatus = inflater->Write(in.data(), in.size());
            written = inflateStatus != GzipInflater::Status::WriteFailed || result.oversize;
        }
        t_whole.Trim();
        if (!written)
            return stageError();
        if (made) {
            result.crc = crc;
            result.ok = true;
            return result;
        }
    }
#endif
    if (compressed && !result.oversize &&
        (inflateStatus == GzipInflater::Status::Damaged ||
         inflater->Finish() != GzipInflater::Status::Ok))
        result.damaged = true;
    result.crc = crc;
    result.ok = true;
    return result;
}

// The caller's side of a failed decoding: the report, or nothing after an abort.
bool Failed(const EntryDecodeResult& r) {
    return r.report ? r.report() : false;
}

bool IsChecked(const EntryHeader& h) {
    return IsOwnCipherType(h.encryptionType);
}

bool DamagedStream(Host& host) {
    return ReportFailure(host, "unzip", LogPolicy::ShowOnly, text::kErrGzread,
                         {static_cast<unsigned>(kCompressionStep)});
}

// Whether a decoded entry is whole and sound: its check value, its size against the header's, its
// compressed stream. Decrypting and verifying both judge an entry here, so they agree; a fault is
// reported (false). `shown` names the entry in the check value's message.
bool CheckDecodedEntry(Host& host, const EntryHeader& h, const EntryDecodeResult& r,
                       std::string_view shown) {
    if (!r.ok)
        return Failed(r);
    if (IsChecked(h) && r.crc != h.checkValue)
        return ReportFailure(host, "extract", LogPolicy::Log, text::kErrCrc,
                             {r.crc, h.checkValue, shown});
    if (r.oversize && h.compressionType == kCompZip)
        return ReportFailure(host, "unzip", LogPolicy::Log, text::kErrInflatesPastSize,
                             {h.name, static_cast<unsigned long>(h.originalSize)});
    if (r.oversize)
        return ReportFailure(host, "extract", LogPolicy::Log, text::kErrLongerThanStated,
                             {h.name, static_cast<unsigned long>(h.originalSize)});
    if (r.damaged)
        return DamagedStream(host);
    return true;
}

// The folder whose existing part the walk to an entry's folder may take as it is: the output
// folder, or for a name restored to its full path outside it, that path's own folder.
std::string WalkBase(const std::string& outputPath, const DecryptionSettings& s) {
    std::string folder = s.outputFolder;
    if (!folder.ends_with('/'))
        folder += '/';
    return outputPath.starts_with(folder) ? s.outputFolder : FolderOf(outputPath);
}

// Gives the checked file its name in `folder`; a folder on another file system (a mount point
// below the output folder) gets a copy made there the same way. 0 or the errno.
int PlaceFile(AtomicFile& file, int folder, const std::string& name, const timespec (&times)[2],
              mode_t mode, bool attributesSet) {
    int err = file.CommitAt(folder, name, attributesSet ? kModeAsSet : mode, Durability::Deferred);
    if (err != EXDEV)
        return err;
    AtomicFile copy;
    if ((err = copy.OpenAt(folder)) != 0)
        return err;
    if (::lseek(file.fd(), 0, SEEK_SET) < 0)
        return errno;
    if ((err = CopyAll(file.fd(), copy.fd())) != 0)
        return err;
    if (::futimens(copy.fd(), times) != 0)
        return errno;
    return copy.CommitAt(folder, name, mode, Durability::Deferred);
}

// The times an extracted file gets: the stored ones, or now.
void RestoredTimes(const EntryHeader& h, const DecryptionSettings& s, timespec (&times)[2]) {
    const FileTime now = FileTimeNow();
    const bool today = s.restoreFileTime == 1;
    times[0] = TimespecFromFileTime(today ? now : h.lastAccess);
    times[1] = TimespecFromFileTime(today ? now : h.lastWrite);
}

// The rest of an entry's extraction once its data was decoded into `out`: the check, the times,
// the name. Runs on the thread that talks to the host. `nearFolder` is the folder the file was
// made in, which is its own folder when `nearComplete`. `attributesSet`: the decoding thread gave
// the file its times and `mode` already.
bool FinishExtract(JobContext& ctx, const EntryHeader& h, const std::string& outputPath,
                   const DecryptionSettings& s, const std::string& base, AtomicFile& out,
                   int nearFolder, bool nearComplete, const EntryDecodeResult& r,
                   EntryOutcome* outcome, DecodeJobState* job, mode_t mode,
                   bool attributesSet = false) {
    const char* op = "extract";
    int err = 0;
    if (!CheckDecodedEntry(ctx.host, h, r, outputPath))
        return false;

    timespec times[2];
    RestoredTimes(h, s, times);
    if (!attributesSet && ::futimens(out.fd(), times) != 0)
        return ReportFailure(ctx.host, "SetFileTimeDate", LogPolicy::Log, text::kErrSetFileTime,
                             {static_cast<long>(errno)});
    FolderWalk made;
    int folder = nearFolder;
    if (!nearComplete) {
        made = WalkToFolder(base, outputPath, true);
        if (job)
            job->NoteMade(FolderOf(outputPath), made.made);
        if (!made.refused.empty()) {
            ctx.Warn(text::FormatString(text::kStrNotRestoredLink, {h.name, made.refused}));
            SetLastErrorNumber(0);
            return true;
        }
        if (made.error)
            return ReportFailure(ctx.host, "CreateSubDirs", LogPolicy::ShowOnly,
                                 text::kErrCreateDirectory, {FolderOf(outputPath)});
        folder = made.folder.get();
    }
    // No sync per file: restoring thousands of small files would wait on the disk for each. The
    // name appears only for complete data, and the job syncs before it wipes any container.
    if ((err = PlaceFile(out, folder, FileNameOf(outputPath), times, mode, attributesSet)) != 0)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCopyFile,
                             {out.TempName(), outputPath, static_cast<long>(err)});
    ctx.counters.bytesDone += r.size;
    if (outcome) {
        // Only a matched check value confirms an entry; the predecessor's entries carry none.
        bool checked = IsChecked(h) || (h.encryptionType == kEncNone && r.plainCrc == h.checkValue);
        *outcome = checked ? EntryOutcome::Checked : EntryOutcome::Unchecked;
    }
    SetLastErrorNumber(0);
    return true;
}

// The self-extracting stub runs one thread and decodes in place.
#ifndef VAULTINE_COMPACT
// Entries up to this stored size are read whole and decoded on the pool; larger ones are decoded
// on the pool too, each task reading its entry from the container by position as it goes.
constexpr std::uint64_t kPooledEntryMax = 8ULL << 20;
// What a streamed entry holds in memory while it is decoded: buffers and the inflater's state.
constexpr std::uint64_t kStreamedEntryCost = 1ULL << 20;
// The stored bytes in flight: with the entries' file buffers the process stays under 64 MiB.
constexpr std::uint64_t kDecodeBudget = 32ULL << 20;

// The stored data of small entries, read from the container through one window: one read brings
// the data of many entries, where a read per entry cost more than decoding it.
class ContainerWindow {
  public:
    // The `size` bytes at `at` into `out`; false with errno set (0 for a container that ends
    // before them).
    bool Read(int fd, off_t at, std::uint8_t* out, std::size_t size) {
        if (size == 0) // an empty entry (`out` may be null then)
            return true;
        if (at >= start_ && static_cast<std::uint64_t>(at - start_) + size <= have_) {
            std::memcpy(out, bytes_.data() + (at - start_), size);
            return true;
        }
        if (size >= kWindow / 2) // a large one goes straight where it belongs
            return Whole(ReadFull(fd, out, size, at), size);
        bytes_.resize(kWindow);
        const ssize_t n = ReadFull(fd, bytes_.data(), kWindow, at);
        start_ = at;
        have_ = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (!Whole(n < 0 ? n : static_cast<ssize_t>(std::min(have_, size)), size))
            return false;
        std::memcpy(out, bytes_.data(), size);
        return true;
    }

  private:
    static bool Whole(ssize_t got, std::size_t size) {
        if (got >= 0 && static_cast<std::size_t>(got) != size)
            errno = 0;
        return got >= 0 && static_cast<std::size_t>(got) == size;
    }
    static constexpr std::size_t kWindow = 1 << 20;
    std::vector<std::uint8_t> bytes_;
    off_t start_ = 0;
    std::uint64_t have_ = 0;
};

// Whether a decoded entry is whole and checked: its file may then be given its name
// (what FinishExtract checks, message by message).
bool Accepted(const EntryHeader& h, const EntryDecodeResult& r) {
    return r.ok && !(IsChecked(h) && r.crc != h.checkValue) && !r.oversize && !r.damaged;
}

// Entries of one container decoded on a pool while the job's thread reads the next headers: each
// is deciphered, decompressed and written to its unnamed file by a task; the job's thread then
// checks it, names it and counts it, entry by entry in the container's order, so the messages,
// the files and the figures are those of decoding one entry after the other.
class ExtractQueue {
  public:
    ExtractQueue(JobContext& ctx, const DecryptionSettings& s, unsigned threads,
                 off_t containerSize, DecodeJobState* shared)
        // Many small entries in flight, so the pool works on while the job's thread waits on one
        // large entry; each holds the descriptor of its file.
        : ctx_(ctx), s_(s), maxItems_(std::min(32 * threads, 128u)), containerSize_(containerSize),
          shared_(shared),
          // Read once: reading the mask costs a read of /proc per file.
          mode_(CreationMode()), pool_(threads) {}

    // Whether the entry may go to the pool: of known types, and no entry in flight goes to the
    // same file. Add decides the rest.
    bool Takes(const EntryHeader& h, const std::string& outputPath) const {
        return h.encryptionType <= kEncLegacyDes3 && h.compressionType <= kCompZip &&
               !pending_.contains(outputPath);
    }

    // Reads the entry's data (the container at it) and hands it to the pool; `then` runs after
    // the entry is finished, with its outcome. False after a failure that was reported, or when
    // the entry must be extracted in place after all (`inPlace` set, nothing read): its file
    // exists, or its folder walk meets something to report, which extract reports.
    bool Add(int container, off_t at, const EntryHeader& h, const std::string& outputPath,
             std::function<bool(EntryOutcome)> then, bool& inPlace) {
        inPlace = false;
        auto job = std::make_shared<Job>();
        job->outputPath = outputPath;
        job->base = WalkBase(outputPath, s_);
        job->folder = FolderOf(outputPath);
        // A folder walked to before: walked once, not once per file.
        if (const Folder* known = Known(job->folder)) {
            job->near = *known;
        } else if (std::optional<Folder> walked = Walk(*job, false)) {
            job->near = *walked;
        } else {
            inPlace = true;
            return false;
        }
        // Only a new file goes to the pool; an existing one is asked about, kept or replaced in
        // place. Looked up in its folder when that is known, not from the root again.
        struct stat st {};
        const int found = job->near.complete
                              ? ::fstatat(job->near.fd->get(), PathFindFileName(outputPath).data(),
                                          &st, AT_SYMLINK_NOFOLLOW)
                              : ::lstat(outputPath.c_str(), &st);
        if (found == 0 || errno != ENOENT) {
            inPlace = true;
            return false;
        }
        const bool streamed = h.storedSize > kPooledEntryMax;
        const std::uint64_t cost = streamed ? kStreamedEntryCost : h.storedSize;
        while (!items_.empty() && (inFlight_ + cost > kDecodeBudget || items_.size() >= maxItems_))
            if (!FinishFront())
                return false;
        if (streamed) {
            // The task reads the data where it lies; the job's thread goes on to the next header.
            // A container that ends inside the data is extracted in place, which reports it.
            job->at = at;
            if (containerSize_ < at ||
                static_cast<std::uint64_t>(containerSize_ - at) < h.storedSize) {
                inPlace = true;
                return false;
            }
            job->container = container;
        } else {
            job->stored.resize(h.storedSize);
        }
        if (!streamed && !window_.Read(container, at, job->stored.data(), job->stored.size())) {
            const long err = errno;
            return Flush() && ReportFailure(ctx_.host, "CopyArcFile2TmpFile", LogPolicy::Log,
                                            text::kErrReadFile,
                                            {static_cast<unsigned long>(
                                                 std::min<std::uint64_t>(h.storedSize, kCopyPiece)),
                                             err});
        }
        job->header = h;
        job->cipher = EntryCipher(ctx_, h);
        std::future<void> done = job->done.get_future();
        pool_.Submit([this, job] {
            StopScope stop(ctx_.stop.get_token()); // a large entry stops with its job
            // The unnamed file is made here too: its creation costs as much as the decoding of a
            // small entry.
            if (!cancelled_.load(std::memory_order_relaxed) &&
                (job->openError = job->out.OpenAt(job->near.fd->get(), mode_)) == 0)
                job->result = DecodeEntryData(
                    ctx_, job->container, job->header, std::move(job->cipher),
                    [&](const std::uint8_t* d, std::size_t n) {
                        return WriteAll(job->out.fd(), d, n);
                    },
                    job->at < 0 ? &job->stored : nullptr, job->at);
            // The file's times are set here too, off the job's thread (its mode came with it); a
            // failure is left to the job's thread, which sets them again and reports it.
            if (Accepted(job->header, job->result)) {
                timespec times[2];
                RestoredTimes(job->header, s_, times);
                job->attributesSet = ::futimens(job->out.fd(), times) == 0;
            }
            std::vector<std::uint8_t>().swap(job->stored);
            job->done.set_value();
        });
        pending_.insert(outputPath);
        items_.push_back(Item{job, std::move(done), std::move(then), cost});
        inFlight_ += cost;
        return true;
    }

    bool Flush() {
        while (!items_.empty())
            if (!FinishFront())
                return false;
        return true;
    }

    ~ExtractQueue() { cancelled_.store(true, std::memory_order_relaxed); }

  private:
    // A folder reached by a walk, shared by the cache and the entries in flight, so neither holds
    // a copy of the descriptor of its own (a dup and a close per file).
    struct Folder {
        std::shared_ptr<const UniqueFd> fd;
        bool complete = false;  // the walk's `complete`
        std::uint64_t used = 0; // when it was last taken
    };
    struct Job {
        EntryHeader header;
        std::string outputPath, base, folder;
        Folder near;
        AtomicFile out;
        std::vector<std::uint8_t> stored; // a small entry's data, read whole
        int container = -1;               // or, for a large one, where the task reads it
        off_t at = -1;
        std::unique_ptr<BlockCipher> cipher;
        int openError = 0;
        EntryDecodeResult result;
        bool attributesSet = false;
        std::promise<void> done;
    };
    struct Item {
        std::shared_ptr<Job> job;
        std::future<void> done;
        std::function<bool(EntryOutcome)> then;
        std::uint64_t cost = 0;
    };

    // The folder last walked to as `path`, marked as used now; null when none is known.
    Folder* Known(std::string_view path) {
        auto known = folders_.find(path);
        if (known == folders_.end())
            return nullptr;
        known->second.used = ++uses_;
        return &known->second;
    }

    // Keeps `fd` as the folder to take for `path` from now on. The one used longest ago makes
    // room: the folders above the one being filled are used with each folder below them.
    Folder Remember(std::string_view path, std::shared_ptr<const UniqueFd> fd, bool complete) {
        auto known = folders_.find(path);
        if (known == folders_.end()) {
            if (folders_.size() >= kKnownFolders)
                folders_.erase(std::min_element(
                    folders_.begin(), folders_.end(),
                    [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
            known = folders_.emplace(std::string(path), Folder{}).first;
        }
        known->second = Folder{std::move(fd), complete, ++uses_};
        return known->second;
    }
    Folder Remember(std::string_view path, FolderWalk&& walk) {
        return Remember(path, std::make_shared<const UniqueFd>(std::move(walk.folder)),
                        walk.complete);
    }

    // Walks to the job's folder, making what is missing when `create`, and keeps the walk as the
    // one to take for that folder from now on; nothing when the walk met a link, something that is
    // no folder or an error. It goes on from the nearest folder above that was walked to whole
    // (the base itself at the farthest), keeping each folder it passes: a tree's folders are each
    // walked once, not once per level below the output folder.
    std::optional<Folder> Walk(const Job& job, bool create) {
        std::string_view base = job.base;
        while (base.size() > 1 && base.ends_with('/'))
            base.remove_suffix(1);
        const std::string_view folder = job.folder;
        if (folder.size() <= base.size() || !folder.starts_with(base) ||
            folder[base.size()] != '/') {
            // The base itself, or a folder the walk refuses.
            FolderWalk walk = WalkToFolder(job.base, job.outputPath, create);
            NoteMade(folder, walk.made);
            if (!walk.refused.empty() || walk.error)
                return std::nullopt;
            return Remember(folder, std::move(walk));
        }
        std::size_t end = folder.size(); // folder.substr(0, end) is where the walk goes on from
        std::optional<Folder> from;
        while (!from && end > base.size()) {
            end = folder.rfind('/', end - 1);
            if (const Folder* known = Known(folder.substr(0, end)); known && known->complete)
                from = *known;
        }
        if (!from) {
            FolderWalk walk = WalkDownTo(job.base, base, create);
            NoteMade(base, walk.made);
            if (!walk.refused.empty() || walk.error)
                return std::nullopt;
            from = Remember(base, std::move(walk));
            if (!from->complete)
                return Remember(folder, from->fd, false);
        }
        while (end < folder.size()) {
            const std::size_t next = std::min(folder.find('/', end + 1), folder.size());
            const std::string_view name = folder.substr(end + 1, next - end - 1);
            end = next;
            if (name.empty())
                continue;
            FolderWalk step = WalkOnFrom(from->fd->get(), name, create);
            NoteMade(folder.substr(0, end), step.made);
            if (!step.refused.empty() || step.error)
                return std::nullopt;
            if (!step.complete) // the deepest folder that exists
                return Remember(folder, from->fd, false);
            from = Remember(folder.substr(0, end), std::move(step));
        }
        return from;
    }

    void NoteMade(std::string_view folder, int count) {
        if (shared_)
            shared_->NoteMade(folder, count);
    }

    bool FinishFront() {
        Item item = std::move(items_.front());
        items_.pop_front();
        inFlight_ -= item.cost;
        Job& job = *item.job;
        pending_.erase(job.outputPath);
        ctx_.ShowPath(RunText::Output, text::kStrOutputFile, job.outputPath);
        AnnounceEntry(ctx_, job.header);
        item.done.wait();
        if (AbortSeen())
            return false;
        if (job.openError)
            return ReportFailure(ctx_.host, "extract", LogPolicy::Log, text::kErrCreateFileWrite,
                                 {job.outputPath, static_cast<long>(job.openError)});
        if (job.result.ok && !job.near.complete) {
            // The folder is made here (FinishExtract would make it too) so the entries after
            // this one in the same folder take it as it is; an entry before may have made it.
            if (const Folder* known = Known(job.folder); known && known->complete) {
                job.near = *known;
            } else if (std::optional<Folder> made = Walk(job, true)) {
                job.near = *made;
            }
        }
        EntryOutcome outcome = EntryOutcome::NotRestored;
        if (!FinishExtract(ctx_, job.header, job.outputPath, s_, job.base, job.out,
                           job.near.fd->get(), job.near.complete, job.result, &outcome, shared_,
                           mode_, job.attributesSet))
            return false;
        return item.then(outcome);
    }

    JobContext& ctx_;
    const DecryptionSettings& s_;
    const std::size_t maxItems_;
    const off_t containerSize_;
    DecodeJobState* const shared_;
    std::deque<Item> items_;
    std::unordered_set<std::string> pending_; // output paths of the entries in flight
    ContainerWindow window_;
    // The last walk to each folder, by name: whole, or to the deepest folder that existed then
    // (an entry before makes the rest when it is finished). The entries of a container come in
    // name order, so a folder's files are not always together. Each holds a descriptor, hence
    // the limit.
    static constexpr std::size_t kKnownFolders = 64;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_map<std::string, Folder, NameHash, std::equal_to<>> folders_;
    std::uint64_t uses_ = 0;
    std::uint64_t inFlight_ = 0;
    std::atomic<bool> cancelled_{false};
    const mode_t mode_;
    WorkPool pool_; // last: destroyed first, so its tasks end before the items they use
};
#endif

} // namespace

#ifndef VAULTINE_COMPACT
bool DecodeJobState::Claimed(const std::string& outputPath) const {
    return claimed_.contains(outputPath);
}

void DecodeJobState::Claim(const std::string& outputPath) {
    claimed_.insert(outputPath);
}

void DecodeJobState::NoteMade(std::string_view folder, int count) {
    for (; count > 0 && !folder.empty(); --count) {
        made_.emplace_back(folder);
        const std::size_t slash = folder.rfind('/');
        folder = folder.substr(0, slash == std::string_view::npos ? 0 : slash);
    }
}

void DecodeJobState::RemoveEmptyMade() {
    // A folder's path is longer than that of any folder above it.
    std::sort(made_.begin(), made_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : made_)
        ::rmdir(folder.c_str()); // fails, as it should, for a folder that holds anything
    made_.clear();
}
#else
bool DecodeJobState::Claimed(const std::string&) const {
    return false;
}
void DecodeJobState::Claim(const std::string&) {}
void DecodeJobState::NoteMade(std::string_view, int) {}
void DecodeJobState::RemoveEmptyMade() {}
#endif

bool skip(Host& host, int container, std::uint32_t count) {
    if (::lseek(container, count, SEEK_CUR) < 0)
        return ReportFailure(host, "skip", LogPolicy::Log, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(count), static_cast<long>(errno)});
    return true;
}

bool extract(JobContext& ctx, int container, const EntryHeader& h, const std::string& outputPath,
             const DecryptionSettings& s, EntryOutcome* outcome, DecodeJobState* job) {
    const char* op = "extract";
    if (outcome)
        *outcome = EntryOutcome::NotRestored;
    ctx.ShowPath(RunText::Output, text::kStrOutputFile, outputPath);
    if (!ValidEncryptionType(ctx.host, h.name, h.encryptionType) ||
        !ValidCompressionType(ctx.host, h.name, h.compressionType)) {
        SetLastErrorNumber(0);
        return skip(ctx.host, container, h.storedSize);
    }
    auto passOver = [&](const std::string& refused) {
        ctx.Warn(text::FormatString(text::kStrNotRestoredLink, {h.name, refused}));
        return skip(ctx.host, container, h.storedSize);
    };
    // The data goes to a file without a name in the deepest folder of the target that exists, so
    // the plaintext never leaves the output folder; it gets its name only whole and checked, and
    // no folder is made for an entry that fails.
    const std::string base = WalkBase(outputPath, s);
    FolderWalk near = WalkToFolder(base, outputPath, false);
    if (!near.refused.empty())
        return passOver(near.refused);
    AtomicFile out;
    int err = near.error ? near.error : out.OpenAt(near.folder.get());
    if (err)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileWrite,
                             {outputPath, static_cast<long>(err)});
    AnnounceEntry(ctx, h);
    EntryDecodeResult r = DecodeEntryData(
        ctx, container, h, EntryCipher(ctx, h),
        [&](const std::uint8_t* d, std::size_t n) { return WriteAll(out.fd(), d, n); });
    return FinishExtract(ctx, h, outputPath, s, base, out, near.folder.get(), near.complete, r,
                         outcome, job, CreationMode());
}

bool decode(JobContext& ctx, const OutputGroup& group, DecryptionSettings& s,
            ContainerOutcome* result, const OpenContainer* listed, DecodeJobState* job) {
    const char* op = "decode";
    UniqueFd own;
    if (!listed) {
        own.reset(::open(group.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!own)
            return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileRead,
                                 {group.name, static_cast<long>(errno)});
    }
    const int fd = listed ? listed->fd.get() : own.get();
    struct stat containerStat {};
    if (::fstat(fd, &containerStat) != 0)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrGetFileSize,
                             {static_cast<long>(errno)});
    const ContainerKind kind = listed ? listed->kind : ClassifyContainer(fd);
    if (kind.kind == kKindUnknown)
        return false;
    // A listed container is read at its entries' places; one opened here from its first entry.
    if (!listed && ::lseek(fd, static_cast<off_t>(kind.offset), SEEK_SET) < 0)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(kind.offset), static_cast<long>(errno)});
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ctx.ShowPath(RunText::Input, text::kStrInputFile, group.name);
#ifndef VAULTINE_COMPACT
    // Entries to new files are decoded on a pool, one thread per core unless told.
    std::optional<ExtractQueue> queue;
    // At most 16, as for encoding: more only add memory on this class of machine.
    if (const unsigned threads = std::min(ctx.threads ? ctx.threads : DefaultThreadCount(), 16u);
        threads > 1)
        queue.emplace(ctx, s, threads, containerStat.st_size, job);
#endif
    // Views of the group's own names, which outlive the decoding.
    std::unordered_map<std::string_view, std::int32_t> chosen;
    for (const GroupName& n : group.names)
        chosen.emplace(n.name, n.keptOffset);
    ContainerOutcome counts;
    counts.container = FileIdentity{containerStat.st_dev, containerStat.st_ino};

    // The next header: from the listing when there was one (`dataAt` then tells where its data
    // lies, and moveToData goes there when the data is read in place), else read here.
    std::size_t next = 0;
    EntryHeader read;
    off_t dataAt = -1;
    auto nextHeader = [&](const EntryHeader*& h) {
        if (!listed) {
            std::uint32_t length = 0;
            h = &read;
            return read_header(ctx.host, fd, read, length, kind.kind);
        }
        if (next == listed->entries.size())
            return ReadHeaderResult::End;
        const ListedEntry& entry = listed->entries[next++];
        dataAt = static_cast<off_t>(entry.dataOffset);
        h = &entry.header;
        return ReadHeaderResult::Entry;
    };
    auto moveToData = [&] {
        if (!listed || ::lseek(fd, dataAt, SEEK_SET) >= 0)
            return true;
        return ReportFailure(ctx.host, "skip", LogPolicy::Log, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(dataAt), static_cast<long>(errno)});
    };
    for (;;) {
        const EntryHeader* current = nullptr;
        ReadHeaderResult r = nextHeader(current);
#ifndef VAULTINE_COMPACT
        // The entries in flight are finished either way; a header's failure keeps its number.
        if (queue && r != ReadHeaderResult::Entry) {
            const int headerError = GetLastErrorNumber();
            if (!queue->Flush())
                return false;
            SetLastErrorNumber(headerError);
        }
#endif
        if (r == ReadHeaderResult::End) {
            if (result)
                *result = counts;
            SetLastErrorNumber(0);
            return true;
        }
        if (r == ReadHeaderResult::Failed)
            return false;
        const EntryHeader& h = *current;
        ++counts.entries;
        auto it = chosen.find(h.name);
        std::optional<std::string> outputPath;
        if (it != chosen.end()) {
            outputPath = RestoredPath(s.outputFolder, NativeEntryName(h.name), it->second,
                                      CodeAs<RestoreMode>(s.createFolder) == kRestoreComplete);
            if (!outputPath)
                ctx.Warn(text::FormatString(text::kStrNotRestoredOutside, {h.name}));
        }
        // A file an earlier entry of this job wrote stays as that entry left it (two names that
        // differ only in a part the restore mode drops).
        if (outputPath && job && job->Claimed(*outputPath)) {
            ctx.Warn(text::FormatString(text::kStrNotRestoredTwice, {h.name, *outputPath}));
            outputPath.reset();
        }
#ifndef VAULTINE_COMPACT
        if (queue && outputPath && queue->Takes(h, *outputPath)) {
            bool inPlace = false;
            auto then = [&ctx, &counts](EntryOutcome o) {
                if (o == EntryOutcome::Checked)
                    ++counts.checked;
                if (o == EntryOutcome::NotRestored)
                    ++ctx.outcome.notRestored;
                if (ctx.counters.filesLeft)
                    --ctx.counters.filesLeft;
                ctx.ShowFilesLeft();
                return true;
            };
            // An unlisted entry's data begins where its header ended, and the next header
            // follows it.
            const off_t at = listed ? dataAt : ::lseek(fd, 0, SEEK_CUR);
            if (at >= 0 && queue->Add(fd, at, h, *outputPath, then, inPlace)) {
                if (job)
                    job->Claim(*outputPath);
                if (listed || ::lseek(fd, at + static_cast<off_t>(h.storedSize), SEEK_SET) >= 0)
                    continue;
                return ReportFailure(
                    ctx.host, "skip", LogPolicy::Log, text::kErrSetFilePointer,
                    {static_cast<unsigned long>(h.storedSize), static_cast<long>(errno)});
            }
            if (at >= 0 && !inPlace)
                return false;
        }
        // Everything else in the container's order, after the entries in flight.
        if (queue && !queue->Flush())
            return false;
#endif
        if (!moveToData())
            return false;
        bool write = outputPath.has_value();
        struct stat st {};
        if (write && ::stat(outputPath->c_str(), &st) == 0 && st.st_dev == containerStat.st_dev &&
            st.st_ino == containerStat.st_ino) {
            // Writing there would replace the container while it is read, and a later wipe
            // would take the restored file with it.
            ctx.Warn(text::FormatString(text::kStrNotRestoredContainer, {h.name}));
            write = false;
        } else if (write && ::lstat(outputPath->c_str(), &st) == 0) {
            const std::uint64_t existing = FileTimeFromTimespec(st.st_mtim) / 10000000ULL;
            const std::uint64_t entry = h.lastWrite / 10000000ULL;
            switch (CodeAs<ExistingItemRule>(s.modeOverwrite)) {
            case ExistingItemRule::Ask: {
                std::optional<FileSizeTime> info = Reported(ctx.host, GetFileSizeTime(*outputPath));
                std::time_t t = TimespecFromFileTime(h.lastWrite).tv_sec;
                std::tm local{};
                localtime_r(&t, &local);
                ItemQuestion q{*outputPath,
                               info ? text::FormatString(text::kStrDateSize,
                                                         {info->dateTimeText, info->sizeText})
                                    : std::string(),
                               text::FormatString(text::kStrEntryDateSize,
                                                  {PadDateText(GetShortDateText(local)),
                                                   PadDateText(GetTimeText(local)),
                                                   std::to_string(h.originalSize)})};
                write = ctx.host.AskOverwriteFile(q, s.modeOverwrite);
                break;
            }
            case ExistingItemRule::Never:
                write = false;
                break;
            case ExistingItemRule::Always:
                break;
            case ExistingItemRule::Newer:
                write = existing > entry;
                break;
            case ExistingItemRule::Older:
                write = existing < entry;
                break;
            default:
                write = false;
            }
            if (!write)
                ctx.Warn(text::FormatString(text::kStrNotRestoredExists, {h.name, *outputPath}));
        }
        EntryOutcome entryOutcome = EntryOutcome::NotRestored;
        if (write) {
            if (job)
                job->Claim(*outputPath);
            if (!extract(ctx, fd, h, *outputPath, s, &entryOutcome, job))
                return false;
        } else {
            if (!skip(ctx.host, fd, h.storedSize))
                return false;
            ctx.counters.bytesDone += h.originalSize;
        }
        if (entryOutcome == EntryOutcome::Checked)
            ++counts.checked;
        if (entryOutcome == EntryOutcome::NotRestored && it != chosen.end())
            ++ctx.outcome.notRestored;
        if (ctx.counters.filesLeft)
            --ctx.counters.filesLeft;
        ctx.ShowFilesLeft();
    }
}

bool VerifyContainer(JobContext& ctx, std::string_view container,
                     const std::function<void(const EntryHeader&, bool)>& report) {
    ContainerKind kind = ClassifyContainer(container);
    UniqueFd fd(::open(std::string(container).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return ReportFailure(ctx.host, "decode", LogPolicy::Log, text::kErrCreateFileRead,
                             {container, static_cast<long>(errno)});
    if (kind.kind == kKindUnknown ||
        ::lseek(fd.get(), static_cast<off_t>(kind.offset), SEEK_SET) < 0)
        return false;
    for (;;) {
        EntryHeader h;
        std::uint32_t length = 0;
        ReadHeaderResult r = read_header(ctx.host, fd.get(), h, length, kind.kind);
        if (r == ReadHeaderResult::End)
            return true;
        if (r == ReadHeaderResult::Failed)
            return false;
        if (!ValidEncryptionType(ctx.host, h.name, h.encryptionType) ||
            !ValidCompressionType(ctx.host, h.name, h.compressionType)) {
            report(h, false);
            return false;
        }
        std::uint32_t plainCrc = 0;
        AnnounceEntry(ctx, h);
        EntryDecodeResult d = DecodeEntryData(ctx, fd.get(), h, EntryCipher(ctx, h),
                                              [&](const std::uint8_t* p, std::size_t n) {
                                                  plainCrc = Crc32(plainCrc, p, n);
                                                  return true;
                                              });
        // The entry as decrypting would judge it; then an unenciphered one is held to the check
        // value of its original bytes too (the predecessor's entries carry no usable one).
        if (!CheckDecodedEntry(ctx.host, h, d, h.name)) {
            const int error = GetLastErrorNumber();
            report(h, false);
            SetLastErrorNumber(error);
            return false;
        }
        const bool good = h.encryptionType != kEncNone || plainCrc == h.checkValue;
        report(h, good);
        if (!good) {
            SetLastErrorNumber(text::kErrCrc);
            return false;
        }
    }
}

} // namespace vaultine

#include "core/container/entry_decoder.h"

#include "core/container/compression.h"
#ifndef VAULTINE_COMPACT
#include "core/container/decipher_ahead.h"
#include "core/container/work_pool.h"
#endif
#include "core/container/entry_names.h"
#include "core/container/gzip_stream.h"
#include "core/container/output_folders.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/crc32.h"
#include "core/io/fd_io.h"
#include "core/io/file_times.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#ifndef VAULTINE_COMPACT
#include <fcntl.h>
#endif
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {

std::unique_ptr<BlockCipher> EntryCipher(JobContext& ctx, const EntryHeader& h) {
    const CipherRow* row = FindCipher(h.encryptionType, h.encryptionMode, h.encryptionOrder);
    if (!row || !row->kind)
        return nullptr;
    return ctx.Cipher(*row->kind, h.encryptionMode == kModeCbc, h.iv.data());
}

void AnnounceEntry(JobContext& ctx, const EntryHeader& h) {
    if (!ctx.WantsStatus(2))
        return;
    const CipherRow* row = FindCipher(h.encryptionType, h.encryptionMode, h.encryptionOrder);
    const std::string fileName = EntryFileName(h.name);
    if (row && row->kind)
        ctx.Status(text::FormatString(row->decryptMessage, {fileName}), 2);
    if (h.compressionType == kCompZip)
        ctx.Status(text::FormatString(text::kStrDecompressing, {fileName}), 2);
}

namespace {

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

} // namespace

EntryDecodeResult DecodeEntryData(JobContext& ctx, int container, const EntryHeader& h,
                                  std::unique_ptr<BlockCipher> cipher, const ByteSink& sink,
                                  const std::vector<std::uint8_t>* stored, off_t offset) {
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
#ifndef VAULTINE_COMPACT
    // A large entry read by position has its blocks deciphered ahead on every thread; the decoder
    // is then given them deciphered, and the stored count byte after them as the loop below reads
    // it, so the stream's shape, the check value and what follows are judged as always.
    const unsigned threads = std::min(ctx.threads ? ctx.threads : DefaultThreadCount(), 16u);
    if (decoder && !stored && offset >= 0 && threads > 1 &&
        h.storedSize >= DecipherAhead::kMinimum && (h.storedSize - 1) % 8 == 0) {
        decoder = std::make_unique<CipherStreamDecoder>(afterCipher);
        DecipherAhead ahead(*cipher, h.encryptionMode == kModeCbc, h.iv.data(), container, offset,
                            h.storedSize - 1, threads);
        const std::uint8_t* slice = nullptr;
        std::size_t size = 0;
        bool failed = false;
        while (!AbortSeen() && ahead.Next(slice, size, failed)) {
            left -= size;
            offset += static_cast<off_t>(size);
            if (decoder->Write(slice, size) != CipherStreamDecoder::Status::Ok)
                return stageError();
        }
        if (AbortSeen())
            return result;
        if (failed)
            return fail("CopyArcFile2TmpFile", text::kErrReadFile, kCopyPiece);
    }
#endif
    while (left) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyPiece));
        const std::uint8_t* data = nullptr;
        if (stored) {
            data = stored->data() + at; // the caller read it whole; no abort check per piece
            at += piece;
        } else {
            if (AbortSeen())
                return result;
            const ssize_t got = ReadFull(container, buffer.data(), piece, offset);
            if (got != static_cast<ssize_t>(piece)) {
                const long err = got < 0 ? errno : 0;
                result.report = [&host, piece, err] {
                    return Report(host, ReadFailure("CopyArcFile2TmpFile", piece, err));
                };
                return result;
            }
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

bool Failed(const EntryDecodeResult& r) {
    return r.report ? r.report() : false;
}

bool IsChecked(const EntryHeader& h) {
    return IsOwnCipherType(h.encryptionType);
}

namespace {

bool DamagedStream(Host& host) {
    return ReportFailure(host, "unzip", LogPolicy::ShowOnly, text::kErrGzread,
                         {static_cast<unsigned>(kCompressionStep)});
}

} // namespace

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

std::string WalkBase(const std::string& outputPath, const DecryptionSettings& s) {
    std::string folder = s.outputFolder;
    if (!folder.ends_with('/'))
        folder += '/';
    return outputPath.starts_with(folder) ? s.outputFolder : FolderOf(outputPath);
}

namespace {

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

} // namespace

void RestoredTimes(const EntryHeader& h, const DecryptionSettings& s, timespec (&times)[2]) {
    const FileTime now = FileTimeNow();
    const bool today = s.restoreFileTime == 1;
    times[0] = TimespecFromFileTime(today ? now : h.lastAccess);
    times[1] = TimespecFromFileTime(today ? now : h.lastWrite);
}

bool FinishExtract(JobContext& ctx, const EntryHeader& h, const std::string& outputPath,
                   const DecryptionSettings& s, const std::string& base, AtomicFile& out,
                   int nearFolder, bool nearComplete, const EntryDecodeResult& r,
                   EntryOutcome* outcome, DecodeJobState* job, mode_t mode, bool attributesSet) {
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
#ifndef VAULTINE_COMPACT
    // The file as named is the job's own from now on: no later entry of the job replaces it.
    struct stat placed {};
    if (job && ::fstatat(folder, FileNameOf(outputPath).c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0)
        job->Claim(FileIdentity{placed.st_dev, placed.st_ino});
#endif
    ctx.counters.bytesDone += r.size;
    if (outcome) {
        // Only a matched check value confirms an entry; the predecessor's entries carry none.
        bool checked = IsChecked(h) || (h.encryptionType == kEncNone && r.plainCrc == h.checkValue);
        *outcome = checked ? EntryOutcome::Checked : EntryOutcome::Unchecked;
    }
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine

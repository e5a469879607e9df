#include "core/container/decode.h"

#include "core/app/abort_flag.h"
#include "core/app/host.h"
#include "core/app/last_error.h"
#include "core/app/report.h"
#include "core/container/encode.h"
#include "core/container/entry_names.h"
#include "core/container/file_kind.h"
#include "core/container/gzip_stream.h"
#include "core/crypto/block_cipher.h"
#include "core/crypto/key_set.h"
#include "core/ops/date_text.h"
#include "core/ops/fd_io.h"
#include "core/ops/file_info.h"
#include "core/ops/hex_text.h"
#include "core/ops/paths.h"
#include "core/ops/wipe.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <zlib.h>

namespace vaultine {

namespace {

constexpr std::size_t kCopyPiece = 32768;

// The decoding stages of one entry's data in one pass. The check value is the CRC-32 of what the
// cipher wrote (of the stored bytes when nothing was enciphered); `sink` gets the final bytes.
struct EntryDecodeResult {
    bool ok = false;
    bool damaged = false; // the compressed stream broke; reported after the check value
    bool enciphered = false;
    std::uint32_t crc = 0;
    std::uint64_t size = 0; // bytes the last stage produced
};

EntryDecodeResult DecodeEntryData(JobContext& ctx, int container, const EntryHeader& h,
                                  const ByteSink& sink) {
    EntryDecodeResult result;
    const bool compressed = h.compressionType == kCompZip;
    std::optional<CipherKind> kind;
    if (h.encryptionType == kEncBlowfish && h.encryptionMode <= 1)
        kind = CipherKind::Blowfish;
    else if ((h.encryptionType == kEncDes && h.encryptionMode <= 1) ||
             (h.encryptionType == kEncTripleDes && h.encryptionMode <= 1 &&
              h.encryptionOrder <= 1) ||
             (h.encryptionType >= kEncLegacyDes1 && h.encryptionType <= kEncLegacyDes3))
        kind = CipherKindForDesType(h.encryptionType, h.encryptionOrder);
    const std::string fileName = FileNameOf(h.name);
    const char* cipherName = h.encryptionType == kEncBlowfish ? "bf" : "des";

    JobCounters& c = ctx.counters;
    c.stage.runningBytes = 0;
    c.stage.checkValue = 0;
    std::uint32_t crc = 0;
    bool sinkFailed = false;
    ByteSink out = [&](const std::uint8_t* d, std::size_t n) {
        result.size += n;
        c.stage.runningBytes = static_cast<std::uint32_t>(result.size);
        if (!sink(d, n)) {
            sinkFailed = true;
            return false;
        }
        return true;
    };
    std::unique_ptr<GzipInflater> inflater;
    if (compressed)
        inflater = std::make_unique<GzipInflater>(out);
    GzipInflater::Status inflateStatus = GzipInflater::Status::Ok;
    // What leaves the cipher stage: counted for the check value, then decompressed.
    // A broken compressed stream stops the output but not the cipher: with a wrong key the
    // check value must still be computed, so the check decides which message is right.
    ByteSink afterCipher = [&](const std::uint8_t* d, std::size_t n) {
        crc = static_cast<std::uint32_t>(crc32(crc, d, static_cast<uInt>(n)));
        c.stage.checkValue = crc;
        if (!compressed)
            return out(d, n);
        if (inflateStatus == GzipInflater::Status::Damaged)
            return true;
        inflateStatus = inflater->Write(d, n);
        return inflateStatus != GzipInflater::Status::WriteFailed;
    };
    std::unique_ptr<BlockCipher> cipher;
    std::unique_ptr<CipherStreamDecoder> decoder;
    if (kind) {
        std::vector<std::uint8_t> key(BlockCipher::KeyBytes(*kind));
        HexToBytes(ctx.keyText, key);
        cipher =
            std::make_unique<BlockCipher>(*kind, h.encryptionMode == 1, key.data(), h.iv.data());
        ClearSecret(key);
        decoder = std::make_unique<CipherStreamDecoder>(*cipher, afterCipher);
        ctx.Status(text::FormatString(
                       CipherMessage(true, h.encryptionType, h.encryptionMode, h.encryptionOrder),
                       {fileName}),
                   2);
        result.enciphered = true;
    }
    if (compressed)
        ctx.Status(text::FormatString(text::kStrDecompressing, {fileName}), 2);

    auto stageError = [&]() {
        return ReportFailure(ctx.host, compressed ? "unzip" : cipherName, LogPolicy::Log,
                             compressed ? text::kErrFwrite : text::kErrWriteFile,
                             {static_cast<unsigned long>(kCopyPiece), static_cast<long>(errno)});
    };
    std::vector<std::uint8_t> buffer(kCopyPiece);
    std::uint64_t left = h.storedSize;
    while (left) {
        if (AbortSeen())
            return result;
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyPiece));
        if (ReadFull(container, buffer.data(), piece) != static_cast<ssize_t>(piece)) {
            ReportFailure(ctx.host, "CopyArcFile2TmpFile", LogPolicy::Log, text::kErrReadFile,
                          {static_cast<unsigned long>(piece), static_cast<long>(errno)});
            return result;
        }
        left -= piece;
        bool ok = decoder ? decoder->Write(buffer.data(), piece) == CipherStreamDecoder::Status::Ok
                          : afterCipher(buffer.data(), piece);
        if (!ok) {
            stageError();
            return result;
        }
    }
    if (decoder) {
        CipherStreamDecoder::Status status = decoder->Finish();
        if (status == CipherStreamDecoder::Status::Malformed) {
            ReportFailure(ctx.host, cipherName, LogPolicy::Log, text::kErrMalformedStream,
                          {h.name, static_cast<unsigned long>(decoder->streamLength()),
                           decoder->countByte()});
            return result;
        }
        if (status != CipherStreamDecoder::Status::Ok) {
            stageError();
            return result;
        }
    }
    if (compressed && (inflateStatus == GzipInflater::Status::Damaged ||
                       inflater->Finish() != GzipInflater::Status::Ok))
        result.damaged = true;
    (void)sinkFailed;
    result.crc = crc;
    result.ok = true;
    return result;
}

bool IsChecked(const EntryHeader& h) {
    return h.encryptionType >= kEncDes && h.encryptionType <= kEncBlowfish;
}

bool DamagedStream(Host& host) {
    return ReportFailure(host, "unzip", LogPolicy::ShowOnly, text::kErrGzread,
                         {static_cast<unsigned>(kCompressionStep)});
}

// Whether `path`'s folder, with every link resolved, lies in `folder`.
bool StaysInside(const std::string& path, const std::string& folder) {
    std::error_code ec;
    auto parent = std::filesystem::weakly_canonical(std::filesystem::path(path).parent_path(), ec);
    if (ec)
        return false;
    auto root = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return false;
    auto rel = parent.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

} // namespace

bool skip(Host& host, int container, std::uint32_t count) {
    if (::lseek(container, count, SEEK_CUR) < 0)
        return ReportFailure(host, "skip", LogPolicy::Log, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(count), static_cast<long>(errno)});
    return true;
}

bool extract(JobContext& ctx, int container, const EntryHeader& h, const std::string& outputPath,
             const DecryptionSettings& s) {
    const char* op = "extract";
    ctx.host.SetRunText(RunText::Output,
                        text::FormatString(text::kStrOutputFile, {AbbreviatePath(outputPath, 50)}));
    if (!ValidEncryptionType(ctx.host, h.name, h.encryptionType) ||
        !ValidCompressionType(ctx.host, h.name, h.compressionType)) {
        SetLastErrorNumber(0);
        return skip(ctx.host, container, h.storedSize);
    }
    // The data goes to a private file in the temporary folder; it reaches the target only whole
    // and checked.
    std::optional<std::string> temp = GetFileNameTemp(ctx.host, s.temporaryFolder);
    if (!temp)
        return false;
    struct Remove {
        std::string path;
        ~Remove() {
            if (!path.empty())
                ::unlink(path.c_str());
        }
    } cleanup{*temp};
    UniqueFd out(::open(temp->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!out)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileWrite,
                             {*temp, static_cast<long>(errno)});
    EntryDecodeResult r =
        DecodeEntryData(ctx, container, h, [&](const std::uint8_t* d, std::size_t n) {
            return WriteAll(out.get(), d, n);
        });
    if (!r.ok)
        return false;
    if (IsChecked(h) && r.crc != h.checkValue)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCrc,
                             {r.crc, h.checkValue, outputPath});
    if (r.damaged)
        return DamagedStream(ctx.host);

    FileTime now = FileTimeNow();
    const bool today = s.restoreFileTime == 1;
    timespec times[2] = {TimespecFromFileTime(today ? now : h.lastAccess),
                         TimespecFromFileTime(today ? now : h.lastWrite)};
    if (::futimens(out.get(), times) != 0)
        return ReportFailure(ctx.host, "SetFileTimeDate", LogPolicy::Log, text::kErrSetFileTime,
                             {static_cast<long>(errno)});
    // No fsync per file: restoring thousands of small files would wait on the disk for each, and
    // the rename below already puts only complete data at the target.
    if (::fchmod(out.get(), 0666 & ~CurrentUmask()) != 0 || ::close(out.release()) != 0)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrWriteFile,
                             {static_cast<unsigned long>(r.size), static_cast<long>(errno)});
    if (!CreateSubDirs(ctx.host, outputPath))
        return false;
    // A link among the new folders must not carry the file out of the output folder.
    if (s.createFolder != kRestoreComplete && !StaysInside(outputPath, s.outputFolder)) {
        SetLastErrorNumber(0);
        return true;
    }
    if (::rename(temp->c_str(), outputPath.c_str()) != 0) {
        int err = errno == EXDEV ? CopyFileReplace(*temp, outputPath) : errno;
        if (err != 0)
            return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCopyFile,
                                 {*temp, outputPath, static_cast<long>(err)});
        // The copy has fresh times; give it the entry's again.
        SetFileTimeDate(ctx.host, outputPath, h.creation, today ? now : h.lastAccess,
                        today ? now : h.lastWrite);
    } else {
        cleanup.path.clear();
    }
    ctx.counters.bytesDone += r.size;
    SetLastErrorNumber(0);
    return true;
}

bool decode(JobContext& ctx, const OutputGroup& group, DecryptionSettings& s) {
    const char* op = "decode";
    UniqueFd fd(::open(group.name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileRead,
                             {group.name, static_cast<long>(errno)});
    ContainerKind kind = ClassifyContainer(group.name);
    if (kind.kind == kKindUnknown)
        return false;
    if (::lseek(fd.get(), static_cast<off_t>(kind.offset), SEEK_SET) < 0)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(kind.offset), static_cast<long>(errno)});
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    ctx.host.SetRunText(RunText::Input,
                        text::FormatString(text::kStrInputFile, {AbbreviatePath(group.name, 50)}));
    std::unordered_map<std::string, std::int32_t> chosen;
    for (const GroupName& n : group.names)
        chosen.emplace(n.name, n.keptOffset);

    for (;;) {
        EntryHeader h;
        std::uint32_t length = 0;
        ReadHeaderResult r = read_header(ctx.host, fd.get(), h, length, kind.kind);
        if (r == ReadHeaderResult::End) {
            SetLastErrorNumber(0);
            return true;
        }
        if (r == ReadHeaderResult::Failed)
            return false;
        auto it = chosen.find(h.name);
        std::optional<std::string> outputPath;
        if (it != chosen.end())
            outputPath = RestoredPath(s.outputFolder, NativeEntryName(h.name), it->second,
                                      s.createFolder == kRestoreComplete);
        bool write = outputPath.has_value();
        struct stat st {};
        if (write && ::lstat(outputPath->c_str(), &st) == 0) {
            const std::uint64_t existing = FileTimeFromTimespec(st.st_mtim) / 10000000ULL;
            const std::uint64_t entry = h.lastWrite / 10000000ULL;
            switch (s.modeOverwrite) {
            case 0: {
                std::optional<FileSizeTime> info = GetFileSizeTime(ctx.host, *outputPath);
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
            case 1:
                write = false;
                break;
            case 2:
                break;
            case 3:
                write = existing > entry;
                break;
            case 4:
                write = existing < entry;
                break;
            default:
                write = false;
            }
        }
        if (write) {
            if (!extract(ctx, fd.get(), h, *outputPath, s))
                return false;
        } else {
            if (!skip(ctx.host, fd.get(), h.storedSize))
                return false;
            ctx.counters.bytesDone += h.originalSize;
        }
        if (ctx.counters.filesLeft)
            --ctx.counters.filesLeft;
        ctx.ShowFilesLeft();
    }
}

bool DecryptJob(JobContext& ctx, const OutputGroups& selection, DecryptionSettings& s) {
    for (const OutputGroup& group : selection) {
        if (AbortSeen())
            return false;
        if (!decode(ctx, group, s))
            return false;
        if (s.wipeOnSuccess) {
            ctx.Status(text::FormatString(text::kStrWiping, {FileNameOf(group.name)}), 2);
            WipeFile(ctx.host, group.name, WipeParamsOf(s));
        }
    }
    SetLastErrorNumber(0);
    return true;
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
        EntryDecodeResult d =
            DecodeEntryData(ctx, fd.get(), h, [&](const std::uint8_t* p, std::size_t n) {
                plainCrc = static_cast<std::uint32_t>(crc32(plainCrc, p, static_cast<uInt>(n)));
                return true;
            });
        if (!d.ok) {
            report(h, false);
            return false;
        }
        // Enciphered entries check what left the cipher; plain ones check the original bytes;
        // the predecessor's entries carry no usable check value.
        bool good = IsChecked(h)                   ? d.crc == h.checkValue
                    : h.encryptionType == kEncNone ? plainCrc == h.checkValue
                                                   : true;
        if (good && d.damaged) {
            report(h, false);
            return DamagedStream(ctx.host);
        }
        report(h, good);
        if (!good) {
            SetLastErrorNumber(text::kErrCrc);
            return false;
        }
    }
}

} // namespace vaultine

#include "core/config/key_file.h"

#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/crypto/des.h"
#include "core/crypto/ripemd160.h"
#include "core/host/abort_flag.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vaultine {

namespace {

constexpr const char* kCreate = "CreateKeyFile";

// The first 8 bytes of a text, zero-filled; an empty text becomes the current time in seconds,
// right-aligned in 8 places and cut after the eighth character.
void GeneratorBytes(std::string_view text, std::uint8_t (&out)[8]) {
    std::memset(out, 0, 8);
    std::string fallback;
    if (text.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%8ld", static_cast<long>(std::time(nullptr)));
        fallback.assign(buf, 8);
        text = fallback;
    }
    std::memcpy(out, text.data(), std::min<std::size_t>(8, text.size()));
}

} // namespace

bool CreateKeyFile(Host& host, std::string_view keyFile, std::string_view dataFile,
                   std::string_view keyText, std::string_view ivText, std::uint64_t count,
                   const std::function<void(std::uint64_t)>& progress) {
    // The keys go to a new file that replaces an old key file only at the end: a failure leaves
    // the old keys as they were; an abort keeps the whole runs written so far.
    AtomicFile out;
    if (int err = out.OpenFor(keyFile))
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrCreateFileWrite,
                             {keyFile, static_cast<long>(err)});
    std::string dataPath = dataFile.empty() ? App().programPath : std::string(dataFile);
    UniqueFd in(::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrCreateFileRead,
                             {dataPath, static_cast<long>(errno)});
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrGetFileSize,
                             {static_cast<long>(errno)});
    if (st.st_size <= 7)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrRandomDataTooSmall,
                             {dataPath});
    std::size_t blockSize = static_cast<std::uint64_t>(st.st_size) > kKeyFileDataLimit
                                ? kKeyFileDataLimit
                                : static_cast<std::size_t>(st.st_size) / 8 * 8;
    std::vector<std::uint8_t> data(blockSize);
    if (ReadFull(in.get(), data.data(), blockSize) != static_cast<ssize_t>(blockSize))
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrReadFile,
                             {static_cast<unsigned long>(blockSize), static_cast<long>(errno)});

    std::uint8_t key[8], chain[8];
    GeneratorBytes(keyText, key);
    GeneratorBytes(ivText, chain);
    DesSchedule schedule{};
    des_set_key(key, schedule);
    ClearSecret(key);

    // Keys go out in runs of 1000, with the progress and abort check between runs.
    std::vector<std::uint8_t> run;
    run.reserve(8000);
    std::size_t block = 0;
    bool ok = true;
    bool aborted = false;
    for (std::uint64_t written = 0; written < count;) {
        std::uint8_t* x = &data[block];
        des_cbc_encrypt(x, x, 8, schedule, chain);
        run.insert(run.end(), x, x + 8);
        block = (block + 8) % blockSize;
        ++written;
        if (written % 1000 != 0 && written != count)
            continue;
        if (!WriteAll(out.fd(), run.data(), run.size())) {
            ok = ReportFailure(host, kCreate, LogPolicy::Log, text::kErrWriteFile,
                               {8UL, static_cast<long>(errno)});
            break;
        }
        run.clear();
        if (written % 1000 == 0) {
            if (progress)
                progress(written);
            if (AbortRequested()) {
                aborted = true;
                break;
            }
        }
    }
    ClearSecret(data);
    ClearSecret(chain);
    explicit_bzero(&schedule, sizeof schedule);
    if (!ok)
        return false;
    if (int err = out.Commit(keyFile, 0600))
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrCreateFileWrite,
                             {keyFile, static_cast<long>(err)});
    SetLastErrorNumber(aborted ? kUserAbort : 0);
    return !aborted;
}

std::optional<std::string> GetKeyFilePassword(Host& host, std::string_view keyFile, std::uint64_t k,
                                              std::size_t n) {
    const char* op = "GetKeyFilePassword";
    UniqueFd fd(::open(std::string(keyFile).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        ReportFailure(host, op, LogPolicy::Log, text::kErrCreateFileRead,
                      {keyFile, static_cast<long>(errno)});
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        ReportFailure(host, op, LogPolicy::Log, text::kErrGetFileSize, {static_cast<long>(errno)});
        return std::nullopt;
    }
    if (k == 0 || n == 0 || static_cast<std::uint64_t>(st.st_size) / n < k)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(n);
    off_t offset = static_cast<off_t>((k - 1) * n);
    if (::pread(fd.get(), bytes.data(), n, offset) != static_cast<ssize_t>(n)) {
        ReportFailure(host, op, LogPolicy::Log, text::kErrReadFile,
                      {static_cast<unsigned long>(n), static_cast<long>(errno)});
        return std::nullopt;
    }
    std::string hex = BytesToHex(bytes);
    ClearSecret(bytes);
    SetLastErrorNumber(0);
    return hex;
}

std::uint64_t KeyFileKeyCount(std::string_view keyFile, std::size_t n) {
    return GetFileUnitCount(keyFile, static_cast<std::uint32_t>(n));
}

std::optional<std::string> KeyFileDigestText(std::string_view keyFile) {
    std::optional<Ripemd160Digest> digest = ripemd160_file(std::string(keyFile));
    if (!digest)
        return std::nullopt;
    return BytesToHex(*digest);
}

} // namespace vaultine

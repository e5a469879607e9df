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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vaultine {

namespace {

constexpr const char* kCreate = "CreateKeyFile";

// The first 8 bytes of a text, zero-filled.
void GeneratorBytes(std::string_view text, std::uint8_t (&out)[8]) {
    std::memset(out, 0, 8);
    std::memcpy(out, text.data(), std::min<std::size_t>(8, text.size()));
}

// Whether the key file may go to `keyFile`: a new name, or with `target` Replace a writable
// regular file. `existed` tells which.
bool TargetAllowed(Host& host, std::string_view keyFile, KeyFileTarget target, bool& existed) {
    struct stat st {};
    existed = ::lstat(std::string(keyFile).c_str(), &st) == 0;
    if (!existed)
        return true;
    if (!S_ISREG(st.st_mode))
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrNotRegularFile, {keyFile});
    // The mode bits, not access(): the superuser may write anything, but a key file made
    // read-only is one its owner means to keep.
    if ((st.st_mode & S_IWUSR) == 0 || ::access(std::string(keyFile).c_str(), W_OK) != 0)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrKeyFileReadOnly, {keyFile});
    if (target != KeyFileTarget::Replace)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrKeyFileExists, {keyFile});
    return true;
}

} // namespace

bool CreateKeyFile(Host& host, std::string_view keyFile, std::string_view dataFile,
                   std::string_view keyText, std::string_view ivText, std::uint64_t count,
                   KeyFileTarget target, const std::function<void(std::uint64_t)>& progress) {
    bool existed = false;
    if (!TargetAllowed(host, keyFile, target, existed))
        return false;
    // The keys go to a new file that takes the name only at the end: a failure or an abort
    // leaves an old key file as it was.
    AtomicFile out;
    if (int err = out.OpenFor(keyFile))
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrCreateFileWrite,
                             {keyFile, static_cast<long>(err)});
    std::string dataPath = dataFile.empty() ? App().programPath : std::string(dataFile);
    UniqueFd in(::open(dataPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!in)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrCreateFileRead,
                             {dataPath, static_cast<long>(errno)});
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrGetFileSize,
                             {static_cast<long>(errno)});
    if (S_ISDIR(st.st_mode))
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrCreateFileRead,
                             {dataPath, static_cast<long>(EISDIR)});
    if (!S_ISREG(st.st_mode))
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrNotRegularFile, {dataPath});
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

    // Whoever knows the key and the data can make the file again, so the key is never guessed
    // for the user (a clock's seconds would be found in moments).
    if (keyText.empty())
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrKeyFileNoKey, {keyFile});
    std::uint8_t key[8], chain[8];
    GeneratorBytes(keyText, key);
    if (!ivText.empty()) {
        GeneratorBytes(ivText, chain);
    } else {
        std::optional<std::vector<std::uint8_t>> iv = RandomKeyBytes(8);
        if (!iv) {
            ClearSecret(key);
            return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrKeyFileNoRandom,
                                 {keyFile});
        }
        std::copy(iv->begin(), iv->end(), chain);
    }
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
    if (aborted && existed) {
        out.Discard();
        SetLastErrorNumber(kUserAbort);
        return false;
    }
    // Replacing was allowed only for the file seen at the start; a name taken meanwhile is kept.
    const bool replace = existed && target == KeyFileTarget::Replace;
    const int err = replace ? out.Commit(keyFile, 0600) : out.CommitNew(keyFile, 0600);
    if (err == EEXIST)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrKeyFileExists, {keyFile});
    if (err)
        return ReportFailure(host, kCreate, LogPolicy::Log, text::kErrCreateFileWrite,
                             {keyFile, static_cast<long>(err)});
    SetLastErrorNumber(aborted ? kUserAbort : 0);
    return !aborted;
}

std::optional<SecretString> GetKeyFilePassword(Host& host, std::string_view keyFile,
                                               std::uint64_t k, std::size_t n) {
    const char* op = "GetKeyFilePassword";
    // Not blocking: opening a pipe would wait for a writer.
    UniqueFd fd(::open(std::string(keyFile).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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
    if (!S_ISREG(st.st_mode)) {
        ReportFailure(host, op, LogPolicy::Log, text::kErrNotRegularFile, {keyFile});
        return std::nullopt;
    }
    if (k == 0 || n == 0 || static_cast<std::uint64_t>(st.st_size) / n < k) {
        SetLastErrorNumber(0); // no failure: the caller tells the key is missing
        return std::nullopt;
    }
    SecretBytes bytes(n);
    off_t offset = static_cast<off_t>((k - 1) * n);
    if (::pread(fd.get(), bytes.data(), n, offset) != static_cast<ssize_t>(n)) {
        ReportFailure(host, op, LogPolicy::Log, text::kErrReadFile,
                      {static_cast<unsigned long>(n), static_cast<long>(errno)});
        return std::nullopt;
    }
    SetLastErrorNumber(0);
    return SecretString::Hex(bytes.bytes());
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

#pragma once
// What a job's worker works with: the host, the counters its run page reads, the log, the key, its
// stop request and what it left undone. The engine's routines take it; JobRun (jobs/job.h) owns
// one per job.
#include "core/crypto/block_cipher.h"
#include "core/crypto/cipher_table.h"
#include "core/crypto/secret_bytes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

class Host;
enum class RunText;
struct FileLog;

// The working values of the current entry that a job shares with its progress display.
struct StageCounters {
    std::atomic<std::uint32_t> runningBytes{0}; // bytes of the current entry so far
    std::atomic<std::uint32_t> checkValue{0};   // CRC-32 of the original bytes read so far
};

// Figures the worker writes and the run page reads; each is one indivisible value.
struct JobCounters {
    std::atomic<std::uint32_t> files{0};
    std::atomic<std::uint32_t> filesLeft{0};
    std::atomic<std::uint64_t> bytesTotal{0};
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<std::uint32_t> storedBytes{0}; // of the current entry
    StageCounters stage;                       // running byte counter and check value
};

// What a job left undone, for its driver to tell after the worker ended (the worker alone writes
// it while it runs).
struct JobOutcome {
    std::uint32_t notRestored = 0;     // decryption: chosen entries that were not written
    std::uint32_t notEncrypted = 0;    // encryption: inputs whose output would replace an input
    std::vector<std::string> notWiped; // items a wipe left in place
};

// Everything a worker routine works with.
struct JobContext {
    Host& host;
    JobCounters& counters;
    FileLog* log = nullptr;         // the program log
    std::uint32_t loggingLevel = 0; // the job's "Logging Level"
    int threadId = 0;
    // The job's key: each cipher takes the bytes it needs from the front, zeros beyond its end.
    SecretBytes key{};
    std::array<std::uint8_t, 8> iv{};                   // the job's initial vector
    FileLog* outputList = nullptr;                      // encryption: receives each output path
    std::vector<std::string>* createdOutputs = nullptr; // encryption: sorted output paths
    // How long a job waits for another program writing the same container; 0 waits until the
    // container is free or the job is aborted.
    std::uint32_t lockWaitSeconds = 0;
    // Threads that make a container's entries at once; 0: one per core.
    unsigned threads = 0;
    JobOutcome outcome{};
    // The job's own stop request (see abort_flag.h); the worker of a JobRun sees it through
    // AbortRequested().
    std::stop_source stop{};
    // The key's schedules, made once per job and kind and copied for each entry.
    struct KeyedCiphers {
        SecretBytes key; // what they were made from: a new key makes them again
        std::array<std::shared_ptr<const BlockCipher>, kCipherKindCount> byKind{};
    };
    std::shared_ptr<KeyedCiphers> keyed = std::make_shared<KeyedCiphers>();

    // Adds a line to the status list and, at `level` or above, to the program log.
    void Status(std::string_view line, std::uint32_t level) const;
    // A warning line (see Host::AddWarningLine), logged at every level but "Nothing".
    void Warn(std::string_view line) const;
    // Replaces the last status line, logging the new one at `level` or above.
    void ReplaceStatus(std::string_view line, std::uint32_t level) const;
    // Whether a status line of `level` goes anywhere (the host or the log): when not, the job
    // need not make it.
    bool WantsStatus(std::uint32_t level) const;
    void ShowFilesLeft() const;
    // The run text `which`: the string `format` with `path` shortened to 50 characters, made
    // only for a host that shows run texts.
    void ShowPath(RunText which, int format, std::string_view path) const;

    // A cipher stream under the job's key, in `cbc` or ECB mode from `iv`.
    std::unique_ptr<BlockCipher> Cipher(CipherKind kind, bool cbc, const std::uint8_t* iv);
};

} // namespace vaultine

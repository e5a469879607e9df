#pragma once
// The data of a container's entries (read, compress, encipher), made on a small pool of threads
// and handed back entry by entry in the order the entries were started, so the container is the
// same byte for byte whatever the number of threads. Memory stays flat: a small entry is made
// whole in memory, a large one is streamed through a bounded queue, and the caller admits new
// entries only while the bytes in flight stay under a fixed budget (kEncodeBudget).
#include "core/crypto/block_cipher.h"
#include "core/io/fd_io.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vaultine {

class WorkPool;

// Entries up to this size are compressed whole by libdeflate (level 6: 1.7 to 3 times zlib's
// speed at a ratio within 0.3% of gzip -6 on real trees, measured); larger ones in chunks of
// this size on every thread, each chunk a gzip member of its own, which gzip readers read as one
// file. With 8 MiB whole, a core waited on the largest files of a source tree a twentieth of the
// time; chunks cost 0.01% in size there.
inline constexpr std::uint64_t kWholeEntryMax = 2ULL << 20;
// The bytes of entries in flight (read, compressed and enciphered but not yet written) that a
// container's writer admits at once: 24 MiB keeps the whole process under 64 MiB with the most
// threads the encoder runs (16, each with a compressor and its allocator's arena).
inline constexpr std::uint64_t kEncodeBudget = 24ULL << 20;

// What the writer prepares for one entry.
struct EntryJob {
    UniqueFd input;         // a regular file, at its start
    std::uint64_t size = 0; // its size when it was opened: only the memory estimate uses it
    bool compress = false;
    std::unique_ptr<BlockCipher> cipher; // none: no encryption
    const char* readStage = "";          // the operation a read failure is reported with
};

// How an entry's making ended.
struct EntryResult {
    bool ok = false;
    const char* stage = nullptr; // failure: the operation's name, the message, its count, errno
    int number = 0;
    unsigned long count = 0;
    int err = 0;
    std::uint64_t original = 0;   // bytes read
    std::uint64_t compressed = 0; // gzip bytes, when compressed
    std::uint32_t crc = 0;        // the entry's check value
};

// One entry in the making: the task pushes the stored bytes, the writer takes them in order.
class EncodedEntry {
  public:
    // The bytes this entry holds in memory at most while it is made, for the writer's budget.
    static std::uint64_t Cost(const EntryJob& job);

    // Writer: the next piece of stored bytes; false once the entry is complete (or failed, or
    // cancelled), after which result() holds how it ended.
    bool Next(std::vector<std::uint8_t>& piece);
    // Writer: hands back a piece it has written, whose buffer a task may fill again.
    static void Return(std::vector<std::uint8_t>& piece);
    // Writer: every piece at once, when the entry is already made without a failure (else
    // nothing is taken and Next goes on as usual).
    bool TakeIfMade(std::deque<std::vector<std::uint8_t>>& pieces);
    // Writer: waits until the entry is made, or until it holds as much as it may queue (a large
    // one then waits on the writer), or it is cancelled; or at most until `limit`.
    void WaitMade();
    void WaitMade(std::chrono::milliseconds limit);
    // Whether the entry is made whole in memory: its task never waits on the writer.
    bool small() const { return small_; }
    // Whether the task has ended (made, failed or stopped).
    bool finished();
    const EntryResult& result() const { return result_; }
    std::uint64_t originalSoFar() const { return originalSoFar_.load(std::memory_order_relaxed); }
    // Writer: stop the task at its next step; it pushes nothing more.
    void Cancel();

    // Task side.
    bool Push(std::vector<std::uint8_t> piece);
    void Done(EntryResult result);
    void AddOriginal(std::uint64_t n) { originalSoFar_.fetch_add(n, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  private:
    friend std::shared_ptr<EncodedEntry> NewEntry(const EntryJob& job);
    // WaitMade's condition; under the lock.
    bool MadeOrFull() const;
    bool small_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> pieces_;
    std::uint64_t queued_ = 0;
    bool done_ = false;
    EntryResult result_;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint64_t> originalSoFar_{0};
};

// Starts making one entry on `pool`; the returned entry is taken with Next. The task stops early
// when the entry is cancelled or the process-wide abort is set.
std::shared_ptr<EncodedEntry> StartEntry(WorkPool& pool, EntryJob job);

// Small entries are made faster by one task than by one task each: see Groupable and StartGroup.
// An entry for `job`, not started yet.
std::shared_ptr<EncodedEntry> NewEntry(const EntryJob& job);
// Starts one made with NewEntry on its own.
void Start(WorkPool& pool, std::shared_ptr<EncodedEntry> entry, EntryJob job);
// A group is closed at this many entries, or once its entries' sizes add up to kGroupBytes: a
// larger group would make a task long enough to leave a thread idle at a job's end, and what a
// thread holds of it stays under twice kGroupBytes.
inline constexpr std::size_t kGroupMax = 8;
inline constexpr std::uint64_t kGroupBytes = 2ULL << 20;
// Whether an entry is one StartGroup takes: compressed, enciphered and at most kGroupBytes.
bool Groupable(const EntryJob& job);
// Starts groupable entries (made with NewEntry; at most kGroupMax) as one task, in their order.
void StartGroup(WorkPool& pool, std::vector<std::shared_ptr<EncodedEntry>> entries,
                std::vector<EntryJob> jobs);

} // namespace vaultine

#pragma once
// The entries of one container in flight: made on the pool (container/entry_encoder), written
// by the job's thread to the container in the order they were added, with the steps between
// them (status lines, counters) taken in that order too.
#include "core/container/entry_encoder.h"
#include "core/container/entry_header.h"
#include "core/container/work_pool.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vaultine {

struct JobContext;
struct CipherRow;

class EntryQueue {
  public:
    EntryQueue(JobContext& ctx, int container, unsigned threads);
    // Cancels the entries still in flight; the pool then finishes their tasks and joins.
    ~EntryQueue();
    EntryQueue(const EntryQueue&) = delete;
    EntryQueue& operator=(const EntryQueue&) = delete;

    // An entry whose header is ready and whose data `job` describes.
    bool Add(EntryHeader header, EntryJob job, const CipherRow* row);

    // A step taken once every entry added before it is written.
    bool Then(std::function<bool()> step);

    // Writes every entry in flight; the container then holds all of them.
    bool Flush();

  private:
    // Waits until the front entry can be written whole, or must be streamed. When it is not
    // made yet, the wait is for the last of the small entries right behind it: tasks start in
    // order, so the ones before it are (nearly always) made by then, and this thread is woken
    // once for several entries instead of once for each. Only small entries are waited on out
    // of order, as their tasks never wait on this thread; and only for a while, as a small file
    // that grew past the size made whole since it was opened is streamed after all.
    void WaitForSeveral();

    // Starts the entries held for a group as they are.
    void StartHeld();

    bool Held(const std::shared_ptr<EncodedEntry>& entry) const;

    bool WriteFailed();

    // Writes what the buffer holds; false with errno set.
    bool FlushOut();

    // Writes stored data to the container; false with errno set. Every kWritebackStep bytes the
    // disk is given what was written so far, so the sync at the end waits for the last step
    // only, not for the whole container while every core idles.
    bool Put(const std::uint8_t* data, std::size_t size);

    struct Item {
        std::shared_ptr<EncodedEntry> entry; // none: a step only
        std::function<bool()> step;
        EntryHeader header;
        bool compress = false;
        const CipherRow* row = nullptr;
        std::uint64_t cost = 0;
    };

    bool WriteFront();

    bool Write(Item& item);

    JobContext& ctx_;
    const int container_;
    WorkPool pool_;
    const std::size_t maxItems_;
    std::deque<Item> items_;
    std::uint64_t inFlight_ = 0;
    // Small entries waiting for a group to be made with (StartGroup), their jobs and sizes.
    std::vector<std::shared_ptr<EncodedEntry>> held_;
    std::vector<EntryJob> heldJobs_;
    std::uint64_t heldBytes_ = 0;
    // Entries that were made whole when their turn came, with their headers, go out together:
    // one write for many small files, where a write each cost as much as enciphering them.
    static constexpr std::size_t kOutBuffer = 256 * 1024;
    std::vector<std::uint8_t> out_;
    static constexpr std::uint64_t kWritebackStep = 4ULL << 20;
    std::uint64_t unsynced_ = 0;
};

} // namespace vaultine

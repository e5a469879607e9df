#include "core/container/entry_queue.h"

#include "core/container/compression.h"
#include "core/container/entry_names.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/job_context.h"
#include "core/host/report.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace vaultine {

EntryQueue::EntryQueue(JobContext& ctx, int container, unsigned threads)
    : ctx_(ctx), container_(container), pool_(threads),
      // One thread writes each entry before it prepares the next, as the engine always did.
      // More keep many small entries in flight behind one slow one, so no thread idles while
      // the writer waits on it (the items are entries and the steps that count them, about
      // one each: on a source tree with two threads, 8 items left the cores idle a fifth of
      // the time, 64 a tenth, 128 a fourteenth); each entry holds an open input, hence the
      // cap.
      maxItems_(threads <= 1 ? 1 : std::min(64 * threads, 128u)) {}

EntryQueue::~EntryQueue() {
    for (Item& item : items_)
        if (item.entry)
            item.entry->Cancel();
}

// An entry whose header is ready and whose data `job` describes.
bool EntryQueue::Add(EntryHeader header, EntryJob job, const CipherRow* row) {
    const std::uint64_t cost = EncodedEntry::Cost(job);
    while (!items_.empty() && (inFlight_ + cost > kEncodeBudget || items_.size() >= maxItems_))
        if (!WriteFront())
            return false;
    Item item;
    item.compress = job.compress;
    item.row = row;
    item.cost = cost;
    item.header = std::move(header);
    if (pool_.size() > 1 && Groupable(job)) {
        // Held until the group is full, and the group is made by one task.
        item.entry = NewEntry(job);
        held_.push_back(item.entry);
        heldBytes_ += job.size;
        heldJobs_.push_back(std::move(job));
        if (held_.size() == kGroupMax || heldBytes_ >= kGroupBytes)
            StartHeld();
    } else {
        StartHeld();
        item.entry = StartEntry(pool_, std::move(job));
    }
    inFlight_ += cost;
    items_.push_back(std::move(item));
    return true;
}

// A step taken once every entry added before it is written.
bool EntryQueue::Then(std::function<bool()> step) {
    if (items_.empty())
        return step();
    items_.push_back(Item{});
    items_.back().step = std::move(step);
    return true;
}

// Writes every entry in flight; the container then holds all of them.
bool EntryQueue::Flush() {
    while (!items_.empty())
        if (!WriteFront())
            return false;
    if (!FlushOut())
        return WriteFailed();
    return true;
}

// Waits until the front entry can be written whole, or must be streamed. When it is not
// made yet, the wait is for the last of the small entries right behind it: tasks start in
// order, so the ones before it are (nearly always) made by then, and this thread is woken
// once for several entries instead of once for each. Only small entries are waited on out
// of order, as their tasks never wait on this thread; and only for a while, as a small file
// that grew past the size made whole since it was opened is streamed after all.
void EntryQueue::WaitForSeveral() {
    constexpr std::size_t kSeveral = 8;
    if (items_.front().entry->finished())
        return;
    EncodedEntry* last = nullptr;
    for (std::size_t i = 0; i < items_.size() && i < kSeveral; ++i) {
        const Item& item = items_[i];
        if (!item.entry)
            continue; // a step
        if (!item.entry->small() || Held(item.entry))
            break;
        last = item.entry.get();
    }
    if (last)
        last->WaitMade(std::chrono::milliseconds(50));
    items_.front().entry->WaitMade();
}

// Starts the entries held for a group as they are.
void EntryQueue::StartHeld() {
    if (held_.size() == 1)
        Start(pool_, std::move(held_.front()), std::move(heldJobs_.front()));
    else if (!held_.empty())
        StartGroup(pool_, std::move(held_), std::move(heldJobs_));
    held_.clear();
    heldJobs_.clear();
    heldBytes_ = 0;
}

bool EntryQueue::Held(const std::shared_ptr<EncodedEntry>& entry) const {
    return !held_.empty() && entry == held_.front();
}

bool EntryQueue::WriteFailed() {
    return ReportFailure(ctx_.host, "CopyTmpFile2ArcFile", LogPolicy::Log, text::kErrWriteFile,
                         {static_cast<unsigned long>(kCopyPiece), static_cast<long>(errno)});
}

// Writes what the buffer holds; false with errno set.
bool EntryQueue::FlushOut() {
    const bool ok = out_.empty() || Put(out_.data(), out_.size());
    out_.clear();
    return ok;
}

// Writes stored data to the container; false with errno set. Every kWritebackStep bytes the
// disk is given what was written so far, so the sync at the end waits for the last step
// only, not for the whole container while every core idles.
bool EntryQueue::Put(const std::uint8_t* data, std::size_t size) {
    if (!WriteAll(container_, data, size))
        return false;
    if ((unsynced_ += size) >= kWritebackStep) {
        StartWriteback(container_);
        unsynced_ = 0;
    }
    return true;
}

bool EntryQueue::WriteFront() {
    // Nothing is waited on that has not started: the entries held for a group start as
    // they are once the first is the front (at a job's end, or before a step). Behind the
    // front they wait for the group to fill up as they should.
    if (Held(items_.front().entry))
        StartHeld();
    if (items_.front().entry)
        WaitForSeveral();
    Item item = std::move(items_.front());
    items_.pop_front();
    inFlight_ -= item.cost;
    bool ok = item.entry ? Write(item) : item.step();
    if (!ok && item.entry)
        item.entry->Cancel();
    return ok;
}

bool EntryQueue::Write(Item& item) {
    const char* op = "add";
    EntryHeader& header = item.header;
    // The texts of each file only for a host or a log that takes them.
    const bool status = ctx_.WantsStatus(2);
    // The input's path, as its stored name gives it back.
    const std::string input = NativeEntryName(header.name);
    const std::string fileName = status ? FileNameOf(input) : std::string();
    ctx_.ShowPath(RunText::Input, text::kStrInputFile, input);
    // An entry made already (most are, with entries in flight) goes out in one write with
    // its final header; one still in the making gets a header now and its values after.
    std::deque<std::vector<std::uint8_t>> made;
    const bool whole = item.entry->TakeIfMade(made);
    off_t position = -1;
    if (!whole) {
        if (!FlushOut())
            return WriteFailed();
        position = ::lseek(container_, 0, SEEK_CUR);
        if (position < 0)
            return ReportFailure(ctx_.host, op, LogPolicy::Log, text::kErrSetFilePointer,
                                 {0UL, static_cast<long>(errno)});
        header.checkValue = header.storedSize = header.originalSize = 0;
        if (!Reported(ctx_.host, write_header(container_, header)))
            return false;
    }
    JobCounters& c = ctx_.counters;
    c.storedBytes = 0;
    c.stage.runningBytes = 0;
    c.stage.checkValue = 0;
    if (item.compress && ctx_.host.ShowsStatusLines())
        ctx_.host.AddStatusLine(text::FormatString(text::kStrCompressing, {fileName}));
    else if (!item.compress && item.row && status)
        ctx_.Status(text::FormatString(item.row->encryptMessage, {fileName}), 2);

    std::uint64_t stored = 0;
    if (whole && AbortSeen())
        return false;
    for (const std::vector<std::uint8_t>& piece : made)
        stored += piece.size();
    std::vector<std::uint8_t> piece;
    while (!whole && item.entry->Next(piece)) {
        if (AbortSeen())
            return false;
        if (!Put(piece.data(), piece.size()))
            return WriteFailed();
        stored += piece.size();
        EncodedEntry::Return(piece);
        c.storedBytes = static_cast<std::uint32_t>(stored);
        c.stage.runningBytes = static_cast<std::uint32_t>(item.entry->originalSoFar());
    }
    const EntryResult& r = item.entry->result();
    if (!r.ok) {
        if (!r.stage) { // stopped by the job's stop request or the process-wide one
            SetLastErrorNumber(kUserAbort);
            return false;
        }
        return ReportFailure(ctx_.host, r.stage, LogPolicy::Log, r.number,
                             {r.count, static_cast<long>(r.err)});
    }
    c.stage.runningBytes = static_cast<std::uint32_t>(r.original);
    c.stage.checkValue = r.crc;
    if (item.compress && status) {
        std::uint32_t ratio = GetCompressionRatio(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(r.compressed, 0xFFFFFFFF)),
            static_cast<std::uint32_t>(r.original));
        ctx_.ReplaceStatus(
            text::FormatString(text::kStrRatio,
                               {text::FormatString(text::kStrCompressing, {fileName}),
                                static_cast<int>(ratio / 10), static_cast<int>(ratio % 10)}),
            2);
        if (item.row)
            ctx_.Status(text::FormatString(item.row->encryptMessage, {fileName}), 2);
    }
    if (stored > 0xFFFFFFFFULL || r.original > 0xFFFFFFFFULL)
        return ReportFailure(ctx_.host, op, LogPolicy::Log, text::kErrFileTooLarge, {input});
    header.checkValue = r.crc;
    header.storedSize = static_cast<std::uint32_t>(stored);
    header.originalSize = static_cast<std::uint32_t>(r.original);
    std::vector<std::uint8_t> bytes = BuildHeaderBytes(header);
    if (whole) {
        if (out_.size() + bytes.size() + stored > kOutBuffer && !FlushOut())
            return WriteFailed();
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        for (const std::vector<std::uint8_t>& p : made)
            out_.insert(out_.end(), p.begin(), p.end());
        if (out_.size() >= kOutBuffer && !FlushOut())
            return WriteFailed();
        c.storedBytes = static_cast<std::uint32_t>(stored);
        SetLastErrorNumber(0);
        return true;
    }
    // The header again, in place, with the final values.
    if (::pwrite(container_, bytes.data(), bytes.size(), position) !=
        static_cast<ssize_t>(bytes.size()))
        return ReportFailure(ctx_.host, "write_header", LogPolicy::Log, text::kErrWriteFile,
                             {static_cast<unsigned long>(bytes.size()), static_cast<long>(errno)});
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine

#include "core/container/extract_queue.h"

#include "core/container/decipher_ahead.h"
#include "core/container/entry_decoder.h"
#include "core/container/output_folders.h"
#include "core/container/work_pool.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/io/paths.h"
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

namespace vaultine {

namespace {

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

} // namespace

// Entries of one container decoded on a pool while the job's thread reads the next headers: each
// is deciphered, decompressed and written to its unnamed file by a task; the job's thread then
// checks it, names it and counts it, entry by entry in the container's order, so the messages,
// the files and the figures are those of decoding one entry after the other.
class ExtractQueue::Impl {
  public:
    Impl(JobContext& ctx, const DecryptionSettings& s, unsigned threads, off_t containerSize,
         DecodeJobState* shared)
        // Many small entries in flight, so the pool works on while the job's thread waits on one
        // large entry; each holds the descriptor of its file.
        : ctx_(ctx), s_(s), threads_(threads), maxItems_(std::min(32 * threads, 128u)),
          containerSize_(containerSize), shared_(shared),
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
        // A large enciphered entry is deciphered ahead on every thread (DecodeEntryData).
        const std::uint64_t cost =
            !streamed ? h.storedSize
                      : kStreamedEntryCost +
                            (h.encryptionType != kEncNone ? DecipherAhead::Cost(threads_) : 0);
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
            const long err = errno; // 0: the container ends before the entry's data
            return Flush() &&
                   Report(ctx_.host, ReadFailure("CopyArcFile2TmpFile",
                                                 static_cast<unsigned long>(std::min<std::uint64_t>(
                                                     h.storedSize, kCopyPiece)),
                                                 err));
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

    ~Impl() { cancelled_.store(true, std::memory_order_relaxed); }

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
    const unsigned threads_;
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

unsigned ExtractThreads(const JobContext& ctx) {
    return std::min(ctx.threads ? ctx.threads : DefaultThreadCount(), 16u);
}

ExtractQueue::ExtractQueue(JobContext& ctx, const DecryptionSettings& s, unsigned threads,
                           off_t containerSize, DecodeJobState* shared)
    : impl_(std::make_unique<Impl>(ctx, s, threads, containerSize, shared)) {}

ExtractQueue::~ExtractQueue() = default;

bool ExtractQueue::Takes(const EntryHeader& h, const std::string& outputPath) const {
    return impl_->Takes(h, outputPath);
}

bool ExtractQueue::Add(int container, off_t at, const EntryHeader& h, const std::string& outputPath,
                       std::function<bool(EntryOutcome)> then, bool& inPlace) {
    return impl_->Add(container, at, h, outputPath, std::move(then), inPlace);
}

bool ExtractQueue::Flush() {
    return impl_->Flush();
}

} // namespace vaultine

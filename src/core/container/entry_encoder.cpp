#include "core/container/entry_encoder.h"

#include "core/container/deflate_levels.h"
#include "core/container/work_pool.h"
#include "core/crypto/cipher_stream.h"
#include "core/host/abort_flag.h"
#include "core/io/crc32.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libdeflate.h>
#include <span>
#include <zlib.h>

namespace vaultine {

namespace {

// Pieces of stored bytes go to the writer in loads of this size; a streamed entry keeps at most
// kStreamQueue bytes queued before its task waits for the writer.
constexpr std::size_t kPiece = 256 * 1024;
constexpr std::uint64_t kStreamQueue = 2 * kPiece;
// What a streamed entry holds besides its queue: the read buffer, the cipher's, the batch.
constexpr std::uint64_t kStreamOverhead = 1ULL << 20;
// A large entry is compressed in chunks of this size, each a gzip member: 0.1 to 0.2% larger
// than one stream on binaries and source text (1 MiB chunks cost twice that), and one file
// keeps every core busy. At most kChunksAhead of them are in hand at once.
constexpr std::size_t kChunk = kWholeEntryMax;
constexpr std::size_t kChunksAhead = 4;

// The chunks a large entry of `size` bytes (when opened) holds at once at most.
std::uint64_t ChunksAhead(std::uint64_t size) {
    return std::clamp<std::uint64_t>((size + kChunk - 1) / kChunk, 1, kChunksAhead);
}

// A buffer a pool thread keeps from one small entry to the next: neither zeroed nor mapped
// afresh for each file, which together cost as much as compressing a small one. A larger one is
// given back after use, so what the threads keep stays small.
class Scratch {
  public:
    std::uint8_t* data() { return bytes_.get(); }
    // At least `size` bytes, the first `keep` of them kept.
    void Reserve(std::size_t size, std::size_t keep = 0) {
        if (size <= capacity_)
            return;
        std::unique_ptr<std::uint8_t[]> more(new std::uint8_t[size]);
        if (keep)
            std::memcpy(more.get(), bytes_.get(), keep);
        bytes_ = std::move(more);
        capacity_ = size;
    }
    void Trim() {
        if (capacity_ > kKept)
            *this = Scratch();
    }

  private:
    static constexpr std::size_t kKept = 256 * 1024;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};

// A small entry's data as read, and its gzip member (and the other entries' of a group).
thread_local Scratch t_read, t_gzip;
thread_local Scratch t_groupGzip[kGroupMax - 1];

// `data` as one gzip member into `out`, which has room for libdeflate_gzip_compress_bound bytes;
// 0 when compression failed (a member is never empty).
std::size_t GzipInto(libdeflate_compressor* c, const std::uint8_t* data, std::size_t size,
                     std::uint8_t* out, std::size_t room) {
    return c ? libdeflate_gzip_compress(c, data, size, out, room) : 0;
}

// The buffers of large entries' chunks (what is read, and what it compresses to) and of the
// batches streamed entries hand the writer, handed on while any such entry is being made: a fresh
// 2 MiB buffer costs 512 page faults (154,000 in an encryption of 256 MiB of binaries, 44,000
// with the buffers handed on). Buffers are only kept when they would otherwise be freed, so they
// never add to the most that was in use at once; at most kKept stay, and all go when the last
// such entry is made.
class ChunkBuffers {
  public:
    // A buffer of `size` bytes, a kept one where there is one.
    static std::vector<std::uint8_t> Take(std::size_t size) {
        std::vector<std::uint8_t> buffer;
        {
            std::lock_guard lock(mutex_);
            if (!kept_.empty()) {
                buffer = std::move(kept_.back());
                kept_.pop_back();
            }
        }
        buffer.resize(size);
        return buffer;
    }
    static void Give(std::vector<std::uint8_t>& buffer) {
        std::vector<std::uint8_t> given;
        given.swap(buffer);
        std::lock_guard lock(mutex_);
        if (users_ != 0 && kept_.size() < kKept)
            kept_.push_back(std::move(given));
    }

    // Held by each large entry while it is made.
    class User {
      public:
        User() {
            std::lock_guard lock(mutex_);
            ++users_;
        }
        ~User() {
            std::vector<std::vector<std::uint8_t>> freed;
            std::lock_guard lock(mutex_);
            if (--users_ == 0)
                freed.swap(kept_);
        }
        User(const User&) = delete;
        User& operator=(const User&) = delete;
    };

  private:
    static constexpr std::size_t kKept = 8;
    static inline std::mutex mutex_;
    static inline std::size_t users_ = 0;
    static inline std::vector<std::vector<std::uint8_t>> kept_;
};

std::vector<std::uint8_t> Gzip(libdeflate_compressor* c, const std::vector<std::uint8_t>& data) {
    if (!c)
        return {};
    std::vector<std::uint8_t> gz =
        ChunkBuffers::Take(libdeflate_gzip_compress_bound(c, data.size()));
    gz.resize(GzipInto(c, data.data(), data.size(), gz.data(), gz.size()));
    return gz;
}

// One piece of a large entry, compressed as a gzip member of its own on whichever thread takes
// it first: a pool thread, or the entry's own task. The task never waits on a piece nobody has
// taken (it makes it itself), so the pool cannot stall with every thread waiting on pieces
// queued behind them; while a pool thread makes the piece it needs next, it makes later ones.
class Chunk {
  public:
    std::vector<std::uint8_t> in;
    std::uint64_t entrySize = 0;   // of the entry it belongs to, when it was opened
    std::vector<std::uint8_t> out; // empty once made when compression failed

    bool Claim() { return !claimed_.exchange(true); }
    void Run() {
        out = Gzip(ThreadCompressor(ChunkLevel(in, entrySize)), in);
        ChunkBuffers::Give(in);
        std::lock_guard lock(mutex_);
        done_ = true;
        finished_.notify_all();
    }
    bool Done() {
        std::lock_guard lock(mutex_);
        return done_;
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
    }

  private:
    std::atomic<bool> claimed_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
};

class Task {
  public:
    Task(WorkPool& pool, EncodedEntry& entry, EntryJob& job)
        : pool_(pool), entry_(entry), job_(job) {}

    void Run() {
        if (job_.compress && job_.size > kWholeEntryMax)
            return Chunked({});
        if (job_.compress)
            return RunGroup(std::span<Task>(this, 1));
        Stream();
    }

    // Small compressed entries (StartGroup groups only enciphered ones): each is read and
    // compressed, then all are enciphered side by side (EncipherSideBySide), which takes the
    // serial cipher's time for about half of them; one without a cipher is stored at once. One
    // that grew past the size made whole since it was opened is streamed after the ones before
    // it are made, and the rest follow it.
    static void RunGroup(std::span<Task> tasks) {
        std::vector<WholeStream> made;
        std::vector<Task*> makers;
        made.reserve(tasks.size());
        auto store = [&] {
            std::vector<WholeStream*> streams;
            for (WholeStream& stream : made)
                streams.push_back(&stream);
            EncipherSideBySide(streams);
            for (std::size_t i = 0; i < made.size(); ++i)
                makers[i]->StoreMade(std::move(made[i].out), made[i].record.crc);
            made.clear();
            makers.clear();
        };
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            Task& task = tasks[i];
            Scratch& gzip = i == 0 ? t_gzip : t_groupGzip[i - 1];
            std::size_t have = 0, gz = 0;
            const Made read = task.ReadWhole(have);
            if (read == Made::Grew) {
                store();
                task.ChunkedFromRead(have);
                for (Task& rest : tasks.subspan(i + 1))
                    rest.Run();
                break;
            }
            if (read != Made::Ready || task.CompressWhole(have, gzip, gz) != Made::Ready)
                continue;
            if (!task.job_.cipher) {
                task.StorePlain(gzip.data(), gz);
                continue;
            }
            made.push_back(WholeStream{*task.job_.cipher, gzip.data(), gz, {}, {}});
            makers.push_back(&task);
        }
        store();
        t_read.Trim();
        t_gzip.Trim();
        for (Scratch& gzip : t_groupGzip)
            gzip.Trim();
    }

  private:
    // How reading or compressing a small entry ended: ready for the next step, ended (failed,
    // reported to the writer), or grown past the size compressed whole since it was opened.
    enum class Made { Ready, Ended, Grew };

    // Reads the whole file into t_read (`have` bytes).
    Made ReadWhole(std::size_t& have) {
        // One byte more than the size: a file that grew since it was opened shows it.
        std::size_t want = static_cast<std::size_t>(job_.size) + 1;
        have = 0;
        t_read.Reserve(want);
        for (;;) {
            ssize_t n = ReadFull(job_.input.get(), t_read.data() + have, want - have);
            if (n < 0)
                return ReadFailed(want - have), Made::Ended;
            have += static_cast<std::size_t>(n);
            if (have < want || want > kWholeEntryMax)
                break;
            want = std::min<std::size_t>(want * 2, kWholeEntryMax + 1);
            t_read.Reserve(want, have);
        }
        return have <= kWholeEntryMax ? Made::Ready : Made::Grew;
    }

    // A file that grew past the size compressed whole: what was read, then the rest, in chunks.
    void ChunkedFromRead(std::size_t have) {
        std::vector<std::uint8_t> prefix(t_read.data(), t_read.data() + have);
        t_read.Trim();
        Chunked(std::move(prefix));
    }

    // The job's own stop is seen by the writer, which cancels the entry.
    bool Stopped() const { return entry_.cancelled() || AbortRequested(); }

    void ReadFailed(std::size_t count) {
        result_.stage = job_.readStage;
        result_.number = text::kErrReadFile;
        result_.count = static_cast<unsigned long>(count);
        result_.err = errno;
        entry_.Done(result_);
    }

    void CompressFailed() {
        result_.stage = "zip";
        result_.number = text::kErrGzwrite;
        result_.count = kCompressionPiece;
        entry_.Done(result_);
    }

    // The stored bytes after the compressor: enciphered when there is a cipher.
    template <class Out> bool Encipher(const std::uint8_t* d, std::size_t n, Out& out) {
        return job_.cipher ? encoder_->Write(d, n) : out(d, n);
    }

    template <class Out> void StartCipher(Out& out) {
        if (!job_.cipher)
            return;
        sink_ = [&out](const std::uint8_t* p, std::size_t m) { return out(p, m); };
        encoder_ = std::make_unique<CipherStreamEncoder>(*job_.cipher, sink_);
    }

    // A small entry's `size` bytes in t_read, compressed whole into `gzip` (`gz` bytes).
    Made CompressWhole(std::size_t size, Scratch& gzip, std::size_t& gz) {
        Original(t_read.data(), size);
        libdeflate_compressor* c = ThreadCompressor(WholeLevel({t_read.data(), size}));
        const std::size_t room = c ? libdeflate_gzip_compress_bound(c, size) : 0;
        gzip.Reserve(room);
        gz = GzipInto(c, t_read.data(), size, gzip.data(), room);
        if (gz == 0)
            return CompressFailed(), Made::Ended;
        result_.compressed = gz;
        return Made::Ready;
    }

    // A small entry's gzip member as it is (no cipher), handed over in one piece.
    void StorePlain(const std::uint8_t* gz, std::size_t size) {
        StoreMade(std::vector<std::uint8_t>(gz, gz + size), result_.crc);
    }

    // Hands over an entry's stored bytes, made whole, with its check value.
    void StoreMade(std::vector<std::uint8_t> stored, std::uint32_t crc) {
        result_.crc = crc;
        if (!stored.empty() && !entry_.Push(std::move(stored)))
            return;
        result_.ok = true;
        entry_.Done(result_);
    }

    // Queues stored bytes for the writer in loads of about kPiece bytes.
    class Batcher {
      public:
        Batcher(EncodedEntry& entry, std::size_t reserve) : entry_(entry), reserve_(reserve) {
            batch_.reserve(reserve_);
        }
        bool operator()(const std::uint8_t* d, std::size_t n) {
            batch_.insert(batch_.end(), d, d + n);
            if (batch_.size() < kPiece)
                return true;
            return Flush();
        }
        bool Flush() {
            if (batch_.empty())
                return true;
            if (!entry_.Push(std::move(batch_)))
                return false;
            batch_ = ChunkBuffers::Take(0);
            batch_.reserve(reserve_);
            return true;
        }

      private:
        EncodedEntry& entry_;
        std::size_t reserve_;
        std::vector<std::uint8_t> batch_;
    };

    // The original bytes as they are read: counted, and checked when nothing is enciphered
    // after them (the cipher stage keeps the check value of what it enciphers).
    void Original(const std::uint8_t* d, std::size_t n) {
        result_.original += n;
        entry_.AddOriginal(n);
        if (!job_.cipher)
            result_.crc = Crc32(result_.crc, d, n);
    }

    // An entry stored without compression: read and enciphered in steps, each step's output
    // queued for the writer.
    void Stream() {
        const ChunkBuffers::User buffers;
        // Buffers no larger than the file needs: most files are small, and a buffer of a piece's
        // size is mapped, zeroed and unmapped again for each.
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, job_.size + 1));
        Batcher out(entry_, piece + kCipherWorkBuffer);
        StartCipher(out);
        std::vector<std::uint8_t> buffer(piece);
        for (;;) {
            if (Stopped())
                return entry_.Done(result_);
            ssize_t n = ReadFull(job_.input.get(), buffer.data(), buffer.size());
            if (n < 0)
                return ReadFailed(buffer.size());
            if (n == 0)
                break;
            Original(buffer.data(), static_cast<std::size_t>(n));
            if (!Encipher(buffer.data(), static_cast<std::size_t>(n), out))
                return entry_.Done(result_);
        }
        Finish(out);
    }

    // A large entry: read in chunks of kChunk bytes, each compressed as a gzip member on any
    // thread of the pool (a few ahead of the one being stored), then checked and enciphered here
    // in order. The members read as one file to every gzip reader (RFC 1952), and the chunk
    // size, not the number of threads, decides where they begin, so the output is always the same.
    void Chunked(std::vector<std::uint8_t> prefix) {
        const ChunkBuffers::User buffers;
        Batcher out(entry_, kPiece + kChunk + kCipherWorkBuffer);
        StartCipher(out);
        std::deque<std::shared_ptr<Chunk>> ahead;
        // No more ahead than the file had chunks when it was opened: what Cost counted.
        const std::size_t depth = std::min<std::size_t>(
            {pool_.size() + 1, static_cast<std::size_t>(ChunksAhead(job_.size))});
        auto store = [&] {
            std::shared_ptr<Chunk> next = std::move(ahead.front());
            ahead.pop_front();
            if (next->Claim()) {
                next->Run();
            } else {
                for (const std::shared_ptr<Chunk>& later : ahead)
                    if (!next->Done() && later->Claim())
                        later->Run();
                next->Wait();
            }
            if (next->out.empty())
                return CompressFailed(), false;
            result_.compressed += next->out.size();
            const bool enciphered = Encipher(next->out.data(), next->out.size(), out);
            ChunkBuffers::Give(next->out);
            if (!enciphered)
                return entry_.Done(result_), false;
            return true;
        };
        auto submit = [&](std::vector<std::uint8_t> data) {
            Original(data.data(), data.size());
            auto chunk = std::make_shared<Chunk>();
            chunk->in = std::move(data);
            chunk->entrySize = job_.size;
            pool_.Submit([chunk] {
                if (chunk->Claim())
                    chunk->Run();
            });
            ahead.push_back(std::move(chunk));
            return ahead.size() < depth || store();
        };
        for (std::size_t at = 0; at < prefix.size(); at += kChunk) {
            const std::size_t n = std::min(kChunk, prefix.size() - at);
            if (!submit({prefix.begin() + at, prefix.begin() + at + n}))
                return;
        }
        std::vector<std::uint8_t>().swap(prefix);
        for (;;) {
            if (Stopped())
                return entry_.Done(result_);
            std::vector<std::uint8_t> data = ChunkBuffers::Take(kChunk);
            ssize_t n = ReadFull(job_.input.get(), data.data(), data.size());
            if (n < 0)
                return ReadFailed(data.size());
            if (n == 0)
                break;
            data.resize(static_cast<std::size_t>(n));
            if (!submit(std::move(data)))
                return;
        }
        while (!ahead.empty())
            if (!store())
                return;
        Finish(out);
    }

    void Finish(Batcher& out) {
        if ((encoder_ && !encoder_->Finish()) || !out.Flush())
            return entry_.Done(result_);
        if (encoder_)
            result_.crc = encoder_->record().crc;
        result_.ok = true;
        entry_.Done(result_);
    }

    static constexpr unsigned long kCompressionPiece = 32768;
    WorkPool& pool_;
    EncodedEntry& entry_;
    EntryJob& job_;
    EntryResult result_;
    ByteSink sink_;
    std::unique_ptr<CipherStreamEncoder> encoder_;
};

} // namespace

std::uint64_t EncodedEntry::Cost(const EntryJob& job) {
    if (job.compress && job.size <= kWholeEntryMax)
        return 2 * job.size + 64 * 1024; // the file and its compressed (enciphered) form
    if (job.compress) // the chunks ahead, each read and compressed, and the batch
        return ChunksAhead(job.size) * 2 * kChunk + kStreamQueue + kPiece + kStreamOverhead;
    return kStreamQueue + kPiece + kStreamOverhead;
}

// Every waker below notifies after letting go of the lock: a thread woken while the lock is
// still held wakes only to wait for the lock, and sleeps and is woken once more.

void EncodedEntry::Return(std::vector<std::uint8_t>& piece) {
    ChunkBuffers::Give(piece);
}

bool EncodedEntry::Next(std::vector<std::uint8_t>& piece) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_ || !pieces_.empty(); });
        if (pieces_.empty())
            return false;
        piece = std::move(pieces_.front());
        pieces_.pop_front();
        queued_ -= piece.size();
    }
    changed_.notify_all();
    return true;
}

bool EncodedEntry::MadeOrFull() const {
    return done_ || queued_ >= kStreamQueue || cancelled();
}

void EncodedEntry::WaitMade() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return MadeOrFull(); });
}

void EncodedEntry::WaitMade(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return MadeOrFull(); });
}

bool EncodedEntry::finished() {
    std::lock_guard lock(mutex_);
    return done_;
}

bool EncodedEntry::TakeIfMade(std::deque<std::vector<std::uint8_t>>& pieces) {
    std::lock_guard lock(mutex_);
    if (!done_ || !result_.ok)
        return false;
    pieces = std::move(pieces_);
    pieces_.clear();
    queued_ = 0;
    return true;
}

void EncodedEntry::Cancel() {
    {
        // Under the lock, so a waiter that checked the flag before is waiting when it is woken.
        std::lock_guard lock(mutex_);
        cancelled_.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
}

bool EncodedEntry::Push(std::vector<std::uint8_t> piece) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queued_ < kStreamQueue || cancelled(); });
        if (cancelled())
            return false;
        queued_ += piece.size();
        pieces_.push_back(std::move(piece));
    }
    changed_.notify_all();
    return true;
}

void EncodedEntry::Done(EntryResult result) {
    {
        std::lock_guard lock(mutex_);
        result_ = result;
        done_ = true;
    }
    changed_.notify_all();
}

std::shared_ptr<EncodedEntry> StartEntry(WorkPool& pool, EntryJob job) {
    auto entry = NewEntry(job);
    Start(pool, entry, std::move(job));
    return entry;
}

void Start(WorkPool& pool, std::shared_ptr<EncodedEntry> entry, EntryJob job) {
    auto shared = std::make_shared<EntryJob>(std::move(job));
    pool.Submit([&pool, entry, shared]() mutable {
        Task(pool, *entry, *shared).Run();
        shared.reset(); // the input closes when its entry is made
    });
}

std::shared_ptr<EncodedEntry> NewEntry(const EntryJob& job) {
    auto entry = std::make_shared<EncodedEntry>();
    // Made whole, or stored in one piece: either way pushed once, so never held up by the writer.
    entry->small_ = job.compress ? job.size <= kWholeEntryMax : job.size < kPiece;
    return entry;
}

bool Groupable(const EntryJob& job) {
    return job.compress && job.cipher && job.size <= kGroupBytes;
}

void StartGroup(WorkPool& pool, std::vector<std::shared_ptr<EncodedEntry>> entries,
                std::vector<EntryJob> jobs) {
    auto shared = std::make_shared<std::vector<EntryJob>>(std::move(jobs));
    pool.Submit([&pool, entries = std::move(entries), shared]() mutable {
        {
            std::vector<Task> tasks;
            tasks.reserve(entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i)
                tasks.emplace_back(pool, *entries[i], (*shared)[i]);
            Task::RunGroup(tasks);
        }
        shared.reset(); // the inputs close when their entries are made
    });
}

} // namespace vaultine

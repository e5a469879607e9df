#include "core/container/entry_encoder.h"

#include "core/container/gzip_stream.h"
#include "core/container/work_pool.h"
#include "core/crypto/cipher_stream.h"
#include "core/host/abort_flag.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <libdeflate.h>
#include <zlib.h>

namespace vaultine {

namespace {

// Pieces of stored bytes go to the writer in loads of this size; a streamed entry keeps at most
// kStreamQueue bytes queued before its task waits for the writer.
constexpr std::size_t kPiece = 256 * 1024;
constexpr std::uint64_t kStreamQueue = 2 * kPiece;
// What a streamed entry holds besides its queue: the read buffer, zlib's state, the batch.
constexpr std::uint64_t kStreamOverhead = 1ULL << 20;

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per pool thread, made on its first use: making one costs more than compressing
// a small file.
libdeflate_compressor* ThreadCompressor() {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(6));
    return compressor.get();
}

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* d, std::size_t n) {
    return static_cast<std::uint32_t>(crc32_z(crc, d, n));
}

class Task {
  public:
    Task(EncodedEntry& entry, EntryJob& job) : entry_(entry), job_(job) {}

    void Run() {
        std::vector<std::uint8_t> prefix;
        if (job_.compress && job_.size <= kWholeEntryMax) {
            // One byte more than the size: a file that grew since it was opened shows it.
            prefix.resize(static_cast<std::size_t>(job_.size) + 1);
            std::size_t have = 0;
            for (;;) {
                ssize_t n = ReadFull(job_.input.get(), prefix.data() + have, prefix.size() - have);
                if (n < 0)
                    return ReadFailed(prefix.size() - have);
                have += static_cast<std::size_t>(n);
                if (have < prefix.size() || prefix.size() > kWholeEntryMax)
                    break;
                prefix.resize(std::min<std::size_t>(prefix.size() * 2, kWholeEntryMax + 1));
            }
            prefix.resize(have);
            if (have <= kWholeEntryMax)
                return Whole(std::move(prefix));
        }
        Stream(std::move(prefix));
    }

  private:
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
        if (job_.compress && job_.cipher)
            result_.crc = Crc(result_.crc, d, n);
        return job_.cipher ? encoder_->Write(d, n) : out(d, n);
    }

    template <class Out> void StartCipher(Out& out) {
        if (!job_.cipher)
            return;
        sink_ = [&out](const std::uint8_t* p, std::size_t m) { return out(p, m); };
        encoder_ = std::make_unique<CipherStreamEncoder>(*job_.cipher, sink_);
    }

    // A small entry: compressed whole, enciphered, handed over in one piece.
    void Whole(std::vector<std::uint8_t> data) {
        result_.original = data.size();
        entry_.AddOriginal(data.size());
        if (!job_.cipher)
            result_.crc = Crc(0, data.data(), data.size());
        libdeflate_compressor* c = ThreadCompressor();
        if (!c)
            return CompressFailed();
        std::vector<std::uint8_t> gz(libdeflate_gzip_compress_bound(c, data.size()));
        std::size_t size =
            libdeflate_gzip_compress(c, data.data(), data.size(), gz.data(), gz.size());
        if (size == 0)
            return CompressFailed();
        gz.resize(size);
        result_.compressed = size;
        std::vector<std::uint8_t>().swap(data);
        std::vector<std::uint8_t> stored;
        if (!job_.cipher) {
            stored = std::move(gz);
        } else {
            stored.reserve(gz.size() + 16);
            auto append = [&stored](const std::uint8_t* p, std::size_t m) {
                stored.insert(stored.end(), p, p + m);
                return true;
            };
            StartCipher(append);
            Encipher(gz.data(), gz.size(), append);
            encoder_->Finish();
        }
        if (!stored.empty() && !entry_.Push(std::move(stored)))
            return;
        result_.ok = true;
        entry_.Done(result_);
    }

    // A large or uncompressed entry: read, compressed (zlib, one member) and enciphered in steps,
    // each step's output queued for the writer.
    void Stream(std::vector<std::uint8_t> prefix) {
        // Buffers no larger than the file needs: most files are small, and a buffer of a piece's
        // size is mapped, zeroed and unmapped again for each.
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, job_.size + 1));
        std::vector<std::uint8_t> batch;
        bool pushFailed = false;
        auto out = [&](const std::uint8_t* d, std::size_t n) {
            batch.insert(batch.end(), d, d + n);
            if (batch.size() >= kPiece) {
                if (!entry_.Push(std::move(batch))) {
                    pushFailed = true;
                    return false;
                }
                batch = {};
                batch.reserve(piece + kCipherWorkBuffer);
            }
            return true;
        };
        batch.reserve(piece + kCipherWorkBuffer);
        StartCipher(out);
        auto afterCompression = [&](const std::uint8_t* d, std::size_t n) {
            return Encipher(d, n, out);
        };
        std::unique_ptr<GzipDeflater> deflater;
        if (job_.compress)
            deflater = std::make_unique<GzipDeflater>(afterCompression);
        auto feed = [&](const std::uint8_t* d, std::size_t n) {
            result_.original += n;
            entry_.AddOriginal(n);
            if (!(job_.compress && job_.cipher))
                result_.crc = Crc(result_.crc, d, n);
            return deflater ? deflater->Write(d, n) : afterCompression(d, n);
        };
        if (!prefix.empty() && !feed(prefix.data(), prefix.size()))
            return pushFailed ? void() : CompressFailed();
        std::vector<std::uint8_t>().swap(prefix);
        std::vector<std::uint8_t> buffer(piece);
        for (;;) {
            if (Stopped())
                return entry_.Done(result_);
            ssize_t n = ReadFull(job_.input.get(), buffer.data(), buffer.size());
            if (n < 0)
                return ReadFailed(buffer.size());
            if (n == 0)
                break;
            if (!feed(buffer.data(), static_cast<std::size_t>(n)))
                return pushFailed ? entry_.Done(result_) : CompressFailed();
        }
        if (deflater) {
            if (!deflater->Finish())
                return pushFailed ? entry_.Done(result_) : CompressFailed();
            result_.compressed = deflater->written();
        }
        if (encoder_ && !encoder_->Finish())
            return entry_.Done(result_);
        if (!batch.empty() && !entry_.Push(std::move(batch)))
            return entry_.Done(result_);
        result_.ok = true;
        entry_.Done(result_);
    }

    static constexpr unsigned long kCompressionPiece = 32768;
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
    return kStreamQueue + kPiece + kStreamOverhead;
}

bool EncodedEntry::Next(std::vector<std::uint8_t>& piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_ || !pieces_.empty(); });
    if (pieces_.empty())
        return false;
    piece = std::move(pieces_.front());
    pieces_.pop_front();
    queued_ -= piece.size();
    changed_.notify_all();
    return true;
}

void EncodedEntry::Cancel() {
    cancelled_.store(true, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

bool EncodedEntry::Push(std::vector<std::uint8_t> piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queued_ < kStreamQueue || cancelled(); });
    if (cancelled())
        return false;
    queued_ += piece.size();
    pieces_.push_back(std::move(piece));
    changed_.notify_all();
    return true;
}

void EncodedEntry::Done(EntryResult result) {
    std::lock_guard lock(mutex_);
    result_ = result;
    done_ = true;
    changed_.notify_all();
}

std::shared_ptr<EncodedEntry> StartEntry(WorkPool& pool, EntryJob job) {
    auto entry = std::make_shared<EncodedEntry>();
    auto shared = std::make_shared<EntryJob>(std::move(job));
    pool.Submit([entry, shared]() mutable {
        Task(*entry, *shared).Run();
        shared.reset(); // the input closes when its entry is made
    });
    return entry;
}

} // namespace vaultine

#pragma once
// The blocks of a large enciphered entry deciphered ahead of its decompression, on several threads
// at once: CBC deciphers any block from the stored block before it, so the stored data is cut into
// slices that are read and deciphered side by side, and handed on in order while the next ones
// are made. Not for the self-extracting stub.
#include "core/crypto/block_cipher.h"

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace vaultine {

class DecipherAhead {
  public:
    // The `size` bytes (whole blocks) at `offset` of `container`, deciphered under the schedule of
    // `keyed` in its mode, the chain starting from `iv`, on up to `threads` threads.
    DecipherAhead(const BlockCipher& keyed, bool cbc, const std::uint8_t* iv, int container,
                  off_t offset, std::uint64_t size, unsigned threads);
    // Waits for the slices still being made.
    ~DecipherAhead();
    DecipherAhead(const DecipherAhead&) = delete;
    DecipherAhead& operator=(const DecipherAhead&) = delete;

    // The next deciphered slice, in order, valid until the next call; false at the end, or with
    // `failed` set when a read failed (errno then set, 0 for a container that ends early).
    bool Next(const std::uint8_t*& data, std::size_t& size, bool& failed);

    // The stored size from which an entry is deciphered this way, and the bytes it holds in memory
    // at most while it is.
    static constexpr std::uint64_t kMinimum = 8ULL << 20;
    static std::uint64_t Cost(unsigned threads);

  private:
    struct Slice {
        std::vector<std::uint8_t> data; // the stored block before it, then the slice
        std::size_t from = 0;           // where the slice begins in `data`
        bool ok = false;
        int err = 0;
    };
    void Start();

    const BlockCipher& keyed_;
    const bool cbc_;
    std::uint8_t iv_[8];
    const int container_;
    const off_t offset_;
    const std::uint64_t size_;
    const unsigned threads_;
    std::uint64_t started_ = 0; // bytes handed to slices so far
    std::deque<std::future<Slice>> ahead_;
    Slice current_; // the slice Next handed out last
    // Buffers of slices handed out, made again for the next ones: a buffer new each time costs a
    // mapping, its pages' faults and its unmapping on every thread.
    std::vector<std::vector<std::uint8_t>> spare_;
};

} // namespace vaultine

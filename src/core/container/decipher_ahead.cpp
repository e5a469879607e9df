#include "core/container/decipher_ahead.h"

#include "core/io/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace vaultine {

namespace {

// A slice: long enough that a thread's start and the read of the block before it cost nothing
// beside the deciphering, short enough that the slices of every thread stay a few MiB.
constexpr std::uint64_t kSlice = 256 * 1024;
// At most this many slices in hand: one a thread, and one more so a thread goes on while the
// entry's own thread decompresses the slice it took.
unsigned SlicesAhead(unsigned threads) {
    return std::clamp(threads, 1u, 8u) + 1;
}

} // namespace

std::uint64_t DecipherAhead::Cost(unsigned threads) {
    return SlicesAhead(threads) * (kSlice + 8);
}

DecipherAhead::DecipherAhead(const BlockCipher& keyed, bool cbc, const std::uint8_t* iv,
                             int container, off_t offset, std::uint64_t size, unsigned threads)
    : keyed_(keyed), cbc_(cbc), container_(container), offset_(offset), size_(size),
      threads_(threads) {
    std::memcpy(iv_, iv, sizeof iv_);
    while (ahead_.size() < SlicesAhead(threads_) && started_ < size_)
        Start();
}

DecipherAhead::~DecipherAhead() {
    for (std::future<Slice>& f : ahead_)
        if (f.valid())
            f.wait();
}

void DecipherAhead::Start() {
    const std::uint64_t at = started_;
    const std::uint64_t length = std::min(kSlice, size_ - at);
    started_ += length;
    ahead_.push_back(std::async(std::launch::async, [this, at, length] {
        Slice slice;
        // The chain of a slice starts from the stored block before it (the IV for the first).
        const std::uint64_t before = at == 0 ? 0 : 8;
        slice.data.resize(before + length);
        const ssize_t got = ReadFull(container_, slice.data.data(), slice.data.size(),
                                     offset_ + static_cast<off_t>(at - before));
        if (got != static_cast<ssize_t>(slice.data.size())) {
            slice.err = got < 0 ? errno : 0;
            return slice;
        }
        std::uint8_t chain[8];
        std::memcpy(chain, before ? slice.data.data() : iv_, 8);
        BlockCipher cipher(keyed_, cbc_, chain);
        cipher.Decrypt(slice.data.data() + before, length);
        slice.data.erase(slice.data.begin(),
                         slice.data.begin() + static_cast<std::ptrdiff_t>(before));
        slice.ok = true;
        return slice;
    }));
}

bool DecipherAhead::Next(std::vector<std::uint8_t>& out, bool& failed) {
    failed = false;
    if (ahead_.empty())
        return false;
    Slice slice = ahead_.front().get();
    ahead_.pop_front();
    if (started_ < size_)
        Start();
    if (!slice.ok) {
        failed = true;
        errno = slice.err;
        return false;
    }
    if (!out.empty())
        explicit_bzero(out.data(), out.size());
    out = std::move(slice.data);
    return true;
}

} // namespace vaultine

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
    return (SlicesAhead(threads) + 1) * (kSlice + 8); // and the one handed out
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
    std::vector<std::uint8_t> buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    }
    ahead_.push_back(
        // On a thread of its own, or (when no thread can be made) on the entry's thread as it
        // is taken.
        std::async(std::launch::async | std::launch::deferred,
                   [this, at, length, buffer = std::move(buffer)]() mutable {
                       Slice slice;
                       slice.data = std::move(buffer);
                       // The chain of a slice starts from the stored block before it (the IV for
                       // the first).
                       slice.from = at == 0 ? 0 : 8;
                       slice.data.resize(slice.from + length);
                       const ssize_t got =
                           ReadFull(container_, slice.data.data(), slice.data.size(),
                                    offset_ + static_cast<off_t>(at - slice.from));
                       if (got != static_cast<ssize_t>(slice.data.size())) {
                           slice.err = got < 0 ? errno : 0;
                           return slice;
                       }
                       BlockCipher cipher(keyed_, cbc_, slice.from ? slice.data.data() : iv_);
                       cipher.Decrypt(slice.data.data() + slice.from, length);
                       slice.ok = true;
                       return slice;
                   }));
}

bool DecipherAhead::Next(const std::uint8_t*& data, std::size_t& size, bool& failed) {
    failed = false;
    if (!current_.data.empty()) {
        explicit_bzero(current_.data.data(), current_.data.size());
        spare_.push_back(std::move(current_.data));
    }
    if (ahead_.empty())
        return false;
    current_ = ahead_.front().get();
    ahead_.pop_front();
    if (started_ < size_)
        Start();
    if (!current_.ok) {
        failed = true;
        errno = current_.err;
        return false;
    }
    data = current_.data.data() + current_.from;
    size = current_.data.size() - current_.from;
    return true;
}

} // namespace vaultine

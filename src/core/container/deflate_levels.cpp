#include "core/container/deflate_levels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <libdeflate.h>
#include <memory>

namespace vaultine {

namespace {

// Small files are compressed at level 6, within 0.3% of gzip -6 on real trees, or at level 5 (see
// WholeLevel); the text chunks of long ones (past kLongText) at level 7, which keeps long text
// within 0.3% of gzip -6 where level 6 loses 1 to 12% (measured on source text and on word-like
// text), still faster than zlib; those of shorter ones at level 6, as they were made when
// compressed whole. Other chunks stay at level 6: on binaries it is already 1% smaller than
// gzip -6, and level 7 only costs half as much time again.
constexpr int kWholeLevel = 6;
constexpr int kPlainWholeLevel = 5;
constexpr int kTextChunkLevel = 7;
constexpr int kChunkLevel = 6;
constexpr int kStoredLevel = 0;
constexpr int kFastestLevel = 1;
constexpr std::uint64_t kLongText = 8ULL << 20;

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Whether a chunk looks like data that does not compress (already compressed or enciphered):
// samples spread over it, each tried at libdeflate's fastest level. Such a chunk is stored in
// deflate's uncompressed blocks, which is what level 7 ends up writing for it anyway, at a tenth
// of the time; one compressible sample is enough to compress the chunk.
bool LooksIncompressible(std::span<const std::uint8_t> data) {
    constexpr std::size_t kSample = 16384, kSamples = 8;
    if (data.size() < kSample * kSamples)
        return false;
    libdeflate_compressor* fast = ThreadCompressor(kFastestLevel);
    if (!fast)
        return false;
    std::uint8_t out[kSample];
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = (data.size() - kSample) / (kSamples - 1) * i;
        // Zero: it did not fit in the sample's own size, so it gained nothing.
        if (libdeflate_deflate_compress(fast, data.data() + at, kSample, out, kSample) != 0)
            return false;
    }
    return true;
}

// Whether a chunk looks like text: no byte below the tab among samples spread over it (binaries
// are full of zeros and small numbers; text in any ASCII-based encoding has none).
bool LooksLikeText(std::span<const std::uint8_t> data) {
    constexpr std::size_t kSample = 4096, kSamples = 8;
    if (data.empty())
        return false;
    const std::size_t sample = std::min(kSample, data.size());
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::uint8_t* at = data.data() + (data.size() - sample) / (kSamples - 1) * i;
        if (std::any_of(at, at + sample, [](std::uint8_t b) { return b < '\t'; }))
            return false;
    }
    return true;
}

} // namespace

libdeflate_compressor* ThreadCompressor(int level) {
    constexpr int kLevels = 13;
    thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorFree>, kLevels> made;
    if (level < 0 || level >= kLevels)
        return nullptr;
    if (!made[level])
        made[level].reset(libdeflate_alloc_compressor(level));
    return made[level].get();
}

// Without a branch per position, at under 2 ns a byte.
double RepeatedShare(std::span<const std::uint8_t> sample) {
    constexpr int kHashBits = 12;
    const std::size_t size = std::min<std::size_t>(sample.size(), 0xFFFF);
    if (size <= 8)
        return 0.0;
    const std::uint8_t* data = sample.data();
    // Positions; an empty slot says 0, the first position, an earlier one for every other.
    std::array<std::uint16_t, std::size_t{1} << kHashBits> last{};
    auto load = [data](std::size_t at) {
        std::uint64_t v;
        std::memcpy(&v, data + at, sizeof v);
        return v;
    };
    std::size_t seen = 0;
    for (std::size_t i = 1; i + 8 <= size; ++i) {
        const std::uint64_t here = load(i);
        const std::uint32_t hash =
            (static_cast<std::uint32_t>(here) * 2654435761u) >> (32 - kHashBits);
        seen += load(last[hash]) == here;
        last[hash] = static_cast<std::uint16_t>(i);
    }
    return static_cast<double>(seen) / static_cast<double>(size - 8);
}

// Level 6 searches deeper than level 5 for a quarter more time, which finds 2 to 6% more in data
// that repeats itself a lot (generated tables, long lists of definitions) and under 1% in the
// rest (measured on /usr/include and on binaries): an entry of kPlainMin or more bytes whose
// start repeats little is compressed at level 5. That keeps a source tree within 0.8% of gzip -6
// and takes 7% off its compression; smaller entries gain too little for the look.
int WholeLevel(std::span<const std::uint8_t> data) {
    constexpr std::size_t kPlainMin = 32768, kLook = 4096;
    constexpr double kRepetitive = 0.35;
    if (data.size() >= kPlainMin && RepeatedShare(data.first(kLook)) <= kRepetitive)
        return kPlainWholeLevel;
    return kWholeLevel;
}

int ChunkLevel(std::span<const std::uint8_t> chunk, std::uint64_t entrySize) {
    if (LooksIncompressible(chunk))
        return kStoredLevel;
    return LooksLikeText(chunk) && entrySize > kLongText ? kTextChunkLevel : kChunkLevel;
}

} // namespace vaultine

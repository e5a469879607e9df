/*
 * Checks how the content and size of data choose a deflate level, and how compressors are kept per
 * thread. The helpers build repeatable inputs of known character: noise that hardly repeats, words
 * that repeat briefly, and a table that repeats whole lines. RepeatedShare is tested as a measure
 * of that character, then WholeLevel and ChunkLevel for the level they pick, and last
 * ThreadCompressor, which hands out libdeflate compressors.
 */
#include "core/container/deflate_levels.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vaultine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One draw gives one byte, so a seed fixes the bytes and a shorter result is the start of a longer
// one: Noise(4096, 3) equals the first 4096 bytes of Noise(70000, 3), which a case below needs.
Bytes Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (std::uint8_t& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Lines of words in random order: text that repeats words, rarely whole runs of them.
Bytes Words(std::size_t size, unsigned seed) {
    // Twenty words, of which only the last ends a line, so lines vary in length.
    static const char* const kWords[] = {"alpha ",   "bravo ", "charlie ", "delta ", "echo ",
                                         "foxtrot ", "golf ",  "hotel ",   "india ", "juliet ",
                                         "kilo ",    "lima ",  "mike ",    "oscar ", "papa ",
                                         "quebec ",  "romeo ", "sierra ",  "tango ", "victor\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size)
        s += kWords[rng() % std::size(kWords)];
    s.resize(size);
    return Bytes(s.begin(), s.end());
}

// A generated table: the same line over and over with a counter in it.
Bytes Table(std::size_t size) {
    std::string s;
    // The counter is taken modulo 10 and stays one digit, so lines have equal length and the whole
    // pattern comes round after ten of them.
    for (int i = 0; s.size() < size; ++i)
        s += "#define REGISTER_FIELD_" + std::to_string(i % 10) + "_MASK (0x0000FFFFu << 16)\n";
    s.resize(size);
    return Bytes(s.begin(), s.end());
}

// The first argument is taken by value, so the caller's bytes stay as they were.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DeflateLevels, RepeatedShareTellsHowMuchOfASampleCameBefore) {
    const Bytes noise = Noise(2048, 1);
    // Each case gives a range instead of an exact share, because matches found by hashing may be
    // lost or doubled up.
    const struct {
        const char* what;
        Bytes sample;
        double low, high;
    } cases[] = {
        {"nothing", {}, 0.0, 0.0},
        {"eight bytes", Bytes(8, 'a'), 0.0, 0.0},
        {"noise", Noise(4096, 2), 0.0, 0.01},
        {"one byte over and over", Bytes(4096, 'x'), 0.99, 1.0},
        {"a table", Table(4096), 0.85, 1.0},
        // At most the copy's half; less where the small table lost older positions.
        {"noise, then the same noise again", Cat(noise, noise), 0.25, 0.5},
        // Only the first 65535 bytes count: the copy after them is not seen.
        {"noise past the look, then a copy", Cat(Noise(70000, 3), Noise(4096, 3)), 0.0, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double share = RepeatedShare(c.sample);
        // An empty sample must give a real number; a NaN from 0 / 0 would fail both comparisons.
        EXPECT_GE(share, c.low);
        EXPECT_LE(share, c.high);
    }
}

TEST(DeflateLevels, LargeEntriesThatRepeatLittleTakeTheFasterLevel) {
    // The two noise cases share a seed and differ by one byte in length, which puts the border at
    // 32768. In the mixed cases the first 8192 bytes outweigh the 100000 after them.
    const struct {
        const char* what;
        Bytes data;
        int level;
    } cases[] = {
        {"empty", {}, 6},
        {"small noise", Noise(1000, 4), 6},
        {"noise just below the size looked at", Noise(32767, 5), 6},
        {"noise at that size", Noise(32768, 5), 5},
        {"words", Words(200000, 6), 5},
        {"a table", Table(200000), 6},
        // The start decides: a table behind words does not count.
        {"words, then a table", Cat(Words(8192, 7), Table(100000)), 5},
        {"a table, then words", Cat(Table(8192), Words(100000, 8)), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WholeLevel(c.data), c.level);
    }
}

TEST(DeflateLevels, ChunksAreStoredMadeTighterOrLeftAtTheUsualLevelByWhatTheyHold) {
    constexpr std::uint64_t kMiB = 1 << 20;
    Bytes binary = Words(2 * kMiB, 9);
    // Every 64th byte becomes zero, 32768 of them in 2 MiB, which is enough to move the same kind
    // of text from level 7 to 6.
    for (std::size_t i = 0; i < binary.size(); i += 64)
        binary[i] = 0; // zeros and small numbers, as in programs
    // The entry size is passed as a number, so no 64 MiB entry is built. Level 0 stores the chunk;
    // the same text gets 7 or 6 by entry size alone.
    const struct {
        const char* what;
        Bytes chunk;
        std::uint64_t entrySize;
        int level;
    } cases[] = {
        {"noise", Noise(2 * kMiB, 10), 64 * kMiB, 0},
        {"noise shorter than the samples", Noise(100000, 11), 64 * kMiB, 6},
        {"text of a long entry", Words(2 * kMiB, 12), 64 * kMiB, 7},
        {"text of an entry of 8 MiB", Words(2 * kMiB, 12), 8 * kMiB, 6},
        {"a binary of a long entry", binary, 64 * kMiB, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChunkLevel(c.chunk, c.entrySize), c.level);
    }
}

TEST(DeflateLevels, EachThreadKeepsOneCompressorPerLevel) {
    libdeflate_compressor* six = ThreadCompressor(6);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(ThreadCompressor(6), six);
    EXPECT_NE(ThreadCompressor(5), six);
    // Level 0 is a valid libdeflate level, while 13 is above its highest, 12.
    EXPECT_NE(ThreadCompressor(0), nullptr);
    EXPECT_EQ(ThreadCompressor(13), nullptr);
    EXPECT_EQ(ThreadCompressor(-1), nullptr);
    libdeflate_compressor* other = nullptr;
    std::thread([&] { other = ThreadCompressor(6); }).join();
    EXPECT_NE(other, nullptr);
    // The other thread has ended, so its pointer is compared but not used. This thread's
    // compressor is still alive, so the two cannot share an address.
    EXPECT_NE(other, six);
}

} // namespace
} // namespace vaultine

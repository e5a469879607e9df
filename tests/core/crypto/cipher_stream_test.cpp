#include "core/crypto/cipher_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vaultine {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::uint8_t kIv[8] = {1, 2, 3, 4, 5, 6, 7, 8};

Bytes Key(std::uint8_t seed) {
    Bytes key(56);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(seed + i * 13);
    return key;
}

Bytes Data(std::size_t size, std::uint8_t seed) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(seed ^ (i * 29 + i / 7));
    return data;
}

// What an encoder writes for `data` given in one piece, and what it keeps.
Bytes Encoded(BlockCipher& cipher, const Bytes& data, RunRecord& record) {
    Bytes out;
    CipherStreamEncoder encoder(cipher, [&out](const std::uint8_t* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
    EXPECT_TRUE(encoder.Write(data.data(), data.size()));
    EXPECT_TRUE(encoder.Finish());
    record = encoder.record();
    return out;
}

// Two small streams at once come out as two encoders write them: lengths around the block and
// the load, and pairs the ciphers cannot run side by side (another mode, another key, another
// cipher), which go one after the other.
TEST(CipherStream, TwoWholeStreamsAtOnceAreWhatEncodersWrite) {
    struct Kinds {
        CipherKind a, b;
        bool cbcA, cbcB;
        std::uint8_t keyA, keyB;
    } const kinds[] = {
        {CipherKind::Blowfish, CipherKind::Blowfish, true, true, 1, 1},
        {CipherKind::Blowfish, CipherKind::Blowfish, true, false, 1, 1},
        {CipherKind::Blowfish, CipherKind::Blowfish, true, true, 1, 2},
        {CipherKind::Blowfish, CipherKind::Des, true, true, 1, 1},
        {CipherKind::TripleDesEde, CipherKind::TripleDesEde, true, true, 3, 3},
    };
    // Past one load the last block is filled up with what the load before left behind.
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {0, 0},         {1, 7},     {8, 9},
        {4095, 100},    {3, 16384}, {16383, 16384},
        {2000, 0},      {16385, 5}, {16384 + 13, 40000},
        {32768, 49157}, {0, 16391}, {3 * 16384 + 1, 16384 + 8}};
    for (const Kinds& k : kinds) {
        for (const auto& [sizeA, sizeB] : sizes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(k.a)) + "/" +
                         std::to_string(static_cast<int>(k.b)) + " keys " + std::to_string(k.keyA) +
                         "/" + std::to_string(k.keyB) + " sizes " + std::to_string(sizeA) + "/" +
                         std::to_string(sizeB));
            const Bytes dataA = Data(sizeA, 17), dataB = Data(sizeB, 99);
            BlockCipher expectA(k.a, k.cbcA, Key(k.keyA).data(), kIv);
            BlockCipher expectB(k.b, k.cbcB, Key(k.keyB).data(), kIv);
            RunRecord recordA, recordB;
            const Bytes outA = Encoded(expectA, dataA, recordA);
            const Bytes outB = Encoded(expectB, dataB, recordB);

            BlockCipher cipherA(k.a, k.cbcA, Key(k.keyA).data(), kIv);
            BlockCipher cipherB(k.b, k.cbcB, Key(k.keyB).data(), kIv);
            WholeStream a{cipherA, dataA.data(), dataA.size(), {}, {}};
            WholeStream b{cipherB, dataB.data(), dataB.size(), {}, {}};
            EncipherPair(a, b);
            EXPECT_EQ(a.out, outA);
            EXPECT_EQ(b.out, outB);
            EXPECT_EQ(a.record.count, recordA.count);
            EXPECT_EQ(a.record.crc, recordA.crc);
            EXPECT_EQ(b.record.count, recordB.count);
            EXPECT_EQ(b.record.crc, recordB.crc);
        }
    }
}

} // namespace
} // namespace vaultine

#include "core/crypto/cipher_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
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

// One stream of a group enciphered side by side.
struct GroupStream {
    CipherKind kind;
    bool cbc;
    std::uint8_t key;
    std::size_t size;
};

// Each stream of `group` enciphered side by side comes out as an encoder writes it alone.
void ExpectSideBySideIsWhatEncodersWrite(const std::vector<GroupStream>& group) {
    std::vector<Bytes> data, expected;
    std::vector<RunRecord> records(group.size());
    std::vector<std::unique_ptr<BlockCipher>> ciphers;
    std::vector<WholeStream> streams;
    streams.reserve(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        const GroupStream& g = group[i];
        data.push_back(Data(g.size, static_cast<std::uint8_t>(17 + 82 * i)));
        BlockCipher alone(g.kind, g.cbc, Key(g.key).data(), kIv);
        expected.push_back(Encoded(alone, data.back(), records[i]));
        ciphers.push_back(std::make_unique<BlockCipher>(g.kind, g.cbc, Key(g.key).data(), kIv));
        streams.push_back(WholeStream{*ciphers.back(), data.back().data(), g.size, {}, {}});
    }
    std::vector<WholeStream*> pointers;
    for (WholeStream& stream : streams)
        pointers.push_back(&stream);
    EncipherSideBySide(pointers);
    for (std::size_t i = 0; i < group.size(); ++i) {
        SCOPED_TRACE("stream " + std::to_string(i) + " of " + std::to_string(group.size()) +
                     ", size " + std::to_string(group[i].size));
        EXPECT_EQ(streams[i].out, expected[i]);
        EXPECT_EQ(streams[i].record.count, records[i].count);
        EXPECT_EQ(streams[i].record.crc, records[i].crc);
    }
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
                         "/" + std::to_string(k.keyB));
            ExpectSideBySideIsWhatEncodersWrite(
                {{k.a, k.cbcA, k.keyA, sizeA}, {k.b, k.cbcB, k.keyB, sizeB}});
        }
    }
}

// Longer groups: a stream takes the place of one that ended, at any point of the others', also
// after streams with only a last block or nothing at all, and beside streams that cannot go side
// by side.
TEST(CipherStream, AGroupOfStreamsSideBySideIsWhatEncodersWrite) {
    const CipherKind bf = CipherKind::Blowfish;
    const std::vector<std::vector<GroupStream>> groups = {
        {{bf, true, 1, 100},
         {bf, true, 1, 40000},
         {bf, true, 1, 0},
         {bf, true, 1, 7},
         {bf, true, 1, 16384 + 13},
         {bf, true, 1, 2000},
         {bf, true, 1, 3 * 16384 + 1}},
        {{bf, true, 1, 8}, {bf, true, 1, 9}, {bf, true, 1, 0}, {bf, true, 1, 5}, {bf, true, 1, 16}},
        {{bf, true, 1, 5000},
         {CipherKind::Des, true, 1, 300},
         {bf, false, 1, 4000},
         {bf, true, 2, 6000},
         {bf, true, 1, 17}},
        {{bf, true, 1, 64}},
    };
    for (const std::vector<GroupStream>& group : groups)
        ExpectSideBySideIsWhatEncodersWrite(group);
}

} // namespace
} // namespace vaultine

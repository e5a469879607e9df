/*
 * Checks Blowfish against published vectors and against itself. Each test expands a key into a
 * schedule and passes it to the block, CBC or side-by-side functions, comparing results as hex
 * text so that a mismatch can be read. The CBC functions update the chain they are given, so the
 * tests compare the chain as well as the data. The side-by-side form has no vectors of its own:
 * its expected bytes come from separate calls to bf_cbc_encrypt, which the published CBC vector
 * covers.
 */
#include "core/crypto/blowfish.h"

#include "core/crypto/vector_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaultine {
namespace {

using test::HexBytes;
using test::HexText;
using Bytes = std::vector<std::uint8_t>;

BlowfishSchedule Schedule(const Bytes& key) {
    BlowfishSchedule schedule;
    bf_set_key(key.data(), key.size(), schedule);
    return schedule;
}

// The designer's ECB table with 8-byte keys and the set-key table with keys of 1 to 24 bytes.
TEST(Blowfish, PublishedEcbAndSetKeyVectorsBothDirections) {
    const auto lines = test::ReadVectorFile("bf_ecb.txt");
    // The count is asserted so that a shortened vector file fails instead of passing with fewer
    // checks. The fields of a line are key, plain block and cipher block.
    ASSERT_EQ(lines.size(), 34u + 24u);
    for (const auto& line : lines) {
        SCOPED_TRACE("bf_ecb.txt line " + std::to_string(line.lineNumber));
        const BlowfishSchedule schedule = Schedule(HexBytes(line.fields[0]));
        const Bytes plain = HexBytes(line.fields[1]);
        const Bytes cipher = HexBytes(line.fields[2]);
        Bytes out(8);
        bf_encrypt_block(plain.data(), out.data(), schedule);
        EXPECT_EQ(HexText(out), HexText(cipher));
        bf_decrypt_block(cipher.data(), out.data(), schedule);
        EXPECT_EQ(HexText(out), HexText(plain));
    }
}

TEST(Blowfish, PublishedCbcVectorBothDirections) {
    const auto lines = test::ReadVectorFile("bf_cbc.txt");
    ASSERT_EQ(lines.size(), 1u);
    const BlowfishSchedule schedule = Schedule(HexBytes(lines[0].fields[0]));
    const Bytes iv = HexBytes(lines[0].fields[1]);
    const Bytes plain = HexBytes(lines[0].fields[2]);
    const Bytes cipher = HexBytes(lines[0].fields[3]);
    // In CBC the next block is chained to the last cipher block, so this is what the chain must
    // hold after a call in either direction.
    const Bytes lastBlock(cipher.end() - 8, cipher.end());

    Bytes out(plain.size());
    // The call overwrites the chain, so it works on a copy and iv stays intact for decryption.
    Bytes chain = iv;
    bf_cbc_encrypt(plain.data(), out.data(), plain.size(), schedule, chain.data());
    EXPECT_EQ(HexText(out), HexText(cipher));
    EXPECT_EQ(HexText(chain), HexText(lastBlock));

    // Without this reset, decryption would start from the last cipher block and the first plain
    // block would come out wrong.
    chain = iv;
    bf_cbc_decrypt(cipher.data(), out.data(), cipher.size(), schedule, chain.data());
    EXPECT_EQ(HexText(out), HexText(plain));
    EXPECT_EQ(HexText(chain), HexText(lastBlock));
}

TEST(Blowfish, KeyBytesBeyond72AreIgnored) {
    Bytes key(100);
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Neighbouring bytes differ, so the length of the key matters. Byte 71 is 68 (2628 mod
        // 256); with a 71-byte key that place is filled by starting over at byte 0, which is 1,
        // and the schedule changes.
        key[i] = static_cast<std::uint8_t>(i * 37 + 1);
    }
    const Bytes plain = HexBytes("0123456789ABCDEF");
    // One enciphered block stands in for the whole schedule, so equal texts are taken to mean
    // equal schedules.
    auto encrypt = [&plain, &key](std::size_t count) {
        BlowfishSchedule schedule;
        bf_set_key(key.data(), count, schedule);
        Bytes out(8);
        bf_encrypt_block(plain.data(), out.data(), schedule);
        return HexText(out);
    };
    EXPECT_EQ(encrypt(73), encrypt(72));
    EXPECT_EQ(encrypt(100), encrypt(72));
    // Shows that the limit is not lower than 72: the last byte within it still counts.
    EXPECT_NE(encrypt(71), encrypt(72));
}

// Chains side by side give the bytes and the chains of separate calls, whatever their lengths and
// however many (past the lanes run at once), with a part block left alone as the single form
// leaves it.
TEST(Blowfish, CbcChainsSideBySideMatchSeparateCalls) {
    const BlowfishSchedule schedule = Schedule(HexBytes("0123456789ABCDEFF0E1D2C3B4A59687"));
    // The empty set checks that a call without lanes is accepted. A length such as 13 is one whole
    // block and a tail of 5 bytes that must stay as it was.
    const std::vector<std::vector<std::size_t>> sets = {{},
                                                        {0},
                                                        {8, 8},
                                                        {64, 64},
                                                        {0, 40},
                                                        {40, 0},
                                                        {16, 4096},
                                                        {4096, 24},
                                                        {13, 37},
                                                        {8, 15},
                                                        {8, 16, 24},
                                                        {24, 16, 8, 0},
                                                        {40, 40, 40, 40},
                                                        {7, 800, 64, 9, 0, 8000, 15}};
    for (const std::vector<std::size_t>& lengths : sets) {
        std::string name;
        for (std::size_t length : lengths)
            name += std::to_string(length) + " ";
        SCOPED_TRACE(name);
        std::vector<Bytes> data, chains, expect, expectChains;
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            Bytes bytes(lengths[k]);
            // Start and step depend on the lane: lane 0 runs 3, 10, 17 and lane 1 runs 4, 13, 22,
            // so mixed-up lanes would show.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(i * (7 + 2 * k) + 3 + k);
            Bytes chain = HexBytes("FEDCBA9876543210");
            // Each lane gets its own chain, as k + 1 is not zero: lane 0 turns FE into FF, lane 1
            // turns DC into DE.
            chain[k % 8] ^= static_cast<std::uint8_t>(k + 1);
            // The untouched bytes and chain are saved first, because the call below enciphers in
            // place and moves the chain on.
            data.push_back(bytes);
            chains.push_back(chain);
            bf_cbc_encrypt(bytes.data(), bytes.data(), bytes.size(), schedule, chain.data());
            expect.push_back(bytes);
            expectChains.push_back(chain);
        }
        std::vector<BfCbcLane> lanes;
        // A lane holds pointers into data and chains, so the call changes those vectors directly
        // and they must outlive it. The pointer of a lane of length 0 may be null.
        for (std::size_t k = 0; k < lengths.size(); ++k)
            lanes.push_back(BfCbcLane{data[k].data(), data[k].size(), chains[k].data()});
        bf_cbc_encrypt_side_by_side(lanes, schedule);
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            EXPECT_EQ(HexText(data[k]), HexText(expect[k])) << "lane " << k;
            EXPECT_EQ(HexText(chains[k]), HexText(expectChains[k])) << "lane " << k;
        }
    }
}

} // namespace
} // namespace vaultine

/*
 * Checks single DES: the block functions against published vectors, then the ECB and CBC buffer
 * functions against loops over those block functions. Trust thus runs from the vectors to the
 * block calls and from there to the multi-block forms, in place and out of place. The CBC
 * functions read the caller's 8-byte chain and leave the last ciphertext block in it, which lets
 * one message be split over several calls. Random data comes from generators with fixed seeds, so
 * each run sees the same bytes.
 */
#include "core/crypto/des.h"

#include "core/crypto/vector_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace vaultine {
namespace {

using test::HexBytes;
using test::HexText;
using Bytes = std::vector<std::uint8_t>;

// Only the pointer reaches des_set_key, so key must hold at least 8 bytes; a shorter vector would
// be read past its end.
DesSchedule Schedule(const Bytes& key) {
    DesSchedule schedule;
    des_set_key(key.data(), schedule);
    return schedule;
}

// Takes one draw per byte from the caller's generator; a count of 0 draws nothing and gives an
// empty vector.
Bytes RandomBytes(std::mt19937_64& rng, std::size_t count) {
    Bytes bytes(count);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

TEST(Des, PublishedEcbVectorsBothDirections) {
    const auto lines = test::ReadVectorFile("des_ecb.txt");
    ASSERT_EQ(lines.size(), 172u);
    for (const auto& line : lines) {
        SCOPED_TRACE("des_ecb.txt line " + std::to_string(line.lineNumber));
        const DesSchedule schedule = Schedule(HexBytes(line.fields[0]));
        const Bytes plain = HexBytes(line.fields[1]);
        const Bytes cipher = HexBytes(line.fields[2]);

        Bytes out(plain.size());
        // The loop relies on vectors whose length is a multiple of 8; otherwise the last step
        // would reach past the end of the buffers.
        for (std::size_t i = 0; i < plain.size(); i += 8) {
            des_encrypt_block(plain.data() + i, out.data() + i, schedule);
        }
        EXPECT_EQ(HexText(out), HexText(cipher));
        for (std::size_t i = 0; i < cipher.size(); i += 8) {
            des_decrypt_block(cipher.data() + i, out.data() + i, schedule);
        }
        EXPECT_EQ(HexText(out), HexText(plain));
    }
}

TEST(Des, PublishedCbcVectorBothDirections) {
    const auto lines = test::ReadVectorFile("des_cbc.txt");
    ASSERT_EQ(lines.size(), 1u);
    for (const auto& line : lines) {
        const DesSchedule schedule = Schedule(HexBytes(line.fields[0]));
        const Bytes iv = HexBytes(line.fields[1]);
        const Bytes plain = HexBytes(line.fields[2]);
        const Bytes cipher = HexBytes(line.fields[3]);
        // The chain value expected after either direction. It needs a ciphertext of at least one
        // block.
        const Bytes lastBlock(cipher.end() - 8, cipher.end());

        Bytes out(plain.size());
        Bytes chain = iv;
        des_cbc_encrypt(plain.data(), out.data(), plain.size(), schedule, chain.data());
        EXPECT_EQ(HexText(out), HexText(cipher));
        EXPECT_EQ(HexText(chain), HexText(lastBlock));

        // Encryption left the last ciphertext block in chain, so the IV has to be put back before
        // decrypting.
        chain = iv;
        des_cbc_decrypt(cipher.data(), out.data(), cipher.size(), schedule, chain.data());
        EXPECT_EQ(HexText(out), HexText(plain));
        // Decryption chains on ciphertext too, so it ends with the last input block and not with
        // the last block it wrote.
        EXPECT_EQ(HexText(chain), HexText(lastBlock));
    }
}

TEST(Des, ParityBitsOfTheKeyAreIgnored) {
    const Bytes key = HexBytes("0123456789ABCDEF");
    Bytes flipped = key;
    for (auto& b : flipped) {
        // DES uses 7 bits of each key byte and the lowest is parity. Flipping it turns 01 into 00
        // and 23 into 22, so all eight bytes differ while the 56 effective bits stay equal.
        b ^= 1;
    }
    const Bytes plain = HexBytes("4E6F772069732074");
    Bytes a(8), b(8);
    des_encrypt_block(plain.data(), a.data(), Schedule(key));
    des_encrypt_block(plain.data(), b.data(), Schedule(flipped));
    EXPECT_EQ(HexText(a), HexText(b));
    // The fixed value rules out that both keys agree on the same wrong result.
    EXPECT_EQ(HexText(a), "3FA40E8A984D4815");
}

// The buffer forms work on several blocks at once; every count of blocks must give the same as
// block-by-block, in place or not, and leave a trailing part shorter than a block alone.
TEST(Des, BufferFormsMatchBlockByBlockForEveryBlockCount) {
    std::mt19937_64 rng(46);
    const DesSchedule schedule = Schedule(RandomBytes(rng, 8));
    for (std::size_t length : {0u, 7u, 8u, 16u, 21u, 24u, 40u, 64u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes plain = RandomBytes(rng, length);
        const Bytes iv = RandomBytes(rng, 8);
        // Rounds down to whole blocks: 21 gives 16 with a tail of 5 bytes, and 7 gives 0, where
        // nothing may be processed.
        const std::size_t whole = length / 8 * 8;

        Bytes ecb = plain, cbc = plain;
        Bytes chain = iv;
        for (std::size_t i = 0; i < whole; i += 8) {
            des_encrypt_block(ecb.data() + i, ecb.data() + i, schedule);
            // Reference CBC: XOR the chain into the block, encrypt it, then keep the ciphertext as
            // the next chain. The tail of cbc stays plaintext.
            for (int j = 0; j < 8; ++j) {
                cbc[i + j] ^= chain[j];
            }
            des_encrypt_block(cbc.data() + i, cbc.data() + i, schedule);
            std::memcpy(chain.data(), cbc.data() + i, 8);
        }

        // Out of place, the tail of the output keeps what it held.
        Bytes out(length, 0xAA);
        // The reference was built in place and holds plaintext in its tail. Out of place the tail
        // must keep the output's earlier 0xAA, so the expectation is changed to match.
        std::fill(ecb.begin() + whole, ecb.end(), 0xAA);
        des_ecb_encrypt(plain.data(), out.data(), length, schedule);
        EXPECT_EQ(HexText(out), HexText(ecb));
        Bytes back(length, 0xAA);
        std::copy_n(plain.begin(), whole, back.begin());
        des_ecb_decrypt(out.data(), out.data(), length, schedule);
        EXPECT_EQ(HexText(out), HexText(back));

        Bytes ourChain = iv;
        out = plain;
        des_cbc_encrypt(out.data(), out.data(), length, schedule, ourChain.data());
        EXPECT_EQ(HexText(out), HexText(cbc));
        EXPECT_EQ(HexText(ourChain), HexText(chain));
        ourChain = iv;
        // In-place CBC decryption has to keep each ciphertext block before overwriting it, because
        // the next block is XORed with it. For lengths below 8 the chain must still equal the IV.
        des_cbc_decrypt(out.data(), out.data(), length, schedule, ourChain.data());
        EXPECT_EQ(HexText(out), HexText(plain));
        EXPECT_EQ(HexText(ourChain), HexText(chain));
    }
}

TEST(Des, CbcChainContinuesAcrossCalls) {
    std::mt19937_64 rng(81);
    const DesSchedule schedule = Schedule(RandomBytes(rng, 8));
    const Bytes plain = RandomBytes(rng, 80);
    const Bytes iv = RandomBytes(rng, 8);

    Bytes whole(80);
    Bytes chain = iv;
    des_cbc_encrypt(plain.data(), whole.data(), 80, schedule, chain.data());

    Bytes pieces(80);
    chain = iv;
    // The pieces grow by one block each: 8, 16, 24 and 32 bytes at offsets 0, 8, 24 and 48, which
    // add up to 80. at must advance before step grows, or blocks would be skipped.
    for (std::size_t at = 0, step = 8; at < 80; at += step, step += 8) {
        des_cbc_encrypt(plain.data() + at, pieces.data() + at, std::min<std::size_t>(step, 80 - at),
                        schedule, chain.data());
    }
    EXPECT_EQ(HexText(pieces), HexText(whole));

    Bytes back(80);
    chain = iv;
    // Decryption is split into 3 and 7 blocks; the second call works only if the first left
    // ciphertext block 3 in chain.
    des_cbc_decrypt(whole.data(), back.data(), 24, schedule, chain.data());
    des_cbc_decrypt(whole.data() + 24, back.data() + 24, 56, schedule, chain.data());
    EXPECT_EQ(HexText(back), HexText(plain));
}

// The wipe pattern: whole blocks in ECB, a short tail encrypted in a zero-filled scratch block of
// which only the tail's own bytes come back.
TEST(Des, EcbBufferEncryptsShortTailThroughScratchBlock) {
    std::mt19937_64 rng(52);
    const Bytes key = RandomBytes(rng, 8);
    const DesSchedule schedule = Schedule(key);
    for (std::size_t length : {0u, 5u, 8u, 19u, 32u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes plain = RandomBytes(rng, length);
        const std::size_t whole = length / 8 * 8;

        Bytes expected = plain;
        des_ecb_encrypt(expected.data(), expected.data(), whole, schedule);
        std::uint8_t scratch[8] = {};
        std::copy(plain.begin() + whole, plain.end(), scratch);
        des_encrypt_block(scratch, scratch, schedule);
        // For length 19, whole is 16 and only 3 of the 8 encrypted scratch bytes are kept. The
        // other 5 are lost, so such a tail cannot be decrypted again. When length is a multiple of
        // 8 nothing is copied.
        std::copy_n(scratch, length - whole, expected.begin() + whole);

        Bytes buffer = plain;
        // Takes the raw key in place of a schedule and works in place on the buffer.
        des_ecb_buffer(buffer.data(), key.data(), length);
        EXPECT_EQ(HexText(buffer), HexText(expected));
    }
}

} // namespace
} // namespace vaultine

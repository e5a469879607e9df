#include "core/crypto/blowfish.h"

#include "core/crypto/vector_file.h"

#include <gtest/gtest.h>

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
    const Bytes lastBlock(cipher.end() - 8, cipher.end());

    Bytes out(plain.size());
    Bytes chain = iv;
    bf_cbc_encrypt(plain.data(), out.data(), plain.size(), schedule, chain.data());
    EXPECT_EQ(HexText(out), HexText(cipher));
    EXPECT_EQ(HexText(chain), HexText(lastBlock));

    chain = iv;
    bf_cbc_decrypt(cipher.data(), out.data(), cipher.size(), schedule, chain.data());
    EXPECT_EQ(HexText(out), HexText(plain));
    EXPECT_EQ(HexText(chain), HexText(lastBlock));
}

TEST(Blowfish, KeyBytesBeyond72AreIgnored) {
    Bytes key(100);
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(i * 37 + 1);
    }
    const Bytes plain = HexBytes("0123456789ABCDEF");
    auto encrypt = [&plain, &key](std::size_t count) {
        BlowfishSchedule schedule;
        bf_set_key(key.data(), count, schedule);
        Bytes out(8);
        bf_encrypt_block(plain.data(), out.data(), schedule);
        return HexText(out);
    };
    EXPECT_EQ(encrypt(73), encrypt(72));
    EXPECT_EQ(encrypt(100), encrypt(72));
    EXPECT_NE(encrypt(71), encrypt(72));
}

// Two chains side by side give the bytes and the chains of two separate calls, whichever is
// longer, with a part block left alone as the single form leaves it.
TEST(Blowfish, TwoCbcChainsSideBySideMatchTwoCalls) {
    const BlowfishSchedule schedule = Schedule(HexBytes("0123456789ABCDEFF0E1D2C3B4A59687"));
    const std::pair<std::size_t, std::size_t> lengths[] = {
        {0, 0}, {8, 8}, {64, 64}, {0, 40}, {40, 0}, {16, 4096}, {4096, 24}, {13, 37}, {8, 15}};
    for (const auto& [lengthA, lengthB] : lengths) {
        SCOPED_TRACE(std::to_string(lengthA) + " and " + std::to_string(lengthB));
        Bytes a(lengthA), b(lengthB);
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = static_cast<std::uint8_t>(i * 7 + 3);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(i * 11 + 5);
        Bytes chainA = HexBytes("FEDCBA9876543210"), chainB = HexBytes("0011223344556677");
        Bytes expectA = a, expectB = b, expectChainA = chainA, expectChainB = chainB;
        bf_cbc_encrypt(expectA.data(), expectA.data(), lengthA, schedule, expectChainA.data());
        bf_cbc_encrypt(expectB.data(), expectB.data(), lengthB, schedule, expectChainB.data());
        bf_cbc_encrypt2(a.data(), lengthA, chainA.data(), b.data(), lengthB, chainB.data(),
                        schedule);
        EXPECT_EQ(HexText(a), HexText(expectA));
        EXPECT_EQ(HexText(b), HexText(expectB));
        EXPECT_EQ(HexText(chainA), HexText(expectChainA));
        EXPECT_EQ(HexText(chainB), HexText(expectChainB));
    }
}

} // namespace
} // namespace vaultine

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

} // namespace
} // namespace vaultine

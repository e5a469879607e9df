#include "core/crypto/secret_bytes.h"

#include "core/crypto/block_cipher.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vaultine {
namespace {

std::vector<std::uint8_t> Bytes(const SecretBytes& s) {
    return {s.bytes().begin(), s.bytes().end()};
}

// The kilobytes of this process's memory that a core dump leaves out (VmFlags "dd").
long KiBLeftOutOfCoreDumps() {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    long size = 0, total = 0;
    while (std::getline(smaps, line)) {
        if (line.rfind("Size:", 0) == 0)
            size = std::stol(line.substr(5));
        else if (line.rfind("VmFlags:", 0) == 0 && (line + " ").find(" dd ") != std::string::npos)
            total += size;
    }
    return total;
}

// A cipher's key schedule is as secret as its key: it lives on pages a core dump leaves out, and
// they are given back with the last cipher that shares them.
TEST(SecretBytes, KeySchedulesLiveOnPagesLeftOutOfCoreDumps) {
    if (!std::ifstream("/proc/self/smaps"))
        GTEST_SKIP() << "no /proc/self/smaps to look at";
    const std::array<std::uint8_t, kMaxKeyBytes> key{7, 7, 7};
    const std::array<std::uint8_t, 8> iv{};
    const long before = KiBLeftOutOfCoreDumps();
    for (CipherKind kind : {CipherKind::Blowfish, CipherKind::TripleDesEee, CipherKind::Des}) {
        auto keyed = std::make_unique<BlockCipher>(kind, true, key.data(), iv.data());
        EXPECT_GT(KiBLeftOutOfCoreDumps(), before) << static_cast<int>(kind);
        const long held = KiBLeftOutOfCoreDumps();
        auto stream = std::make_unique<BlockCipher>(*keyed, false, iv.data());
        EXPECT_EQ(KiBLeftOutOfCoreDumps(), held) << "a stream shares its key's schedule";
        keyed.reset();
        EXPECT_EQ(KiBLeftOutOfCoreDumps(), held) << "still used by the stream";
        stream.reset();
        EXPECT_EQ(KiBLeftOutOfCoreDumps(), before) << static_cast<int>(kind);
    }
}

TEST(SecretBytes, FromHexFillsTheFrontAndPadsWithZeros) {
    SecretBytes key = SecretBytes::FromHex("0123ab", 5);
    EXPECT_EQ(Bytes(key), (std::vector<std::uint8_t>{0x01, 0x23, 0xAB, 0x00, 0x00}));
    SecretBytes longer = SecretBytes::FromHex("00112233445566778899", 2);
    EXPECT_EQ(Bytes(longer), (std::vector<std::uint8_t>{0x00, 0x11}));
    EXPECT_TRUE(SecretBytes().empty());
    EXPECT_EQ(SecretBytes(0).size(), 0U);
}

TEST(SecretBytes, CopiesAreIndependentAndMovesEmptyTheSource) {
    const std::array<std::uint8_t, 3> raw{1, 2, 3};
    SecretBytes a(raw);
    SecretBytes b = a;
    b.data()[0] = 9;
    EXPECT_EQ(Bytes(a), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Bytes(b), (std::vector<std::uint8_t>{9, 2, 3}));
    SecretBytes c = std::move(a);
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(Bytes(c), (std::vector<std::uint8_t>{1, 2, 3}));
    c = std::move(b);
    EXPECT_EQ(Bytes(c), (std::vector<std::uint8_t>{9, 2, 3}));
    c = c; // self-assignment keeps the bytes
    EXPECT_EQ(Bytes(c), (std::vector<std::uint8_t>{9, 2, 3}));
}

// A key shorter than the cipher takes counts as padded with zeros, as the hexadecimal text of
// a short key always did.
TEST(SecretBytes, ACipherTakesTheFrontOfAKeyAndZerosBeyondIt) {
    struct Case {
        CipherKind kind;
        std::size_t given;
    };
    for (const Case c : {Case{CipherKind::Des, 5}, Case{CipherKind::TripleDesEee, 20},
                         Case{CipherKind::Blowfish, 56}, Case{CipherKind::Blowfish, 13}}) {
        std::array<std::uint8_t, kMaxKeyBytes> padded{};
        for (std::size_t i = 0; i < c.given; ++i)
            padded[i] = static_cast<std::uint8_t>(0x31 + 7 * i);
        const SecretBytes key(std::span<const std::uint8_t>(padded.data(), c.given));
        const std::array<std::uint8_t, 8> iv{8, 7, 6, 5, 4, 3, 2, 1};
        std::array<std::uint8_t, 16> viaPointer{}, viaSpan{};
        viaPointer.fill(0x5A);
        viaSpan.fill(0x5A);
        BlockCipher(c.kind, true, padded.data(), iv.data()).Encrypt(viaPointer.data(), 16);
        BlockCipher(c.kind, true, key.bytes(), iv.data()).Encrypt(viaSpan.data(), 16);
        EXPECT_EQ(viaPointer, viaSpan) << static_cast<int>(c.kind) << " " << c.given;
        std::array<std::uint8_t, 16> plain{};
        plain.fill(0x5A);
        EXPECT_NE(viaSpan, plain);
    }
}

// A stream made from another cipher's key schedule enciphers as one keyed afresh, in either mode
// and with its own IV (the legacy kinds stay ECB as they always are).
TEST(BlockCipher, AStreamOnACopiedScheduleMatchesOneKeyedAfresh) {
    std::array<std::uint8_t, kMaxKeyBytes> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(7 * i + 3);
    const std::array<std::uint8_t, 8> iv{1, 2, 3, 4, 5, 6, 7, 8};
    for (CipherKind kind : {CipherKind::Des, CipherKind::TripleDesEde, CipherKind::TripleDesEee,
                            CipherKind::LegacyDes1, CipherKind::LegacyDes2, CipherKind::LegacyDes3,
                            CipherKind::Blowfish})
        for (bool cbc : {false, true}) {
            const BlockCipher keyed(kind, !cbc, key.data(), nullptr);
            BlockCipher fresh(kind, cbc, key.data(), iv.data());
            BlockCipher copied(keyed, cbc, iv.data());
            std::array<std::uint8_t, 32> a{}, b{};
            for (std::size_t i = 0; i < a.size(); ++i)
                a[i] = b[i] = static_cast<std::uint8_t>(i);
            fresh.Decrypt(a.data(), a.size());
            copied.Decrypt(b.data(), b.size());
            EXPECT_EQ(a, b) << static_cast<int>(kind) << " cbc " << cbc;
        }
}

} // namespace
} // namespace vaultine

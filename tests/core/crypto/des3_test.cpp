/*
 * Checks the Triple-DES block and buffer functions against vector files, against single DES and
 * against compositions built by hand from des_encrypt_block. Schedule turns raw key bytes into the
 * DesSchedule that the cipher calls take, and the tests pass one schedule several times or
 * distinct ones to select the construction. Results are compared as hex text, so a mismatch prints
 * readable bytes. The random tests seed mt19937_64 with fixed values, so a failure repeats with
 * the same data.
 */
#include "core/crypto/des3.h"

#include "core/crypto/vector_file.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vaultine {
namespace {

using test::HexBytes;
using test::HexText;
using Bytes = std::vector<std::uint8_t>;

// des_set_key gets a bare pointer with no length, so the caller must supply a complete 8-byte key.
DesSchedule Schedule(const std::uint8_t* key) {
    DesSchedule schedule;
    des_set_key(key, schedule);
    return schedule;
}

// The generator comes in by reference, so successive calls continue one stream; reordering calls
// in a test changes its data. Each byte is the low 8 bits of one 64-bit draw.
Bytes RandomBytes(std::mt19937_64& rng, std::size_t count) {
    Bytes bytes(count);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

// NIST SP 800-20 runs the DES known-answer tables through Triple-DES with all keys equal, where
// EDE must give the published DES results in both directions, in ECB and CBC.
TEST(TripleDes, NistKnownAnswerTablesThroughEdeWithEqualKeys) {
    const auto ecb = test::ReadVectorFile("des_ecb.txt");
    // Pins the number of vectors, since a truncated or misparsed file would otherwise pass by
    // looping over too little.
    ASSERT_EQ(ecb.size(), 172u);
    for (const auto& line : ecb) {
        SCOPED_TRACE("des_ecb.txt line " + std::to_string(line.lineNumber));
        const DesSchedule k = Schedule(HexBytes(line.fields[0]).data());
        const Bytes plain = HexBytes(line.fields[1]);
        const Bytes cipher = HexBytes(line.fields[2]);
        Bytes out(plain.size());
        for (std::size_t i = 0; i < plain.size(); i += 8) {
            des3_ede_encrypt_block(plain.data() + i, out.data() + i, k, k);
        }
        EXPECT_EQ(HexText(out), HexText(cipher));
        // Encryption went block by block; decryption takes the buffer form. out still holds the
        // ciphertext here, so the call must really overwrite it to pass.
        des3_ede_ecb_decrypt(cipher.data(), out.data(), cipher.size(), k, k);
        EXPECT_EQ(HexText(out), HexText(plain));
    }

    const auto cbc = test::ReadVectorFile("des_cbc.txt");
    ASSERT_EQ(cbc.size(), 1u);
    const DesSchedule k = Schedule(HexBytes(cbc[0].fields[0]).data());
    const Bytes iv = HexBytes(cbc[0].fields[1]);
    const Bytes plain = HexBytes(cbc[0].fields[2]);
    const Bytes cipher = HexBytes(cbc[0].fields[3]);
    Bytes out(plain.size());
    // The chain argument is working state, so each direction starts from a fresh copy of the IV.
    Bytes chain = iv;
    des3_ede_cbc_encrypt(plain.data(), out.data(), plain.size(), k, k, chain.data());
    EXPECT_EQ(HexText(out), HexText(cipher));
    chain = iv;
    des3_ede_cbc_decrypt(cipher.data(), out.data(), cipher.size(), k, k, chain.data());
    EXPECT_EQ(HexText(out), HexText(plain));
}

TEST(TripleDes, EdeWithEqualKeysIsSingleDes) {
    std::mt19937_64 rng(2);
    for (int round = 0; round < 50; ++round) {
        const Bytes key = RandomBytes(rng, 8);
        const DesSchedule k = Schedule(key.data());
        const Bytes plain = RandomBytes(rng, 40);
        Bytes iv = RandomBytes(rng, 8);

        Bytes single(40), triple(40);
        des_ecb_encrypt(plain.data(), single.data(), 40, k);
        // With one key, E(D(E(x))) collapses to E(x), because the middle decryption cancels the
        // first encryption.
        des3_ede_ecb_encrypt(plain.data(), triple.data(), 40, k, k);
        EXPECT_EQ(HexText(triple), HexText(single));

        // Each cipher gets its own chain copy, so an update made by one call cannot feed into the
        // other.
        Bytes chainSingle = iv, chainTriple = iv;
        des_cbc_encrypt(plain.data(), single.data(), 40, k, chainSingle.data());
        des3_ede_cbc_encrypt(plain.data(), triple.data(), 40, k, k, chainTriple.data());
        EXPECT_EQ(HexText(triple), HexText(single));

        // This must precede the next call, which overwrites the first block of single in place.
        // Only the first 8 bytes of both buffers are decrypted, hence the comparison of 8 bytes.
        des3_ede_decrypt_block(single.data(), triple.data(), k, k);
        des_decrypt_block(single.data(), single.data(), k);
        EXPECT_EQ(HexText(triple.data(), 8), HexText(single.data(), 8));
    }
}

TEST(TripleDes, EeeWithEqualKeysIsThreeDesEncryptions) {
    std::mt19937_64 rng(3);
    for (int round = 0; round < 50; ++round) {
        const DesSchedule k = Schedule(RandomBytes(rng, 8).data());
        const Bytes plain = RandomBytes(rng, 8);
        Bytes thrice = plain;
        for (int i = 0; i < 3; ++i) {
            des_encrypt_block(thrice.data(), thrice.data(), k);
        }
        Bytes eee(8);
        des3_eee_encrypt_block(plain.data(), eee.data(), k, k, k);
        EXPECT_EQ(HexText(eee), HexText(thrice));
        // Input and output are the same buffer, so this also covers in-place decryption.
        des3_eee_decrypt_block(eee.data(), eee.data(), k, k, k);
        EXPECT_EQ(HexText(eee), HexText(plain));
    }
}

// Older files were made with E_K2(E_K1(x)); the two-key decryption must undo exactly that order.
TEST(TripleDes, LegacyTwoKeyDecryptionUndoesTwoEncryptionsInOrder) {
    std::mt19937_64 rng(5);
    const DesSchedule k1 = Schedule(RandomBytes(rng, 8).data());
    const DesSchedule k2 = Schedule(RandomBytes(rng, 8).data());
    const Bytes plain = RandomBytes(rng, 24);
    Bytes cipher(24);
    for (std::size_t i = 0; i < 24; i += 8) {
        des_encrypt_block(plain.data() + i, cipher.data() + i, k1);
        des_encrypt_block(cipher.data() + i, cipher.data() + i, k2);
    }

    Bytes out(24);
    for (std::size_t i = 0; i < 24; i += 8) {
        des2_decrypt_block(cipher.data() + i, out.data() + i, k1, k2);
    }
    EXPECT_EQ(HexText(out), HexText(plain));
    des2_ecb_decrypt(cipher.data(), out.data(), 24, k1, k2);
    EXPECT_EQ(HexText(out), HexText(plain));
    // Swapped schedules compute D_K2(D_K1(c)) instead of D_K1(D_K2(c)), which must not give the
    // plaintext back. out holds the correct plaintext from the previous call, so a call that wrote
    // nothing would fail here.
    des2_ecb_decrypt(cipher.data(), out.data(), 24, k2, k1);
    EXPECT_NE(HexText(out), HexText(plain));
}

} // namespace
} // namespace vaultine

// Our ciphers against OpenSSL's libcrypto on random keys, IVs and lengths. Compositions OpenSSL
// has no mode for (EEE, the legacy two-key decryption) are built from its single-DES ECB.

#include "core/crypto/blowfish.h"
#include "core/crypto/des.h"
#include "core/crypto/des3.h"
#include "core/crypto/ripemd160.h"

#include "core/crypto/vector_file.h"
#include "support/openssl_reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace vaultine {
namespace {

using test::HexText;
using testing::Bytes;
using testing::OpensslCipher;

// Takes the low 8 bits of each draw. The callers seed the generator with constants, so a failing
// round comes back with the same data on the next run.
Bytes RandomBytes(std::mt19937_64& rng, std::size_t count) {
    Bytes bytes(count);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

// Picks one 8-byte DES key out of a longer key: index 1 reads bytes 8 to 15. The key must hold at
// least 8 * (index + 1) bytes.
DesSchedule DesKey(const Bytes& key, std::size_t index) {
    DesSchedule schedule;
    des_set_key(key.data() + 8 * index, schedule);
    return schedule;
}

BlowfishSchedule BfKey(const Bytes& key) {
    BlowfishSchedule schedule;
    bf_set_key(key.data(), key.size(), schedule);
    return schedule;
}

// One of our buffer operations; `chain` is ignored in ECB.
using Ours = std::function<void(const Bytes& key, const std::uint8_t* in, std::uint8_t* out,
                                std::size_t length, std::uint8_t* chain)>;

// One cipher in both directions. The name is also what OpenSSL is asked for, so it must be an
// algorithm name OpenSSL knows, and keySize must suit both sides.
struct Case {
    const char* name;
    std::size_t keySize;
    bool cbc;
    Ours encrypt;
    Ours decrypt;
};

// Each operation builds its key schedule anew on every call, so the chain buffer is the one thing
// that carries state from one call to the next. The 16-byte keys are split into two DES keys,
// while Blowfish takes its 56 bytes whole.
const Case kCases[] = {
    {"DES-ECB", 8, false,
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t*) {
         des_ecb_encrypt(in, out, n, DesKey(k, 0));
     },
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t*) {
         des_ecb_decrypt(in, out, n, DesKey(k, 0));
     }},
    {"DES-CBC", 8, true,
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t* c) {
         des_cbc_encrypt(in, out, n, DesKey(k, 0), c);
     },
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t* c) {
         des_cbc_decrypt(in, out, n, DesKey(k, 0), c);
     }},
    {"DES-EDE", 16, false,
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t*) {
         des3_ede_ecb_encrypt(in, out, n, DesKey(k, 0), DesKey(k, 1));
     },
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t*) {
         des3_ede_ecb_decrypt(in, out, n, DesKey(k, 0), DesKey(k, 1));
     }},
    {"DES-EDE-CBC", 16, true,
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t* c) {
         des3_ede_cbc_encrypt(in, out, n, DesKey(k, 0), DesKey(k, 1), c);
     },
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t* c) {
         des3_ede_cbc_decrypt(in, out, n, DesKey(k, 0), DesKey(k, 1), c);
     }},
    {"BF-ECB", 56, false,
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t*) {
         bf_ecb_encrypt(in, out, n, BfKey(k));
     },
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t*) {
         bf_ecb_decrypt(in, out, n, BfKey(k));
     }},
    {"BF-CBC", 56, true,
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t* c) {
         bf_cbc_encrypt(in, out, n, BfKey(k), c);
     },
     [](const Bytes& k, const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint8_t* c) {
         bf_cbc_decrypt(in, out, n, BfKey(k), c);
     }},
};

// Both directions, with the CBC chain handed from one call to the next at a random block, and
// decryption both into another buffer and in place. Up to 140 blocks: past the groups of 32
// blocks that the wide form of the block-parallel modes takes at once, with a tail after them.
TEST(CipherDifferential, MatchesOpensslModesOnRandomInput) {
    // In OpenSSL 3 single DES and Blowfish live in the legacy provider, which is not loaded by
    // default. Without it the reference values could not be computed at all.
    ASSERT_TRUE(testing::LoadOpensslProviders()) << "OpenSSL legacy or default provider missing";
    std::mt19937_64 rng(1977);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 40; ++round) {
            // Draws 0 to 139 blocks, so an empty input can come up as well.
            const std::size_t blocks = rng() % 140;
            const std::size_t length = 8 * blocks;
            // The split falls on a block boundary, and both ends are possible, so either call may
            // get length 0. With 10 blocks and a draw of 3, the 80 bytes are handed over as 24 and
            // 56.
            const std::size_t split = 8 * (blocks == 0 ? 0 : rng() % (blocks + 1));
            const Bytes key = RandomBytes(rng, c.keySize);
            const Bytes iv = c.cbc ? RandomBytes(rng, 8) : Bytes{};
            const Bytes plain = RandomBytes(rng, length);
            const Bytes expected = OpensslCipher(c.name, key, iv, true, plain);

            Bytes out(length);
            Bytes chain = iv;
            // In ECB the IV is empty, and this gives the calls a real 8-byte buffer to point to.
            // In CBC the size is 8 already and nothing changes.
            chain.resize(8);
            c.encrypt(key, plain.data(), out.data(), split, chain.data());
            // In CBC this second call comes out right only if the first one left its last
            // ciphertext block in the chain, or left the IV alone when it was given no blocks.
            c.encrypt(key, plain.data() + split, out.data() + split, length - split, chain.data());
            ASSERT_EQ(HexText(out), HexText(expected)) << "encrypt, length " << length;

            // Encryption has moved the chain on, so decryption has to start from the IV again.
            chain = iv;
            chain.resize(8);
            c.decrypt(key, expected.data(), out.data(), split, chain.data());
            c.decrypt(key, expected.data() + split, out.data() + split, length - split,
                      chain.data());
            ASSERT_EQ(HexText(out), HexText(plain)) << "decrypt, length " << length;

            out = expected;
            chain = iv;
            chain.resize(8);
            // Input and output are the same memory here. CBC decryption needs each ciphertext
            // block once more for the block after it, so it has to be kept before the plaintext
            // overwrites it.
            c.decrypt(key, out.data(), out.data(), split, chain.data());
            c.decrypt(key, out.data() + split, out.data() + split, length - split, chain.data());
            ASSERT_EQ(HexText(out), HexText(plain)) << "decrypt in place, length " << length;
        }
    }
}

// Single-DES ECB of OpenSSL on one block.
Bytes OpensslDes(const Bytes& key, std::size_t index, bool encrypt, const Bytes& block) {
    // Cuts out the same 8 key bytes that DesKey uses for this index, so both sides work with the
    // same K1, K2 and K3. ECB takes no IV, hence the empty one.
    return OpensslCipher("DES-ECB", Bytes(key.begin() + 8 * index, key.begin() + 8 * index + 8), {},
                         encrypt, block);
}

// The first argument is a copy and becomes the result; the second must be at least as long.
Bytes Xor(Bytes a, const Bytes& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] ^= b[i];
    }
    return a;
}

TEST(CipherDifferential, EeeAndLegacyCompositionsMatchOpensslSingleDes) {
    ASSERT_TRUE(testing::LoadOpensslProviders()) << "OpenSSL legacy or default provider missing";
    std::mt19937_64 rng(1998);
    for (int round = 0; round < 20; ++round) {
        const Bytes key = RandomBytes(rng, 24);
        const DesSchedule k1 = DesKey(key, 0), k2 = DesKey(key, 1), k3 = DesKey(key, 2);
        // Gives 1 to 9 blocks and never none, because the two-key check at the end needs a full
        // block of ciphertext and room for one in the output.
        const std::size_t length = 8 * (1 + rng() % 9);
        const Bytes plain = RandomBytes(rng, length);
        const Bytes iv = RandomBytes(rng, 8);

        // E_K3(E_K2(E_K1(x))) in ECB and with the XOR around the whole composition in CBC.
        Bytes ecb, cbc;
        Bytes chain = iv;
        // The nested calls read from the inside out: K1 is applied first and K3 last. ECB encrypts
        // x itself. CBC first XORs x with the previous result, or with the IV for the first block,
        // and the new result is both the output block and the chain for the next one.
        for (std::size_t i = 0; i < length; i += 8) {
            const Bytes x(plain.begin() + i, plain.begin() + i + 8);
            const Bytes e =
                OpensslDes(key, 2, true, OpensslDes(key, 1, true, OpensslDes(key, 0, true, x)));
            ecb.insert(ecb.end(), e.begin(), e.end());
            chain = OpensslDes(key, 2, true,
                               OpensslDes(key, 1, true, OpensslDes(key, 0, true, Xor(x, chain))));
            cbc.insert(cbc.end(), chain.begin(), chain.end());
        }

        Bytes out(length);
        des3_eee_ecb_encrypt(plain.data(), out.data(), length, k1, k2, k3);
        EXPECT_EQ(HexText(out), HexText(ecb));
        // Decryption starts from the reference ciphertext and not from our own output, so a
        // mistake in our encryption cannot cancel out here.
        des3_eee_ecb_decrypt(ecb.data(), out.data(), length, k1, k2, k3);
        EXPECT_EQ(HexText(out), HexText(plain));

        Bytes ourChain = iv;
        des3_eee_cbc_encrypt(plain.data(), out.data(), length, k1, k2, k3, ourChain.data());
        EXPECT_EQ(HexText(out), HexText(cbc));
        // The encrypting call above changed the chain, so the IV is put back before decrypting.
        ourChain = iv;
        des3_eee_cbc_decrypt(cbc.data(), out.data(), length, k1, k2, k3, ourChain.data());
        EXPECT_EQ(HexText(out), HexText(plain));

        // Legacy two-key: D_K1(D_K2(y)).
        const Bytes y(ecb.begin(), ecb.begin() + 8);
        // The block was encrypted with three keys, so undoing K2 and K1 does not bring back the
        // plaintext. Any block would serve as input; what counts is that both sides turn it into
        // the same bytes.
        const Bytes legacy = OpensslDes(key, 0, false, OpensslDes(key, 1, false, y));
        des2_decrypt_block(y.data(), out.data(), k1, k2);
        EXPECT_EQ(HexText(out.data(), 8), HexText(legacy));
    }
}

TEST(CipherDifferential, Ripemd160MatchesOpensslOnRandomLengths) {
    ASSERT_TRUE(testing::LoadOpensslProviders()) << "OpenSSL legacy or default provider missing";
    std::mt19937_64 rng(1996);
    // Starts with the empty message and moves on by 1 to 7 bytes. Lengths that leave 56 to 63
    // bytes in the last 64-byte block need a further block for the padding. That window is 8 wide,
    // so steps of at most 7 cannot jump over it, and it is met four times below 300.
    for (std::size_t length = 0; length < 300; length += 1 + rng() % 7) {
        const Bytes message = RandomBytes(rng, length);
        const Ripemd160Digest digest = ripemd160(message.data(), length);
        EXPECT_EQ(HexText(digest.data(), digest.size()),
                  HexText(testing::OpensslRipemd160(message)))
            << "length " << length;
    }
}

} // namespace
} // namespace vaultine

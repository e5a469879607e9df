#include "core/container/test_vectors.h"

#include "core/config/app_state.h"
#include "core/container/file_driver.h"
#include "core/crypto/vector_file.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/log/file_log.h"
#include "support/openssl_reference.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace vaultine {
namespace {

using test::HexBytes;
using testing::Bytes;
using testing::OpensslCipher;
using testing::RecordingHost;

constexpr std::size_t kDigits = 2 * kTestVectorBytes;

struct Code {
    int code;
    const char* name;
    std::size_t keyBytes;
    bool cbc;
};

const Code kCodes[] = {
    {1, "DES ECB", 8, false},       {2, "DES CBC", 8, true},        {4, "3DES EDE ECB", 16, false},
    {5, "3DES EDE CBC", 16, true},  {6, "3DES EEE ECB", 24, false}, {7, "3DES EEE CBC", 24, true},
    {8, "Blowfish ECB", 56, false}, {9, "Blowfish CBC", 56, true},
};

const Code& CodeOf(int code) {
    for (const Code& c : kCodes)
        if (c.code == code)
            return c;
    throw std::invalid_argument("no such code");
}

bool Run(Host& host, int code, std::string& plain, std::string& cipher, std::string_view iv,
         std::string_view key, int direction) {
    return code >= 8 ? bf1024(host, plain, cipher, iv, key, code, direction)
                     : des1024(host, plain, cipher, iv, key, code, direction);
}

// The result text of one run in either direction.
std::string Encrypt(int code, std::string plain, std::string_view key, std::string_view iv = {}) {
    RecordingHost host;
    std::string cipher;
    EXPECT_TRUE(Run(host, code, plain, cipher, iv, key, kEncrypt));
    EXPECT_TRUE(host.calls.empty());
    return cipher;
}

std::string Decrypt(int code, std::string cipher, std::string_view key, std::string_view iv = {}) {
    RecordingHost host;
    std::string plain;
    EXPECT_TRUE(Run(host, code, plain, cipher, iv, key, kDecrypt));
    EXPECT_TRUE(host.calls.empty());
    return plain;
}

Bytes Block(const Bytes& bytes, std::size_t at) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
}

Bytes Xor(Bytes a, const Bytes& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] ^= b[i];
    return a;
}

// OpenSSL's result for a whole buffer. It has no EEE order, so that one is composed from its
// single DES, with the CBC XOR around the whole composition.
Bytes Reference(const Code& c, const Bytes& key, const Bytes& iv, bool encrypt, const Bytes& in) {
    const Bytes ivOrNone = c.cbc ? iv : Bytes{};
    switch (c.code) {
    case 1:
    case 2:
        return OpensslCipher(c.cbc ? "DES-CBC" : "DES-ECB", key, ivOrNone, encrypt, in);
    case 4:
    case 5:
        return OpensslCipher(c.cbc ? "DES-EDE-CBC" : "DES-EDE", key, ivOrNone, encrypt, in);
    case 8:
    case 9:
        return OpensslCipher(c.cbc ? "BF-CBC" : "BF-ECB", key, ivOrNone, encrypt, in);
    default:
        break;
    }
    auto des = [&key](std::size_t k, bool e, const Bytes& block) {
        return OpensslCipher("DES-ECB", Block(key, 8 * k), {}, e, block);
    };
    Bytes out, chain = iv;
    for (std::size_t at = 0; at < in.size(); at += 8) {
        const Bytes x = Block(in, at);
        Bytes y;
        if (encrypt) {
            y = des(2, true, des(1, true, des(0, true, c.cbc ? Xor(x, chain) : x)));
            chain = y;
        } else {
            y = des(0, false, des(1, false, des(2, false, x)));
            if (c.cbc)
                y = Xor(y, chain);
            chain = x;
        }
        out.insert(out.end(), y.begin(), y.end());
    }
    return out;
}

Bytes RandomBytes(std::mt19937& rng, std::size_t count) {
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// The published text in front, the zero bytes the buffer is filled with behind.
Bytes ZeroFilled(const std::string& hex) {
    Bytes bytes = HexBytes(hex);
    bytes.resize(kTestVectorBytes);
    return bytes;
}

std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// The published DES answers through single DES and through Triple-DES EDE with K1 = K2, which is
// single DES; in CBC with a zero IV the first block is the ECB block, and the chain then runs on
// through the zero-filled rest of the buffer.
TEST(TestVectors, DesKnownAnswersThroughDesAndEdeWithEqualKeys) {
    const auto lines = test::ReadVectorFile("des_ecb.txt");
    ASSERT_EQ(lines.size(), 172u);
    const std::string zeroIv(16, '0');
    for (const auto& line : lines) {
        SCOPED_TRACE("des_ecb.txt line " + std::to_string(line.lineNumber));
        const std::string& key = line.fields[0];
        const std::string& plain = line.fields[1];
        const std::string& cipher = line.fields[2];
        for (int code : {1, 2, 4, 5}) {
            SCOPED_TRACE(CodeOf(code).name);
            const std::string codeKey = code >= 4 ? key + key : key;
            const std::string out = Encrypt(code, plain, codeKey, zeroIv);
            ASSERT_EQ(out.size(), kDigits);
            // One line holds several blocks; CBC agrees with it on the first only.
            const std::size_t same = CodeOf(code).cbc ? 16 : cipher.size();
            EXPECT_EQ(out.substr(0, same), cipher.substr(0, same));
            EXPECT_EQ(out, BytesToHex(Reference(CodeOf(code), HexBytes(codeKey), Bytes(8), true,
                                                ZeroFilled(plain))));
            EXPECT_EQ(Decrypt(code, cipher, codeKey, zeroIv).substr(0, same),
                      plain.substr(0, same));
            EXPECT_EQ(Decrypt(code, out, codeKey, zeroIv), BytesToHex(ZeroFilled(plain)));
        }
    }
}

TEST(TestVectors, DesCbcPublishedExampleThroughDesAndEdeWithEqualKeys) {
    const auto lines = test::ReadVectorFile("des_cbc.txt");
    ASSERT_EQ(lines.size(), 1u);
    const std::string& key = lines[0].fields[0];
    const std::string& iv = lines[0].fields[1];
    const std::string& plain = lines[0].fields[2];
    const std::string& cipher = lines[0].fields[3];
    for (int code : {2, 5}) {
        SCOPED_TRACE(CodeOf(code).name);
        const std::string codeKey = code == 5 ? key + key : key;
        const std::string out = Encrypt(code, plain, codeKey, iv);
        EXPECT_EQ(out.substr(0, cipher.size()), cipher);
        // The published ciphertext alone decrypts to the published text; the blocks behind it
        // are zero blocks chained to it.
        EXPECT_EQ(Decrypt(code, cipher, codeKey, iv).substr(0, plain.size()), plain);
        EXPECT_EQ(Decrypt(code, out, codeKey, iv), BytesToHex(ZeroFilled(plain)));
    }
}

// The drivers always key Blowfish with 56 bytes. The key schedule takes the key bytes cyclically,
// so a published key whose length divides 56, repeated to 56 bytes, schedules exactly like the
// published key itself.
TEST(TestVectors, BlowfishPublishedVectorsWithKeysRepeatedTo56Bytes) {
    const auto lines = test::ReadVectorFile("bf_ecb.txt");
    ASSERT_EQ(lines.size(), 58u);
    int used = 0;
    for (const auto& line : lines) {
        const std::size_t keyBytes = line.fields[0].size() / 2;
        if (56 % keyBytes != 0)
            continue;
        ++used;
        SCOPED_TRACE("bf_ecb.txt line " + std::to_string(line.lineNumber));
        const std::string key = Repeat(line.fields[0], 56 / keyBytes);
        const std::string& plain = line.fields[1];
        const std::string& cipher = line.fields[2];
        const std::string ecb = Encrypt(8, plain, key);
        EXPECT_EQ(ecb.substr(0, 16), cipher);
        // Behind it the zero blocks, all alike in ECB.
        for (std::size_t at = 32; at < kDigits; at += 16)
            ASSERT_EQ(ecb.substr(at, 16), ecb.substr(16, 16)) << "block " << at / 16;
        EXPECT_EQ(Decrypt(8, cipher, key).substr(0, 16), plain);

        const std::string cbc = Encrypt(9, plain, key, "0000000000000000");
        EXPECT_EQ(cbc.substr(0, 16), cipher);
        EXPECT_NE(cbc.substr(16, 16), ecb.substr(16, 16));
        EXPECT_EQ(Decrypt(9, cbc, key, "0000000000000000"), BytesToHex(ZeroFilled(plain)));
    }
    EXPECT_EQ(used, 40); // the 34 eight-byte keys and the set-key lines of 1, 2, 4, 7, 8, 14 bytes
}

// Random keys, IVs and whole buffers in both directions; the ECB codes must not read the IV and
// the CBC codes must.
TEST(TestVectors, EveryCodeMatchesOpensslOverTheWholeBuffer) {
    std::mt19937 rng(1024);
    for (const Code& c : kCodes) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 3; ++round) {
            const Bytes key = RandomBytes(rng, c.keyBytes);
            const Bytes iv = RandomBytes(rng, 8);
            const Bytes plain = RandomBytes(rng, kTestVectorBytes);
            const std::string keyText = BytesToHex(key), ivText = BytesToHex(iv);
            const Bytes cipher = Reference(c, key, iv, true, plain);

            const std::string out = Encrypt(c.code, BytesToHex(plain), keyText, ivText);
            EXPECT_EQ(out, BytesToHex(cipher));
            EXPECT_EQ(Decrypt(c.code, BytesToHex(cipher), keyText, ivText), BytesToHex(plain));

            const std::string otherIv = BytesToHex(RandomBytes(rng, 8));
            EXPECT_EQ(Encrypt(c.code, BytesToHex(plain), keyText, otherIv) == out, !c.cbc);
        }
    }
}

// Texts are read like key text: other characters count as 0, missing ones as '0', and only the
// needed digits are read. Each case gives the same result as its plain form.
TEST(TestVectors, TextIsFilledCutAndReadLikeKeyText) {
    const std::string key56 = Repeat("0123456789ABCDEF", 7);
    const std::string full(kDigits, 'A');
    struct Case {
        const char* what;
        int code;
        std::string plain, key, iv;
        std::string samePlain, sameKey, sameIv;
    };
    const Case cases[] = {
        {"empty text", 1, "", "133457799BBCDFF1", "", std::string(kDigits, '0'), "133457799BBCDFF1",
         ""},
        {"lower-case digits", 2, "abcdef", "133457799bbcdff1", "fedcba9876543210", "ABCDEF",
         "133457799BBCDFF1", "FEDCBA9876543210"},
        {"odd digit count", 1, "ABC", "133457799BBCDFF1", "", "ABC0", "133457799BBCDFF1", ""},
        {"not digits", 5, "G1-Z", "X1", "ZZ12", "0100", "01", "0012"},
        {"text beyond the buffer", 8, full + "FFFF", key56, "", full, key56, ""},
        {"short key", 4, "01", "0123456789ABCDEF", "", "01", "0123456789ABCDEF0000000000000000",
         ""},
        {"long key", 6, "01", Repeat("0123456789ABCDEF", 3) + "FFFF", "", "01",
         Repeat("0123456789ABCDEF", 3), ""},
        {"short Blowfish key", 9, "01", "0123456789ABCDEF", "1", "01",
         "0123456789ABCDEF" + std::string(96, '0'), "1000000000000000"},
        {"long IV", 7, "01", Repeat("0123456789ABCDEF", 3), "0123456789ABCDEFFF", "01",
         Repeat("0123456789ABCDEF", 3), "0123456789ABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = Encrypt(c.code, c.plain, c.key, c.iv);
        ASSERT_EQ(out.size(), kDigits);
        EXPECT_EQ(out, Encrypt(c.code, c.samePlain, c.sameKey, c.sameIv));
        EXPECT_TRUE(IsHexText(out) && out.find_first_of("abcdef") == std::string::npos) << out;
        // Decrypting gives the whole buffer back, the filling zero bytes included.
        std::string expected = c.samePlain;
        expected.resize(kDigits, '0');
        EXPECT_EQ(Decrypt(c.code, out, c.key, c.iv), expected);
    }
}

TEST(TestVectors, EachRunWritesOnlyItsOutputAndClearsTheLastError) {
    RecordingHost host;
    const std::string key = "133457799BBCDFF1";
    std::string plain = "0123456789ABCDEF", cipher = "old";
    SetLastErrorNumber(2008);
    ASSERT_TRUE(des1024(host, plain, cipher, "", key, 1, kEncrypt));
    EXPECT_EQ(GetLastErrorNumber(), 0);
    EXPECT_EQ(plain, "0123456789ABCDEF");
    EXPECT_EQ(cipher.substr(0, 16), "85E813540F0AB405");

    std::string encrypted = cipher;
    plain = "stale";
    SetLastErrorNumber(2008);
    ASSERT_TRUE(des1024(host, plain, cipher, "", key, 1, kDecrypt));
    EXPECT_EQ(GetLastErrorNumber(), 0);
    EXPECT_EQ(cipher, encrypted);
    EXPECT_EQ(plain, "0123456789ABCDEF" + std::string(kDigits - 16, '0'));
    EXPECT_TRUE(host.calls.empty());
}

// A code of the other driver (or none at all) is reported and changes nothing; des1024 also
// logs the message, bf1024 only shows it.
TEST(TestVectors, CodesOfTheOtherDriverAreRefused) {
    testing::TempDir dir;
    RecordingHost host;
    const std::string logTarget = dir / "vaulx.log";
    App().programLog = CreateFileLog(host, logTarget, dir.path().string());
    ASSERT_TRUE(App().programLog);
    const std::string key = Repeat("0123456789ABCDEF", 7);
    struct Case {
        bool blowfish;
        int code;
    };
    const Case cases[] = {{false, 0}, {false, 3}, {false, 8}, {false, 9},
                          {true, 1},  {true, 2},  {true, 7},  {true, 10}};
    for (const Case& c : cases) {
        const std::string name = c.blowfish ? "bf1024" : "des1024";
        SCOPED_TRACE(name + " code " + std::to_string(c.code));
        for (int direction : {kEncrypt, kDecrypt}) {
            std::string plain = "0123", cipher = "4567";
            const std::size_t errors = host.errors.size();
            EXPECT_FALSE(c.blowfish ? bf1024(host, plain, cipher, "", key, c.code, direction)
                                    : des1024(host, plain, cipher, "", key, c.code, direction));
            EXPECT_EQ(GetLastErrorNumber(), 6374);
            EXPECT_EQ(plain, "0123");
            EXPECT_EQ(cipher, "4567");
            ASSERT_EQ(host.errors.size(), errors + 1);
            EXPECT_EQ(host.errors.back().caption, name + "()");
            EXPECT_EQ(host.errors.back().text, name + "() : Cipher code " + std::to_string(c.code) +
                                                   " has no test vectors in this driver");
        }
    }
    MergeAndCloseLogFile(host, std::move(App().programLog), logTarget, LogKind::ProgramLog);
    const std::string log = testing::ReadFile(logTarget);
    EXPECT_NE(log.find("des1024() : Cipher code 8 has"), std::string::npos) << log;
    EXPECT_EQ(log.find("bf1024()"), std::string::npos) << log;
}

} // namespace
} // namespace vaultine

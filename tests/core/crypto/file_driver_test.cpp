/*
 * Runs the file-to-file functions des() and bf() on files in a temporary folder and examines the
 * streams they write. An encrypted stream is a row of 8-byte blocks followed by one plain byte
 * that tells how many bytes of the last block are data. The tests check round trips, compare
 * blocks with OpenSSL, feed in streams of older types and malformed ones, and provoke open
 * failures and an abort. Outcomes are seen in three places: the return value, the last error
 * number and the messages collected by RecordingHost.
 */
#include "core/container/file_driver.h"

#include "core/host/abort_flag.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "support/openssl_reference.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <zlib.h>

namespace vaultine {
namespace {

using testing::Bytes;
using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

// The text may hold any byte value, zeros included, so it must be handled by its size and not as a
// C string. Equal seeds and sizes give equal text.
std::string RandomText(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// The drivers take key and IV as hex text, so the result has two characters for each of the bytes
// asked for.
std::string RandomHex(std::size_t bytes, unsigned seed) {
    Bytes b(bytes);
    std::mt19937 rng(seed);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return BytesToHex(b);
}

// An independent CRC from zlib to compare with the one the driver reports in RunRecord.
std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

struct Driver {
    const char* name;
    int type; // des type, or 3 for Blowfish
    int order;
    // Raw length before hex encoding; the key text passed to the driver is twice as long.
    std::size_t keyBytes;
};

// The order column is 0 for EDE and 1 for EEE. EDE runs here with two 8-byte keys, EEE with three.
const Driver kDrivers[] = {
    {"DES", 1, 0, 8}, {"DES3 EDE", 2, 0, 16}, {"DES3 EEE", 2, 1, 24}, {"Blowfish", 3, 0, 56}};

bool RunDriver(Host& host, const Driver& d, const std::string& in, const std::string& out,
               const std::string& key, const std::string& iv, int mode, int direction,
               RunRecord* r) {
    // bf takes neither a type nor an order, so d.order has no effect for Blowfish.
    if (d.type == 3)
        return bf(host, in, out, key, iv, mode, direction, r);
    return des(host, in, out, key, iv, d.type, mode, d.order, direction, r);
}

TEST(FileDriver, RoundTripsEveryCipherModeAndLength) {
    TempDir dir;
    RecordingHost host;
    // The lengths sit on both sides of the 8-byte block and of the 16384-byte load. 16384 * 3 + 1
    // leaves a single byte for the fourth load; 100003 ends with a partial load whose last block
    // holds 3 bytes.
    const std::size_t lengths[] = {0, 1, 7, 8, 9, 16383, 16384, 16385, 16384 * 3 + 1, 100003};
    for (const Driver& d : kDrivers) {
        for (int mode : {kModeEcb, kModeCbc}) {
            for (std::size_t length : lengths) {
                SCOPED_TRACE(std::string(d.name) + " mode " + std::to_string(mode) + " length " +
                             std::to_string(length));
                const std::string plain = RandomText(length, static_cast<unsigned>(length));
                const std::string key = RandomHex(d.keyBytes, 3), iv = RandomHex(8, 4);
                WriteFile(dir / "plain", plain);
                RunRecord enc, dec;
                ASSERT_TRUE(RunDriver(host, d, dir / "plain", dir / "cipher", key, iv, mode,
                                      kEncrypt, &enc));
                std::string cipher = ReadFile(dir / "cipher");
                // Length rounded up to whole blocks plus the count byte: 9 bytes give 17, and an
                // empty file gives just 1.
                ASSERT_EQ(cipher.size(), 8 * ((length + 7) / 8) + 1);
                // The count is 1 for length 9 and 8 for length 16, because a full last block is
                // written as 8. 0 is kept for the empty file.
                EXPECT_EQ(static_cast<std::uint8_t>(cipher.back()),
                          length == 0 ? 0 : (length % 8 ? length % 8 : 8));
                EXPECT_EQ(enc.count, length);
                EXPECT_EQ(enc.crc, Crc(plain));
                ASSERT_TRUE(RunDriver(host, d, dir / "cipher", dir / "back", key, iv, mode,
                                      kDecrypt, &dec));
                EXPECT_EQ(ReadFile(dir / "back"), plain);
                EXPECT_EQ(dec.count, length);
                // Both directions take the CRC over the plaintext, so equal values show that the
                // right text came back.
                EXPECT_EQ(dec.crc, enc.crc);
            }
        }
    }
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(GetLastErrorNumber(), 0);
}

TEST(FileDriver, BlocksMatchOpensslAndTheFillerIsThePreviousLoad) {
    TempDir dir;
    RecordingHost host;
    const std::string key = RandomHex(16, 5), iv = RandomHex(8, 6);
    // Within the first load the filler is zeros: OpenSSL over the zero-padded text agrees.
    std::string plain = RandomText(1001, 7);
    WriteFile(dir / "plain", plain);
    ASSERT_TRUE(des(host, dir / "plain", dir / "c", key, iv, 2, kModeCbc, 0, kEncrypt));
    Bytes padded(plain.begin(), plain.end());
    // 1001 bytes fill 125 blocks and one byte, so 7 zeros bring the text to 126 blocks.
    padded.resize(1008, 0);
    Bytes k(16), v(8);
    HexToBytes(key, k);
    HexToBytes(iv, v);
    Bytes expected = testing::OpensslCipher("DES-EDE-CBC", k, v, true, padded);
    std::string cipher = ReadFile(dir / "c");
    // The count byte is not part of the cipher blocks and is left out of the comparison.
    EXPECT_EQ(Bytes(cipher.begin(), cipher.end() - 1), expected);

    // Past the first load the filler is what the previous load left: its ciphertext.
    plain = RandomText(16385, 8);
    WriteFile(dir / "plain", plain);
    // ECB lets the last block be decrypted on its own, with no chain value needed.
    ASSERT_TRUE(des(host, dir / "plain", dir / "c", key, iv, 2, kModeEcb, 0, kEncrypt));
    cipher = ReadFile(dir / "c");
    Bytes lastBlock(cipher.begin() + 16384, cipher.begin() + 16392);
    Bytes decrypted = testing::OpensslCipher("DES-EDE-ECB", k, {}, false, lastBlock);
    // The second load brought one byte, which replaced only byte 0 of the buffer. Bytes 1 to 7
    // still hold the ciphertext of the first load's first block and were encrypted as filler.
    EXPECT_EQ(decrypted[0], static_cast<std::uint8_t>(plain[16384]));
    EXPECT_EQ(Bytes(decrypted.begin() + 1, decrypted.end()),
              Bytes(cipher.begin() + 1, cipher.begin() + 8));
}

TEST(FileDriver, LegacyTypesDecryptWhatTheirCompositionsProduced) {
    TempDir dir;
    RecordingHost host;
    const std::string plain = RandomText(100, 9);
    Bytes p(plain.begin(), plain.end());
    // The 100 bytes are zero-filled to 13 whole blocks for OpenSSL.
    p.resize(104, 0);
    const std::string keyHex = RandomHex(24, 10);
    Bytes key(24);
    HexToBytes(keyHex, key);
    Bytes k1(key.begin(), key.begin() + 8), k2(key.begin() + 8, key.begin() + 16),
        k3(key.begin() + 16, key.end());
    // Encrypts with single DES. Nested calls apply the innermost key first, which builds the older
    // compositions.
    auto ecb = [](const Bytes& k, const Bytes& in) {
        return testing::OpensslCipher("DES-ECB", k, {}, true, in);
    };
    struct Case {
        int type;
        Bytes cipher;
    } const cases[] = {
        {4, ecb(k1, p)},                   // E_K1(x)
        {5, ecb(k2, ecb(k1, p))},          // E_K2(E_K1(x))
        {6, ecb(k3, ecb(k2, ecb(k1, p)))}, // the EEE composition
    };
    for (const Case& c : cases) {
        std::string stream(c.cipher.begin(), c.cipher.end());
        // The count byte is 4, so the driver must drop the last 4 of the 104 decrypted bytes.
        stream += static_cast<char>(100 % 8);
        WriteFile(dir / "legacy", stream);
        // The blocks were made without chaining, yet kModeCbc is passed: these types must decrypt
        // each block alone whatever the mode. All get the same 24-byte key, of which type 4 uses
        // the first 8 bytes and type 5 the first 16.
        ASSERT_TRUE(
            des(host, dir / "legacy", dir / "out", keyHex, "", c.type, kModeCbc, 0, kDecrypt))
            << c.type;
        EXPECT_EQ(ReadFile(dir / "out"), plain) << c.type;
    }
    // Type 5 can only be decrypted; asking to encrypt is refused with its own error number.
    EXPECT_FALSE(des(host, dir / "legacy", dir / "out", keyHex, "", 5, kModeEcb, 0, kEncrypt));
    EXPECT_EQ(GetLastErrorNumber(), 6464);
}

TEST(FileDriver, WrongKeyDecryptsWithADifferentCrcAndNoFailure) {
    TempDir dir;
    RecordingHost host;
    const std::string plain = RandomText(5000, 11);
    WriteFile(dir / "plain", plain);
    RunRecord enc, dec;
    ASSERT_TRUE(bf(host, dir / "plain", dir / "c", RandomHex(56, 1), "", kModeCbc, kEncrypt, &enc));
    // Nothing in the stream depends on the key being right, and the count byte is plain, so the
    // run succeeds. Only the CRC kept from encryption tells that the text is wrong.
    ASSERT_TRUE(bf(host, dir / "c", dir / "out", RandomHex(56, 2), "", kModeCbc, kDecrypt, &dec));
    EXPECT_NE(dec.crc, enc.crc);
    EXPECT_TRUE(host.errors.empty());
}

TEST(FileDriver, MalformedStreamsAreRejected) {
    TempDir dir;
    const std::string key = RandomHex(8, 1);
    // A valid stream is 8n + 1 bytes long with a count from 1 to 8, or a lone 0 when n is 0. Each
    // case breaks the length rule or the count rule.
    struct Case {
        const char* name;
        std::string stream;
    } const cases[] = {
        {"empty file", ""},
        {"length 8", std::string(8, 'x')},
        {"length 10", std::string(10, 'x')},
        {"count 0 with data", std::string(8, 'x') + '\0'},
        {"count 9", std::string(8, 'x') + '\x09'},
        {"count 255", std::string(16, 'x') + '\xff'},
        {"lone count 3", std::string(1, '\x03')},
    };
    for (const Case& c : cases) {
        // A new host for each case makes the check for exactly one message meaningful.
        RecordingHost host;
        WriteFile(dir / "bad", c.stream);
        EXPECT_FALSE(des(host, dir / "bad", dir / "out", key, "", 1, kModeEcb, 0, kDecrypt))
            << c.name;
        EXPECT_EQ(GetLastErrorNumber(), 6463) << c.name;
        ASSERT_EQ(host.errors.size(), 1U) << c.name;
        EXPECT_EQ(host.errors[0].caption, "des()");
    }
}

TEST(FileDriver, OpenFailuresAndAbortWithinOneLoad) {
    TempDir dir;
    RecordingHost host;
    const std::string key = RandomHex(56, 1);
    EXPECT_FALSE(bf(host, dir / "missing", dir / "out", key, "", kModeEcb, kEncrypt));
    EXPECT_EQ(GetLastErrorNumber(), 2014);
    EXPECT_EQ(host.errors.back().caption, "bf()");
    WriteFile(dir / "plain", RandomText(1 << 20, 12));
    EXPECT_FALSE(bf(host, dir / "plain", dir / "no/such/dir", key, "", kModeEcb, kEncrypt));
    EXPECT_EQ(GetLastErrorNumber(), 2000);

    // Remembered because an abort must set the error number without adding a message.
    std::size_t errors = host.errors.size();
    RequestAbort();
    EXPECT_FALSE(bf(host, dir / "plain", dir / "out", key, "", kModeCbc, kEncrypt));
    // The request stays set until cleared and would stop later runs too. The check before it is an
    // EXPECT, so this line is reached even if that check fails.
    ClearAbortRequest();
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    EXPECT_EQ(host.errors.size(), errors);
    EXPECT_EQ(ReadFile(dir / "out").size(), 0U); // stopped before the first load was written
}

} // namespace
} // namespace vaultine

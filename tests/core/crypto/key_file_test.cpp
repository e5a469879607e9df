#include "core/config/key_file.h"

#include "core/host/abort_flag.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "support/openssl_reference.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vaultine {
namespace {

using testing::Bytes;
using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

Bytes DesEcb(const Bytes& key, const Bytes& block) {
    return testing::OpensslCipher("DES-ECB", key, {}, true, block);
}

Bytes Xor(Bytes a, const Bytes& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] ^= b[i];
    return a;
}

TEST(KeyFile, EightByteDataGivesTheChainOfThePublishedExample) {
    TempDir dir;
    RecordingHost host;
    const Bytes x = {1, 2, 3, 4, 5, 6, 7, 8};
    WriteFile(dir / "data", std::string(x.begin(), x.end()));
    ASSERT_TRUE(CreateKeyFile(host, dir / "k.key", dir / "data", "keykeyke", "ivivivi", 3));
    const Bytes key = {'k', 'e', 'y', 'k', 'e', 'y', 'k', 'e'};
    const Bytes iv = {'i', 'v', 'i', 'v', 'i', 'v', 'i', 0};
    Bytes c1 = DesEcb(key, Xor(x, iv));
    Bytes zero = DesEcb(key, Bytes(8, 0));
    Bytes expected = c1;
    expected.insert(expected.end(), zero.begin(), zero.end());
    expected.insert(expected.end(), zero.begin(), zero.end());
    std::string file = ReadFile(dir / "k.key");
    EXPECT_EQ(Bytes(file.begin(), file.end()), expected);
}

TEST(KeyFile, DataBlocksRepeatAfterTheFirst32KiB) {
    TempDir dir;
    RecordingHost host;
    std::string data(100000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    WriteFile(dir / "data", data);
    const std::uint64_t count = 32768 / 8 + 2;
    ASSERT_TRUE(CreateKeyFile(host, dir / "k.key", dir / "data", "k", "i", count));
    std::string keys = ReadFile(dir / "k.key");
    ASSERT_EQ(keys.size(), count * 8);
    // Key b+1 chains from key b over block 1, which key 1 replaced: c = E(c1 XOR c_b).
    const Bytes key = {'k', 0, 0, 0, 0, 0, 0, 0};
    Bytes c1(keys.begin(), keys.begin() + 8);
    Bytes cb(keys.begin() + 32768 - 8, keys.begin() + 32768);
    Bytes next(keys.begin() + 32768, keys.begin() + 32776);
    EXPECT_EQ(next, DesEcb(key, Xor(c1, cb)));

    // 100 bytes of data use their first 96.
    WriteFile(dir / "small", data.substr(0, 100));
    ASSERT_TRUE(CreateKeyFile(host, dir / "s.key", dir / "small", "k", "i", 13));
    std::string small = ReadFile(dir / "s.key");
    Bytes c12(small.begin() + 88, small.begin() + 96), c13(small.begin() + 96, small.end());
    Bytes c1s(small.begin(), small.begin() + 8);
    EXPECT_EQ(c13, DesEcb(key, Xor(c1s, c12)));
}

TEST(KeyFile, KeysByNumberAndLength) {
    TempDir dir;
    RecordingHost host;
    WriteFile(dir / "data", std::string(64, 'd'));
    ASSERT_TRUE(CreateKeyFile(host, dir / "k.key", dir / "data", "a", "b", 100));
    EXPECT_EQ(KeyFileKeyCount(dir / "k.key", 8), 100U);
    EXPECT_EQ(KeyFileKeyCount(dir / "k.key", 16), 50U);
    EXPECT_EQ(KeyFileKeyCount(dir / "k.key", 24), 33U);
    EXPECT_EQ(KeyFileKeyCount(dir / "k.key", 56), 14U);
    std::string file = ReadFile(dir / "k.key");
    auto second16 = GetKeyFilePassword(host, dir / "k.key", 2, 16);
    ASSERT_TRUE(second16);
    EXPECT_EQ(*second16,
              BytesToHex(std::span(reinterpret_cast<const std::uint8_t*>(file.data()) + 16, 16)));
    EXPECT_FALSE(GetKeyFilePassword(host, dir / "k.key", 15, 56));
    EXPECT_FALSE(GetKeyFilePassword(host, dir / "k.key", 0, 8));
    EXPECT_TRUE(host.errors.empty());
    auto digest = KeyFileDigestText(dir / "k.key");
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest, BytesToHex(testing::OpensslRipemd160(Bytes(file.begin(), file.end()))));
    EXPECT_FALSE(KeyFileDigestText(dir / "missing"));
}

TEST(KeyFile, FailuresAndAbort) {
    TempDir dir;
    RecordingHost host;
    WriteFile(dir / "tiny", "1234567");
    EXPECT_FALSE(CreateKeyFile(host, dir / "k.key", dir / "tiny", "", "", 10));
    EXPECT_EQ(GetLastErrorNumber(), 2558);
    EXPECT_EQ(host.errors.back().caption, "CreateKeyFile()");
    EXPECT_FALSE(CreateKeyFile(host, dir / "k.key", dir / "missing", "", "", 10));
    EXPECT_EQ(GetLastErrorNumber(), 2014);
    EXPECT_FALSE(CreateKeyFile(host, dir / "no/dir/k.key", dir / "tiny", "", "", 10));
    EXPECT_EQ(GetLastErrorNumber(), 2000);
    // A failed creation leaves an old key file whole, and nothing beside it.
    WriteFile(dir / "old.key", "the old keys");
    EXPECT_FALSE(CreateKeyFile(host, dir / "old.key", dir / "missing", "", "", 10));
    EXPECT_EQ(ReadFile(dir / "old.key"), "the old keys");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2); // "tiny" and "old.key"

    WriteFile(dir / "data", std::string(64, 'd'));
    std::size_t errors = host.errors.size();
    std::uint64_t seen = 0;
    EXPECT_FALSE(CreateKeyFile(host, dir / "big.key", dir / "data", "k", "i", 100000000,
                               [&](std::uint64_t n) {
                                   seen = n;
                                   if (n == 5000)
                                       RequestAbort();
                               }));
    ClearAbortRequest();
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    EXPECT_EQ(seen, 5000U);
    EXPECT_EQ(ReadFile(dir / "big.key").size(), 40000U);
    EXPECT_EQ(host.errors.size(), errors);
}

} // namespace
} // namespace vaultine

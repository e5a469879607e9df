/*
 * Tests the making of key files and the reading of keys from them. CreateKeyFile runs a DES CBC
 * chain over up to 32 KiB of data and writes each 8-byte result as a key, also putting it back in
 * place of the data block it came from, so later passes over the data see changed blocks. The
 * expected chains are rebuilt here from single OpenSSL block encryptions. Other tests cover lookup
 * by number and length, the treatment of existing targets, aborts, the source of the initial
 * vector, and paths that are not regular files.
 */
#include "core/config/key_file.h"

#include "core/config/key_set.h"
#include "core/host/abort_flag.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "support/openssl_reference.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// a is taken by value and serves as the result buffer; b must be at least as long as a.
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
    ASSERT_TRUE(CreateKeyFile(host, dir / "k.key", dir / "data", "keykeyke", "ivivivi", 3,
                              KeyFileTarget::New));
    // The key text fills its 8 bytes exactly, while the 7 characters of the IV text are filled up
    // with a zero byte.
    const Bytes key = {'k', 'e', 'y', 'k', 'e', 'y', 'k', 'e'};
    const Bytes iv = {'i', 'v', 'i', 'v', 'i', 'v', 'i', 0};
    // Key 1 is E(x XOR iv) and replaces the only data block. Key 2 then XORs that block with an
    // equal chain value, which gives E(0). Key 3 meets the same situation with E(0) on both sides
    // and gives E(0) again.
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
    // 4096 blocks make up the 32 KiB, so key 4097 is the first to return to block 1, although the
    // data file is longer than that.
    const std::uint64_t count = 32768 / 8 + 2;
    ASSERT_TRUE(
        CreateKeyFile(host, dir / "k.key", dir / "data", "k", "i", count, KeyFileTarget::New));
    std::string keys = ReadFile(dir / "k.key");
    ASSERT_EQ(keys.size(), count * 8);
    // Key b+1 chains from key b over block 1, which key 1 replaced: c = E(c1 XOR c_b).
    const Bytes key = {'k', 0, 0, 0, 0, 0, 0, 0};
    Bytes c1(keys.begin(), keys.begin() + 8);
    // Key 4096, the last one of the first pass.
    Bytes cb(keys.begin() + 32768 - 8, keys.begin() + 32768);
    Bytes next(keys.begin() + 32768, keys.begin() + 32776);
    EXPECT_EQ(next, DesEcb(key, Xor(c1, cb)));

    // 100 bytes of data use their first 96.
    WriteFile(dir / "small", data.substr(0, 100));
    // 12 whole blocks fit in 100 bytes, so key 13 is the first to return to block 1. Key 12 lies
    // at byte 88 of the file.
    ASSERT_TRUE(
        CreateKeyFile(host, dir / "s.key", dir / "small", "k", "i", 13, KeyFileTarget::New));
    std::string small = ReadFile(dir / "s.key");
    Bytes c12(small.begin() + 88, small.begin() + 96), c13(small.begin() + 96, small.end());
    Bytes c1s(small.begin(), small.begin() + 8);
    EXPECT_EQ(c13, DesEcb(key, Xor(c1s, c12)));
}

TEST(KeyFile, KeysByNumberAndLength) {
    TempDir dir;
    RecordingHost host;
    WriteFile(dir / "data", std::string(64, 'd'));
    ASSERT_TRUE(
        CreateKeyFile(host, dir / "k.key", dir / "data", "a", "b", 100, KeyFileTarget::New));
    // The file has 800 bytes, and the count is how many whole keys of the given length fit: 800 /
    // 24 gives 33 with 8 bytes over, 800 / 56 gives 14 with 16 over.
    EXPECT_EQ(KeyFileKeyCount(dir / "k.key", 8), 100U);
    EXPECT_EQ(KeyFileKeyCount(dir / "k.key", 16), 50U);
    EXPECT_EQ(KeyFileKeyCount(dir / "k.key", 24), 33U);
    EXPECT_EQ(KeyFileKeyCount(dir / "k.key", 56), 14U);
    std::string file = ReadFile(dir / "k.key");
    // Keys are numbered from 1, so key n of length L starts at byte (n - 1) * L; here that is byte
    // 16.
    auto second16 = GetKeyFilePassword(host, dir / "k.key", 2, 16);
    ASSERT_TRUE(second16);
    EXPECT_EQ(second16->view(),
              BytesToHex(std::span(reinterpret_cast<const std::uint8_t*>(file.data()) + 16, 16)));
    // Number 15 is past the 14 keys of this length and 0 is below the first. Both give an empty
    // result without a message to the host.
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
    // Seven bytes do not fill one block. The key text is empty too, yet the error is the one for
    // the data, so the data size is judged before the key text.
    EXPECT_FALSE(CreateKeyFile(host, dir / "k.key", dir / "tiny", "", "", 10, KeyFileTarget::New));
    EXPECT_EQ(GetLastErrorNumber(), 2558);
    EXPECT_EQ(host.errors.back().caption, "CreateKeyFile()");
    EXPECT_FALSE(
        CreateKeyFile(host, dir / "k.key", dir / "missing", "", "", 10, KeyFileTarget::New));
    EXPECT_EQ(GetLastErrorNumber(), 2014);
    // tiny would fail for its size, so error 2000 shows that the target's folder matters before
    // the data size does.
    EXPECT_FALSE(
        CreateKeyFile(host, dir / "no/dir/k.key", dir / "tiny", "", "", 10, KeyFileTarget::New));
    EXPECT_EQ(GetLastErrorNumber(), 2000);
    // A failed creation leaves an old key file whole, and nothing beside it.
    WriteFile(dir / "old.key", "the old keys");
    EXPECT_FALSE(
        CreateKeyFile(host, dir / "old.key", dir / "missing", "", "", 10, KeyFileTarget::Replace));
    EXPECT_EQ(ReadFile(dir / "old.key"), "the old keys");
    // The count also shows that the failed calls above left no k.key behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2); // "tiny" and "old.key"

    WriteFile(dir / "data", std::string(64, 'd'));
    std::size_t errors = host.errors.size();
    std::uint64_t seen = 0;
    // The count asks for 800 MB, so the test depends on the abort taking effect at once. The
    // callback gets the number of keys made so far.
    EXPECT_FALSE(CreateKeyFile(host, dir / "big.key", dir / "data", "k", "i", 100000000,
                               KeyFileTarget::New, [&](std::uint64_t n) {
                                   seen = n;
                                   if (n == 5000)
                                       RequestAbort();
                               }));
    ClearAbortRequest();
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    // The callback was not called again after the request, so no further key was reported.
    EXPECT_EQ(seen, 5000U);
    // A new file keeps the 5000 keys of 8 bytes written before the abort. An abort while replacing
    // an existing file behaves differently and leaves the old content.
    EXPECT_EQ(ReadFile(dir / "big.key").size(), 40000U);
    EXPECT_EQ(host.errors.size(), errors);
}

// Counts the direct entries of folder, whatever their kind, so a leftover temporary file would
// show.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(KeyFile, AnExistingTargetIsReplacedOnlyWhenAskedAndNeverWhenReadOnly) {
    struct Case {
        const char* name;
        // What stands at the target path before the call.
        enum { Missing, Writable, ReadOnly, Folder, Fifo } existing;
        KeyFileTarget target;
        int error; // 0: created
    } const cases[] = {
        {"new name", Case::Missing, KeyFileTarget::New, 0},
        {"new name, replace allowed", Case::Missing, KeyFileTarget::Replace, 0},
        {"existing, not asked", Case::Writable, KeyFileTarget::New, 6375},
        {"existing, asked", Case::Writable, KeyFileTarget::Replace, 0},
        {"read-only, not asked", Case::ReadOnly, KeyFileTarget::New, 6376},
        {"read-only, asked", Case::ReadOnly, KeyFileTarget::Replace, 6376},
        {"a folder", Case::Folder, KeyFileTarget::Replace, 6379},
        {"a pipe", Case::Fifo, KeyFileTarget::Replace, 6379},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so neither the target nor the entry count carries over
        // from the case before.
        TempDir dir;
        RecordingHost host;
        WriteFile(dir / "data", std::string(64, 'd'));
        const std::string target = dir / "k.key";
        if (c.existing == Case::Writable || c.existing == Case::ReadOnly)
            WriteFile(target, "old keys");
        // The mode is changed after the old content is written, since a read-only file could not
        // normally be opened for writing.
        if (c.existing == Case::ReadOnly)
            ::chmod(target.c_str(), 0444);
        if (c.existing == Case::Folder)
            std::filesystem::create_directory(target);
        // Opening a pipe for writing normally waits for a reader, and none exists here. The call
        // has to recognise the pipe and return instead of hanging.
        if (c.existing == Case::Fifo) {
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        }
        const bool ok = CreateKeyFile(host, target, dir / "data", "k", "i", 10, c.target);
        EXPECT_EQ(ok, c.error == 0) << c.name;
        // A successful case that follows a failed one must read 0, so the earlier number may not
        // linger.
        EXPECT_EQ(GetLastErrorNumber(), c.error) << c.name;
        EXPECT_EQ(host.errors.size(), c.error ? 1U : 0U) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(ReadFile(target).size(), 80U) << c.name;
        } else if (c.existing == Case::Writable || c.existing == Case::ReadOnly) {
            // A refusal must come before the target is touched.
            EXPECT_EQ(ReadFile(target), "old keys") << c.name;
        }
        EXPECT_EQ(EntriesIn(dir.path()), 2U) << c.name; // data and the target, nothing else
    }
}

TEST(KeyFile, AnAbortOverAnExistingKeyFileLeavesItWhole) {
    TempDir dir;
    RecordingHost host;
    WriteFile(dir / "data", std::string(64, 'd'));
    WriteFile(dir / "k.key", "the old keys");
    // The target is only to be exchanged once all keys are made, so an abort after 3000 of them
    // leaves the old file unchanged. The entry count of 2 below shows that the partial result is
    // gone as well.
    EXPECT_FALSE(CreateKeyFile(host, dir / "k.key", dir / "data", "k", "i", 100000000,
                               KeyFileTarget::Replace, [](std::uint64_t n) {
                                   if (n == 3000)
                                       RequestAbort();
                               }));
    ClearAbortRequest();
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(ReadFile(dir / "k.key"), "the old keys");
    EXPECT_EQ(EntriesIn(dir.path()), 2U);
}

TEST(KeyFile, NoKeyMeansNoKeyFileAndTheInitialVectorNeverComesFromTheClock) {
    TempDir dir;
    RecordingHost host;
    const Bytes x = {1, 2, 3, 4, 5, 6, 7, 8};
    WriteFile(dir / "data", std::string(x.begin(), x.end()));
    // An empty key text is refused before a target appears.
    EXPECT_FALSE(CreateKeyFile(host, dir / "k.key", dir / "data", "", "iv", 3, KeyFileTarget::New));
    EXPECT_EQ(GetLastErrorNumber(), 6377);
    EXPECT_FALSE(std::filesystem::exists(dir / "k.key"));

    // Without an IV text the chain starts from the system's generator.
    static const Bytes kIv = {9, 8, 7, 6, 5, 4, 3, 2};
    // SetRandomSource returns the source it replaces, which is kept to be restored at the end. The
    // substitute hands out known bytes, so the resulting key can be computed here.
    RandomSource system = SetRandomSource([](void* buffer, std::size_t size, unsigned) {
        // Copies at most the 8 bytes kIv has and returns the number copied, so a larger request
        // would see a short count.
        std::memcpy(buffer, kIv.data(), std::min(size, kIv.size()));
        return static_cast<ssize_t>(std::min(size, kIv.size()));
    });
    ASSERT_TRUE(CreateKeyFile(host, dir / "k.key", dir / "data", "key", "", 1, KeyFileTarget::New));
    const Bytes key = {'k', 'e', 'y', 0, 0, 0, 0, 0};
    std::string file = ReadFile(dir / "k.key");
    // With a count of 1 the file is just E(x XOR iv), which proves that the IV came from the
    // random source.
    EXPECT_EQ(Bytes(file.begin(), file.end()), DesEcb(key, Xor(x, kIv)));
    // No generator: no key file, rather than a guessable one.
    SetRandomSource([](void*, std::size_t, unsigned) -> ssize_t {
        // Fails the way a system call does, with -1 and errno set.
        errno = ENOSYS;
        return -1;
    });
    EXPECT_FALSE(
        CreateKeyFile(host, dir / "n.key", dir / "data", "key", "", 1, KeyFileTarget::New));
    EXPECT_EQ(GetLastErrorNumber(), 6378);
    EXPECT_FALSE(std::filesystem::exists(dir / "n.key"));
    // The source outlives this test, so without this step later tests would run with the failing
    // one.
    SetRandomSource(system);
}

TEST(KeyFile, OnlyRegularFilesAreReadWithoutWaiting) {
    TempDir dir;
    RecordingHost host;
    // No writer is attached, so an ordinary blocking open for reading would never return.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* path;
        int error;
    } const cases[] = {{"fifo", 6379}, {"folder", 6379}};
    for (const Case& c : cases) {
        EXPECT_FALSE(GetKeyFilePassword(host, dir / c.path, 1, 8)) << c.path;
        EXPECT_EQ(GetLastErrorNumber(), c.error) << c.path;
    }
    // As the data of a key file: a folder is the system's "is a directory", a pipe is refused.
    EXPECT_FALSE(
        CreateKeyFile(host, dir / "a.key", dir / "folder", "k", "i", 1, KeyFileTarget::New));
    EXPECT_EQ(GetLastErrorNumber(), 2014);
    // errno 21 is EISDIR: the system's own reason has to reach the message text.
    EXPECT_NE(host.errors.back().text.find("errno 21"), std::string::npos);
    EXPECT_FALSE(CreateKeyFile(host, dir / "a.key", dir / "fifo", "k", "i", 1, KeyFileTarget::New));
    EXPECT_EQ(GetLastErrorNumber(), 6379);
    // Neither refused data path may leave a target file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.key"));
}

} // namespace
} // namespace vaultine

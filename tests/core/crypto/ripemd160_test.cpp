/*
 * Checks the RIPEMD-160 digest in memory against a file of known vectors, and the file variant
 * against the in-memory one. The file tests share a fixture that creates a scratch folder before
 * each test and deletes it afterwards. They also pin down the last-error number that a failed or
 * successful call leaves behind.
 */
#include "core/crypto/ripemd160.h"

#include "core/crypto/vector_file.h"
#include "core/io/last_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vaultine {
namespace {

using test::HexText;

TEST(Ripemd160, AuthorsVectors) {
    const auto lines = test::ReadVectorFile("ripemd160.txt");
    // A vector file that was only partly read would otherwise pass with fewer checks.
    ASSERT_EQ(lines.size(), 9u);
    for (const auto& line : lines) {
        SCOPED_TRACE("ripemd160.txt line " + std::to_string(line.lineNumber));
        std::string message;
        // The first field is a repeat count for the second, which keeps long messages short in the
        // file: 3 and "abc" hash "abcabcabc". The third field is the expected digest.
        for (int i = std::stoi(line.fields[0]); i > 0; --i) {
            message += line.fields[1];
        }
        const Ripemd160Digest digest = ripemd160(message.data(), message.size());
        EXPECT_EQ(HexText(digest.data(), digest.size()), line.fields[2]);
    }
}

// The process id in the folder name keeps test processes that run at the same time out of each
// other's files.
class Ripemd160File : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vaultine_ripemd160_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

// Lengths around the 1024-byte reading pieces and the 64-byte hash blocks.
TEST_F(Ripemd160File, DigestEqualsDigestOfWholeContent) {
    for (std::size_t length : {0u, 1u, 63u, 1023u, 1024u, 1025u, 2048u, 5000u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string content(length, '\0');
        for (std::size_t i = 0; i < length; ++i) {
            // Adding the length makes the bytes differ between rounds, although all rounds use the
            // same path.
            content[i] = static_cast<char>(i * 7 + length);
        }
        const auto path = dir_ / "data.bin";
        // The stream is a temporary, closed at the end of this statement, so the content is
        // written out before the file is hashed.
        std::ofstream(path, std::ios::binary).write(content.data(), content.size());

        const auto digest = ripemd160_file(path);
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(*digest, ripemd160(content.data(), content.size()));
    }
}

TEST_F(Ripemd160File, MissingFileGivesNoDigest) {
    EXPECT_FALSE(ripemd160_file(dir_ / "missing.bin").has_value());
}

// Whatever keeps the file from being opened leaves 2014 as the last-error number without a
// message (there is no host to show one); a digest leaves 0.
TEST_F(Ripemd160File, UnopenableFileLeavesLastError2014) {
    std::ofstream(dir_ / "plain.bin") << "abc";
    const std::filesystem::path unopenable[] = {
        dir_ / "missing.bin",
        dir_ / "no" / "such" / "folder" / "file.bin",
        dir_ / "plain.bin" / "below.bin", // a file where a folder should be
        dir_,                             // a folder is no file
        "",
    };
    for (const auto& path : unopenable) {
        SCOPED_TRACE(path.string());
        // Clears the number first, so that a 2014 seen below must come from this call and not from
        // the previous path.
        SetLastErrorNumber(0);
        EXPECT_FALSE(ripemd160_file(path).has_value());
        EXPECT_EQ(GetLastErrorNumber(), 2014);

        // The number still stands at 2014 here, so the 0 expected below shows that a successful
        // digest resets it itself.
        const auto digest = ripemd160_file(dir_ / "plain.bin");
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(HexText(digest->data(), digest->size()),
                  "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC");
        EXPECT_EQ(GetLastErrorNumber(), 0);
    }
}

} // namespace
} // namespace vaultine

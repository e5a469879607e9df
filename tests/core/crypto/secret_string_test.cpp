/*
 * Checks a growable character buffer by its visible text: growth against a std::string built in
 * step, then copies, moves and comparison, and finally its use as the target of a hexadecimal
 * writer. The tests need no fixture and share no state, so they can run in any order.
 */
#include "core/crypto/secret_string.h"
#include "core/io/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vaultine {
namespace {

// The text keeps what it was given through growing past its first buffer, cutting and filling.
TEST(SecretString, KeepsItsTextAsItGrowsAndShrinks) {
    SecretString s("ab");
    EXPECT_EQ(s.view(), "ab");
    std::string expected = "ab";
    for (int i = 0; i < 5000; ++i) { // well past one page
        s.push_back(static_cast<char>('a' + i % 26));
        expected += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(s.view(), expected);
    s.append("XYZ");
    expected += "XYZ";
    EXPECT_EQ(s.view(), expected);
    // The first pushed character is 'a' (i = 0), so the text begins "aba" and cutting to 3 leaves
    // just that. Growing to 6 then puts the fill character in the new places only.
    s.resize(3, '0');
    EXPECT_EQ(s.view(), "aba");
    s.resize(6, '0');
    EXPECT_EQ(s.view(), "aba000");
    s.pop_back();
    EXPECT_EQ(s.view(), "aba00");
    EXPECT_EQ(s.back(), '0');
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.view(), "");
    s.append("again");
    EXPECT_EQ(s.view(), "again");
}

TEST(SecretString, CopiesAreIndependentAndMovesEmptyTheSource) {
    SecretString a("key text");
    SecretString b = a;
    b[0] = 'K';
    EXPECT_EQ(a.view(), "key text");
    EXPECT_EQ(b.view(), "Key text");
    EXPECT_FALSE(a == b);
    b[0] = 'k';
    EXPECT_TRUE(a == b);
    SecretString c = std::move(a);
    EXPECT_EQ(c.view(), "key text");
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_TRUE(SecretString().empty());
    EXPECT_TRUE(SecretString("") == SecretString());
}

TEST(SecretString, HexDigitsGoStraightIntoIt) {
    const std::uint8_t bytes[] = {0x00, 0x1F, 0xA5, 0xFF};
    SecretString hex;
    // The writer fills a span of existing characters and cannot grow the string, so room for two
    // digits per byte (4 * 2 = 8) is made first.
    hex.resize(8, '?');
    BytesToHex(bytes, std::span<char>(hex.data(), hex.size()));
    EXPECT_EQ(hex.view(), "001FA5FF");
    EXPECT_EQ(hex.view(), BytesToHex(bytes));
    SecretString shorter;
    shorter.resize(3, '?'); // takes only the whole bytes that fit
    BytesToHex(bytes, std::span<char>(shorter.data(), shorter.size()));
    EXPECT_EQ(shorter.view(), "00?");
}

} // namespace
} // namespace vaultine

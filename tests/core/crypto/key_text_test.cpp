/*
 * Runs a table of texts through the lenient hex conversion, which fills a buffer of given size and
 * replaces what it cannot read by zero nibbles.
 */
#include "core/crypto/key_text.h"

#include "core/crypto/vector_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace vaultine {
namespace {

TEST(KeyText, ConvertsDigitsAndTreatsOtherOrMissingCharactersAsZero) {
    struct Case {
        const char* text;
        std::size_t count;
        const char* bytes;
    };
    const Case cases[] = {
        {"0123456789ABCDEF", 8, "0123456789ABCDEF"},
        {"fedcba9876543210", 8, "FEDCBA9876543210"},
        {"aBcD", 2, "ABCD"},
        {"G1x2", 2, "0102"}, // not a digit: nibble 0
        {"1G-F", 2, "100F"},
        {"ABC", 4, "ABC00000"}, // missing characters count as '0'
        {"", 8, "0000000000000000"},
        {"0123456789", 2, "0123"}, // only 2 * count characters are read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The buffer starts as 0xEE so that a byte left unwritten shows up, for example in the
        // last two bytes of "ABC" with count 4.
        std::vector<std::uint8_t> bytes(c.count, 0xEE);
        KeyTextToBytes(c.text, bytes);
        EXPECT_EQ(test::HexText(bytes), c.bytes);
    }
}

} // namespace
} // namespace vaultine

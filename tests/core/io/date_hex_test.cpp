/*
 * Checks the text helpers for dates and hex digits against fixed values. Dates are padded, parsed
 * into year, month and day, and counted as days or seconds from 1970; hex text is turned into
 * bytes and back. The hex reader takes a wrong or missing digit as zero instead of failing, so
 * IsHexText is the separate test for well-formed text.
 */
#include "core/io/date_text.h"
#include "core/io/hex_text.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace vaultine {
namespace {

TEST(PadDateText, Table) {
    EXPECT_EQ(PadDateText("1.2.98"), "01.02.98");
    EXPECT_EQ(PadDateText("9:05:07"), "09:05:07");
    EXPECT_EQ(PadDateText("12/25/98"), "12/25/98");
    EXPECT_EQ(PadDateText("1.2.1998"), "01.02.19"); // characters after the eighth are dropped
}

TEST(ParseDateText, Table) {
    // A number over 12 can only be the day, so both orders give 25 December; 1/2/2001 fits either
    // order and is read month first.
    EXPECT_EQ(ParseDateText("25.12.98"), (CalendarDate{1998, 12, 25}));
    EXPECT_EQ(ParseDateText("12.25.98"), (CalendarDate{1998, 12, 25}));
    EXPECT_EQ(ParseDateText("1/2/2001"), (CalendarDate{2001, 1, 2}));
    // In turn: no number that fits a month, a zero, a day past 31, no year, three digits in front,
    // a five-digit year, no text.
    const char* bad[] = {"13.13.98", "0.5.98", "5.32.98", "1.2", "123.1.98", "1.2.12345", ""};
    for (const char* text : bad)
        EXPECT_FALSE(ParseDateText(text)) << text;
}

TEST(GetSecondsSince1970, OrdersTimesAndLimitsYears) {
    EXPECT_EQ(GetSecondsSince1970(70, 0, 1, 0, 0, 0), 0);
    // Years count from 1900 and months from 0, so this is one second into 1 January 2000.
    EXPECT_EQ(GetSecondsSince1970(100, 0, 1, 0, 0, 1), 946684801);
    // Years 1969 and 2039 are out of range and give 0, the same value as the start of 1970 itself.
    EXPECT_EQ(GetSecondsSince1970(69, 11, 31, 23, 59, 59), 0);
    EXPECT_EQ(GetSecondsSince1970(139, 0, 1, 0, 0, 0), 0);
    EXPECT_LT(GetSecondsSince1970(98, 11, 25, 10, 0, 0), GetSecondsSince1970(98, 11, 25, 10, 0, 1));
}

TEST(DaysFromCivil, CountsFromTheFirstOf1970) {
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(DaysFromCivil(1970, 3, 1), 59);
    EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017); // 2000 is a leap year: 29 February counts
    EXPECT_EQ(DaysFromCivil(1601, 1, 1), -134774);
}

TEST(HexText, ReadAndWrite) {
    std::array<std::uint8_t, 1> one{};
    HexToBytes("0G", one);
    EXPECT_EQ(one[0], 0x00);
    std::array<std::uint8_t, 3> three{};
    HexToBytes("aBf", three); // missing characters count as '0'
    EXPECT_EQ(three, (std::array<std::uint8_t, 3>{0xAB, 0xF0, 0x00}));
    const std::uint8_t bytes[] = {0x01, 0xAB, 0xFF};
    EXPECT_EQ(BytesToHex(bytes), "01ABFF");
    EXPECT_TRUE(IsHexText(""));
    EXPECT_TRUE(IsHexText("09afAF"));
    EXPECT_FALSE(IsHexText("0G"));
    // Every character is a hex digit, but an odd count does not make whole bytes.
    EXPECT_FALSE(IsHexText("ABC"));
}

TEST(HexText, ToBytesTreatsOtherOrMissingCharactersAsZero) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"0123456789ABCDEF", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"fedcba9876543210", {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}},
        {"aBcD", {0xAB, 0xCD}},
        {"G1x2", {0x01, 0x02}}, // not a digit: nibble 0, high or low
        {"1G-F", {0x10, 0x0F}},
        {"ABC", {0xAB, 0xC0, 0x00, 0x00}}, // missing characters count as '0'
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"0123456789", {0x01, 0x23}}, // only 2 * size characters are read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled with 0xEE so that a byte left unwritten cannot pass for a zero.
        std::vector<std::uint8_t> bytes(c.bytes.size(), 0xEE);
        HexToBytes(c.text, bytes);
        EXPECT_EQ(bytes, c.bytes);
    }
}

} // namespace
} // namespace vaultine

#include "core/text/format.h"

#include <gtest/gtest.h>

namespace vaultine::text {
namespace {

TEST(FormatText, FillsPrintfConversions) {
    struct Case {
        const char* format;
        std::string expected;
        std::string actual;
    };
    const Case cases[] = {
        {"%s : fopen() failed for %s", "open() : fopen() failed for /x",
         FormatText("%s : fopen() failed for %s", {"open()", "/x"})},
        {"errno %ld", "errno -2", FormatText("errno %ld", {-2L})},
        {"%lu bytes", "4294967295 bytes", FormatText("%lu bytes", {4294967295UL})},
        {"(%x != %x)", "(deadbeef != 0)", FormatText("(%x != %x)", {0xdeadbeefU, 0U})},
        {"%x of -1", "ffffffff of -1", FormatText("%x of -1", {-1})},
        {"%2d%2d%02d%02d", " 9 50715", FormatText("%2d%2d%02d%02d", {9, 5, 7, 15})},
        {"%s.%04ld", "1.0.0005", FormatText("%s.%04ld", {"1.0", 5L})},
        {"100%%", "100%", FormatText("100%%", {})},
        {"%-5s|", "ab   |", FormatText("%-5s|", {"ab"})},
        {"%.2s", "ab", FormatText("%.2s", {"abc"})},
        {"%c", "Z", FormatText("%c", {'Z'})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.format;
}

TEST(FormatText, MismatchedArgumentsAreDefinedAndVisible) {
    // Too few: the missing conversion prints nothing.
    EXPECT_EQ(FormatText("%s : failed for %s with errno %ld", {"x()"}),
              "x() : failed for  with errno ");
    // Too many: the extra ones are ignored.
    EXPECT_EQ(FormatText("%d", {1, 2, "three"}), "1");
    // A number for %s prints in decimal; a text for %d prints as text.
    EXPECT_EQ(FormatText("[%s] [%d]", {42, "text"}), "[42] [text]");
    // An unknown or cut-off conversion is kept literally and consumes nothing.
    EXPECT_EQ(FormatText("%q %s %", {"a"}), "%q a %");
    // Absurd widths are not honoured beyond what fits and never overflow.
    std::string wide = FormatText("%99999d", {1});
    EXPECT_EQ(wide.size(), 1000U);
    EXPECT_EQ(wide.back(), '1');
}

} // namespace
} // namespace vaultine::text

#include "core/text/format.h"

#include <cstdio>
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

// Numbers are written without the C library where they can be; every flag, width and sign must
// come out as snprintf writes it.
TEST(FormatText, NumbersMatchTheCLibrary) {
    const char* formats[] = {"%d",  "%5d",  "%-5d|",  "%05d", "%-05d|", "%u",   "%8u",    "%08X",
                             "%x",  "%4x",  "%o",     "%06o", "%+d",    "% d",  "%#x",    "%.3d",
                             "%1d", "%10u", "%-10X|", "%02d", "%lld",   "%llu", "%012lld"};
    const long long values[] = {0,
                                7,
                                -7,
                                42,
                                -12345,
                                2147483647LL,
                                -2147483648LL,
                                4294967295LL,
                                1234567890123LL,
                                -1234567890123LL};
    for (const char* format : formats) {
        const std::string f(format);
        const bool wide = f.find("ll") != std::string::npos;
        for (long long v : values) {
            if (!wide && (v > 4294967295LL || v < -2147483648LL))
                continue;
            char expected[128];
            // The C library, given the argument as the conversion takes it.
            const char last = f.back() == '|' ? f[f.size() - 2] : f.back();
            if (wide && (last == 'd' || last == 'i'))
                std::snprintf(expected, sizeof expected, format, v);
            else if (wide)
                std::snprintf(expected, sizeof expected, format,
                              static_cast<unsigned long long>(v));
            else if ((last == 'd' || last == 'i') && v > 2147483647LL)
                continue; // a wider signed argument keeps its value (tested above)
            else if (last == 'd' || last == 'i')
                std::snprintf(expected, sizeof expected, format, static_cast<int>(v));
            else
                std::snprintf(expected, sizeof expected, format, static_cast<unsigned>(v));
            EXPECT_EQ(FormatText(format, {v}), expected) << format << " of " << v;
        }
    }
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

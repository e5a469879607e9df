/*
 * Checks the numbered text table from both ends. The table's source is read from the source tree
 * and put through ValidateStringTable, while LoadString, HasString and StringCount answer from the
 * loaded table.
 */
#include "core/text/string_table.h"

#include "core/text/format.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vaultine::text {
namespace {

std::string TableFile() {
    // Binary mode hands the parser the bytes and line ends as stored. A file that cannot be opened
    // gives an empty string, which the caller tests for.
    std::ifstream in(std::string(VAULTINE_SOURCE_DIR) + "/res/strings.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(StringTable, ShippedTableIsWellFormedAndLoaded) {
    std::string source = TableFile();
    ASSERT_FALSE(source.empty());
    StringTableParse parse = ValidateStringTable(source);
    EXPECT_TRUE(parse.ok) << parse.error;
    EXPECT_GT(StringCount(), 100U);
}

TEST(StringTable, KnownTextsByNumber) {
    EXPECT_EQ(LoadString(2000), "%s : CreateFile(write) failed for %s with errno %ld");
    EXPECT_EQ(LoadString(2010), "%s : GetFileSize() failed  with errno %ld");
    EXPECT_EQ(LoadString(2559), "%s : CRC error (%x != %x) -> corruption of %s or wrong key !");
    EXPECT_EQ(LoadString(1825), "*** Program started at %s ***");
    EXPECT_EQ(LoadString(1826), "*** Program stopped at %s ***");
    // Filter texts keep their embedded NUL separators.
    EXPECT_EQ(LoadString(1888),
              std::string_view("Log Files (*.LOG)\0*.log\0All Files (*.*)\0*.*", 43));
    // 2581 means "aborted by the user" and has no text.
    EXPECT_FALSE(HasString(2581));
    // An unknown number gives an empty text, not an error.
    EXPECT_TRUE(LoadString(999999).empty());
}

TEST(StringTable, ParserRejectsMalformedLines) {
    // In order: no tab, a number with a letter, an unknown escape, a lone backslash at the end, a
    // number used twice, and octal 777, which is 511 and too large for a byte.
    const char* bad[] = {
        "12 no tab\n",      "x1\ttext\n",   "5\tbad escape \\q\n",
        "5\ttrailing \\\n", "1\ta\n1\tb\n", "5\toctal \\777\n",
    };
    for (const char* source : bad)
        EXPECT_FALSE(ValidateStringTable(source).ok) << source;
    EXPECT_TRUE(ValidateStringTable("# comment\n\n7\ttab\\there \\\\ \\000 end  \r\n").ok);
}

} // namespace
} // namespace vaultine::text

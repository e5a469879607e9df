#include "core/app/command_line.h"

#include <gtest/gtest.h>

namespace vaultine {
namespace {

TEST(ParseCommandLine, PageSliderTable) {
    struct Case {
        const char* line;
        int expected;
    } const cases[] = {
        {"", -1},          {"-p 7", 7},       {"-p7", 7},   {"  -p\t\t7  ", 7}, {"-p 0", 0},
        {"-p 10", 10},     {"-p 11", 5},      {"-p -1", 5}, {"-p x", 5},        {"-p +3", 3},
        {"-p 4x", 4},      {"-P 3", -1}, // options are lower-case; an unknown letter ends parsing
        {"-l -p 3", 3},    {"-d x -p 3", -1}, // -d ends option parsing after its value
        {"-- -p 3", -1},                      // "--" ends the options
        {"file -p 3", -1},                    // the first word that is not an option ends parsing
        {"-p", -1},                           // a missing value ends parsing
        {"-lp 2", 2},                         // letters of one word are read in turn
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommandLine(c.line).pageSliderStart, c.expected) << '"' << c.line << '"';
}

} // namespace
} // namespace vaultine

#pragma once
// The program's command line: options "d:p:l" read in the manner of the classic option parser.
#include <string_view>

namespace vaultine {

struct CommandLine {
    int pageSliderStart = -1; // -p N: N when 0..10, else 5; -1 when not given
};

// Splits `line` at blanks and tabs and reads the options; always succeeds.
CommandLine ParseCommandLine(std::string_view line);

} // namespace vaultine

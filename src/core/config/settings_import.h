#pragma once
// Checking a registry file before its values go into the store: it must be a registry export
// (its first line names the format), complete (it ends with a line break) and readable line by
// line, and every value of the program's sections must have its setting's type and size. Keys and
// values that are not settings of this program are left out and named; numbers the program
// cannot act on are replaced by their defaults. A text with a NUL inside, a login check value or
// protected key that cannot be one, and a file with no setting of this program are refused.
// Only an accepted file changes the store.
#include "core/config/registry_file.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

struct SettingsImport {
    enum class Outcome {
        Accepted,
        NotAnExport,
        Truncated,
        Unreadable,
        BadValue,   // wrong type or length
        BadKey,     // a login check value or protected key that is not hex digits of its length
        NulInText,  // a text that a NUL would cut
        NoValues,   // no values at all
        NoSettings, // values, but none a setting of this program
    };
    Outcome outcome = Outcome::NotAnExport;
    std::size_t line = 0; // Unreadable: the first line that cannot be read
    std::string where;    // BadValue, BadKey, NulInText: "Section\Name"
    RegKeys values;       // Accepted: the settings to store, under their sections' key paths
    std::size_t valueCount = 0;
    std::vector<std::string> clamped; // Accepted: one out-of-range line per replaced number
    std::vector<std::string> leftOut; // keys and values that are not settings of this program
};

// Settings exports are a few kilobytes; a larger file is no export and is not read whole.
inline constexpr std::size_t kMaxSettingsImportBytes = 1 << 20;

SettingsImport CheckSettingsImport(std::string_view fileBytes);

} // namespace vaultine

#pragma once
// Export of the stored settings to a registry file, and import of one into the store.
#include <cstddef>
#include <string_view>

namespace vaultine {

class Host;

// Writes the "Passwords" section (keysOnly) or the maker's whole branch as REGEDIT4 text; the
// file is replaced only by the complete text. Tells the user the outcome.
bool ExportRegistry(Host& host, std::string_view file, bool keysOnly);

struct ImportResult {
    std::size_t values = 0;  // values merged into the store
    std::size_t skipped = 0; // keys outside the maker's branch, and lines that were not values
};

// Merges the values of a REGEDIT4 or version-5 file that lie under the maker's branch into the
// store, leaving everything else as it is, and reports what it merged and skipped.
bool ImportRegistry(Host& host, std::string_view file, ImportResult* result = nullptr);

} // namespace vaultine

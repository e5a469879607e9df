#pragma once
// Export of the stored settings to a registry file, and import of one into the store.
#include <cstddef>
#include <string_view>

namespace vaultine {

class Host;

// Writes the "Passwords" section (keysOnly) or the maker's whole branch as REGEDIT4 text, mode
// 0600; the file is replaced only by the complete text. Tells the user the outcome; fails when
// nothing is stored there, and refuses the store itself and anything but a regular file.
bool ExportRegistry(Host& host, std::string_view file, bool keysOnly);

struct ImportResult {
    std::size_t values = 0;    // values merged into the store
    std::size_t skipped = 0;   // keys and values that are not settings of this program
    std::size_t clamped = 0;   // numbers out of range, stored as their defaults
    bool loginChanged = false; // the login check value changed: a new login password
};

// Merges the settings of a REGEDIT4 or version-5 file into the store, leaving everything else as
// it is, and reports what it merged, left out and replaced (see CheckSettingsImport). A file that
// is not an export, is larger than kMaxSettingsImportBytes, is incomplete, has unreadable lines,
// a setting of the wrong type or length or holds no setting of this program is refused with a
// message and the store is left unchanged. A new login check value is named and logged.
bool ImportRegistry(Host& host, std::string_view file, ImportResult* result = nullptr);

} // namespace vaultine

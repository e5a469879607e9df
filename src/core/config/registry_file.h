#pragma once
// The registry-file text format (REGEDIT4, and version 5 in UTF-16LE for import): keys holding
// named, typed values. The store keeps the user's branch in such a file; export writes one and
// import reads one.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

// Registry value types as the store writes them.
enum RegType : std::uint32_t { kRegSz = 1, kRegBinary = 3, kRegDword = 4 };

// Registry keys and value names compare without regard to ASCII case, as on the original system.
struct RegNameLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

struct RegData {
    std::uint32_t type = 0; // 1 REG_SZ, 3 REG_BINARY, 4 REG_DWORD, or any other code as read
    std::vector<std::uint8_t> bytes; // REG_SZ includes its terminating NUL
    bool operator==(const RegData&) const = default;
};

using RegValues = std::map<std::string, RegData, RegNameLess>; // "" is the default value
using RegKeys = std::map<std::string, RegValues, RegNameLess>; // full key path

struct RegistryText {
    RegKeys keys;
    std::size_t skippedLines = 0;     // lines that were neither a key, a value nor a comment
    std::size_t firstSkippedLine = 0; // the line number (from 1) of the first of them, or 0
    bool header = false;              // the first line that is not blank names the format
    bool endsWithLineBreak = false;   // the text's last line is complete
};

// Reads REGEDIT4 or version-5 text (UTF-16LE with its byte-order mark is converted first).
// Lines it cannot read are counted and passed over; it never fails.
RegistryText ParseRegistryText(std::string_view text);

// Writes REGEDIT4 text of the keys whose path equals `root` or lies below it (all keys when
// `root` is empty).
std::string WriteRegistryText(const RegKeys& keys, std::string_view root = {});

RegData RegString(std::string_view text);
RegData RegDword(std::uint32_t value);
RegData RegBinary(const void* data, std::size_t size);

} // namespace vaultine

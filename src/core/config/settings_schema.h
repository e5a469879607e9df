#pragma once
// The one description of the stored settings: section, value name, type, field, default and the
// numbers the program can act on. Defaults, reset, the first-run write, loading, the registry view
// and export walk this table.
#include "core/config/registry_file.h"
#include "core/config/settings.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace vaultine {

enum class ValueType {
    Flag,      // 0 or 1, REG_DWORD
    Code,      // a choice, REG_DWORD
    BitChoice, // a choice coded as one bit (1, 2 or 4), REG_DWORD
    Count,     // a number, REG_DWORD
    Bits,      // attribute bits, REG_DWORD
    Path,      // text of at most 259 characters, REG_SZ with its NUL
    Text,      // fixed-size text (keys, check values), REG_SZ with its NUL
    Time,      // a SYSTEMTIME, REG_BINARY of 16 bytes
};

enum class DefaultKind {
    Constant,        // defaultNumber or defaultText
    StartFolder,     // the start folder
    StartFolderFile, // the start folder, a separator and defaultText
    TempFolder,      // the temporary-files folder
    NowUtc,          // the date and time the defaults were computed
    YearAgoUtc,      // that date one year earlier, time words 0
};

using FieldRef = std::variant<std::uint32_t*, std::string*, SystemTime*>;
using ConstFieldRef = std::variant<const std::uint32_t*, const std::string*, const SystemTime*>;

struct SettingField {
    std::string_view section;
    std::string_view valueName;
    ValueType type;
    std::uint32_t size; // bytes of the stored value: 4, 16, or the text's size with its NUL
    DefaultKind defaultKind;
    std::uint32_t defaultNumber;
    // The numbers the program acts on: min..max for flags, codes and counts, a single bit within
    // min..max for bit choices, and for bits `max` is the mask of the bits that mean something.
    // Unused for texts and times.
    std::uint32_t min;
    std::uint32_t max;
    std::string_view defaultText;
    FieldRef (*field)(Settings&);

    RegType regType() const;
    // Whether a loaded number is one the program can act on; texts and times always are.
    bool Accepts(std::uint32_t value) const;
    ConstFieldRef Get(const Settings& s) const;
    FieldRef Get(Settings& s) const { return field(s); }
};

inline constexpr std::string_view kSectionGeneral = "General";
inline constexpr std::string_view kSectionEncryption = "Encryption";
inline constexpr std::string_view kSectionDecryption = "Decryption";
inline constexpr std::string_view kSectionWipe = "Wipe";
inline constexpr std::string_view kSectionPasswords = "Passwords";
inline constexpr std::string_view kSectionFilterName = "Filter Name";
inline constexpr std::string_view kSectionFilterDate = "Filter Date";
inline constexpr std::string_view kSectionFilterSize = "Filter Size";
inline constexpr std::string_view kSectionFilterAttribute = "Filter Attribute";
inline constexpr std::string_view kSectionUnInstall = "UnInstall";

// The path limit of stored paths: 259 characters and the NUL.
inline constexpr std::uint32_t kPathSize = 260;

// Every stored value, grouped by section in the order the settings tables list them.
std::span<const SettingField> SettingsSchema();
// The "Decryption" section alone (what the self-extracting stub needs, without the rest).
std::span<const SettingField> DecryptionSchema();

// The sections in table order.
std::span<const std::string_view> SettingsSections();

// The entry of one stored value, or null.
const SettingField* FindSetting(std::string_view section, std::string_view valueName);

// The entries of one section, in table order.
std::span<const SettingField> SectionFields(std::string_view section);

} // namespace vaultine

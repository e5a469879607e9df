#include "core/config/settings_import.h"

#include "core/config/registry_store.h"
#include "core/config/settings_schema.h"
#include "core/io/byte_order.h"
#include "core/io/hex_text.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace vaultine {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    RegNameLess less;
    return !less(a, b) && !less(b, a);
}

// The keys above the program's sections, which an export of the maker's branch names without
// values.
bool IsAncestorOfBranch(std::string_view key) {
    std::string path;
    for (const std::string& part : std::vector<std::string>{
             "HKEY_CURRENT_USER", "Software", kMakerName, kProductName, "CurrentVersion"}) {
        path += path.empty() ? part : "\\" + part;
        if (SameName(key, path))
            return true;
    }
    return false;
}

// The section a key path names, or none.
std::string_view SectionOfKey(std::string_view key) {
    for (std::string_view section : SettingsSections())
        if (SameName(key, SectionKeyPath(section)))
            return section;
    return {};
}

std::uint32_t NumberOf(const RegData& data) {
    return detail::LoadLe32(data.bytes.data());
}

enum class Fit { Fits, BadValue, BadKey, NulInText };

// The texts of "Passwords" are hexadecimal: the login check value always 32 digits, a protected
// key all the digits of its slot, or empty for no stored key. Anything else would replace the
// login password or a key with one nobody can use.
bool IsStoredKeyText(const SettingField& field, std::string_view text) {
    if (field.section != std::string_view(kSectionPasswords) || field.type != ValueType::Text)
        return true;
    const bool isCheckValue = field.valueName == std::string_view("Login Key");
    if (text.empty())
        return !isCheckValue;
    return text.size() + 1 == field.size && IsHexText(text);
}

// The value as the store keeps it in `out`, or why it does not fit the setting.
Fit Normalised(const SettingField& field, const RegData& data, RegData& out) {
    if (data.type != field.regType())
        return Fit::BadValue;
    switch (field.regType()) {
    case kRegSz: {
        const auto* chars = reinterpret_cast<const char*>(data.bytes.data());
        const std::string_view text(chars, ::strnlen(chars, data.bytes.size()));
        // NULs may end the text, but one inside would cut it short without a word.
        for (std::size_t i = text.size(); i < data.bytes.size(); ++i)
            if (data.bytes[i] != 0)
                return Fit::NulInText;
        if (text.size() + 1 > field.size)
            return Fit::BadValue;
        if (!IsStoredKeyText(field, text))
            return Fit::BadKey;
        out = RegString(text);
        // A password is confirmed by comparing check values as the program writes them, in
        // upper case; the same digits in lower case would lock the user out.
        if (field.valueName == std::string_view("Login Key"))
            for (std::uint8_t& c : out.bytes)
                c = static_cast<std::uint8_t>(std::toupper(c));
        return Fit::Fits;
    }
    case kRegDword:
        if (data.bytes.size() != 4)
            return Fit::BadValue;
        out = data;
        return Fit::Fits;
    default:
        if (data.bytes.size() != field.size)
            return Fit::BadValue;
        out = data;
        return Fit::Fits;
    }
}

} // namespace

SettingsImport CheckSettingsImport(std::string_view fileBytes) {
    SettingsImport result;
    RegistryText parsed = ParseRegistryText(fileBytes);
    if (!parsed.header) {
        result.outcome = SettingsImport::Outcome::NotAnExport;
        return result;
    }
    if (!parsed.endsWithLineBreak) {
        result.outcome = SettingsImport::Outcome::Truncated;
        return result;
    }
    if (parsed.skippedLines) {
        result.outcome = SettingsImport::Outcome::Unreadable;
        result.line = parsed.firstSkippedLine;
        return result;
    }
    std::size_t named = 0;
    for (const auto& [path, values] : parsed.keys) {
        named += values.size();
        const std::string_view section = SectionOfKey(path);
        if (section.empty()) {
            if (values.empty() && IsAncestorOfBranch(path))
                continue;
            if (values.empty())
                result.leftOut.push_back(path);
            for (const auto& entry : values)
                result.leftOut.push_back(path + "\\" + entry.first);
            continue;
        }
        for (const auto& [name, data] : values) {
            const SettingField* field = nullptr;
            for (const SettingField& f : SectionFields(section))
                if (SameName(f.valueName, name))
                    field = &f;
            if (!field) {
                result.leftOut.push_back(path + "\\" + name);
                continue;
            }
            RegData stored;
            const Fit fit = Normalised(*field, data, stored);
            if (fit != Fit::Fits) {
                result = SettingsImport{};
                result.outcome = fit == Fit::BadKey      ? SettingsImport::Outcome::BadKey
                                 : fit == Fit::NulInText ? SettingsImport::Outcome::NulInText
                                                         : SettingsImport::Outcome::BadValue;
                result.where = std::string(section) + "\\" + std::string(field->valueName);
                return result;
            }
            if (field->regType() == kRegDword && !field->Accepts(NumberOf(stored))) {
                result.clamped.push_back(text::FormatString(
                    text::kStrSettingOutOfRange,
                    {field->section, field->valueName, NumberOf(stored), field->defaultNumber}));
                stored = RegDword(field->defaultNumber);
            }
            result.values[SectionKeyPath(section)][std::string(field->valueName)] = stored;
            ++result.valueCount;
        }
    }
    if (named == 0 && result.leftOut.empty()) {
        result.outcome = SettingsImport::Outcome::NoValues;
        return result;
    }
    // Only keys of other programs: nothing would change, which must not read as an import.
    if (result.valueCount == 0) {
        result.outcome = SettingsImport::Outcome::NoSettings;
        return result;
    }
    result.outcome = SettingsImport::Outcome::Accepted;
    return result;
}

} // namespace vaultine

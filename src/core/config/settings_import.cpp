#include "core/config/settings_import.h"

#include "core/config/registry_store.h"
#include "core/config/settings_schema.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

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
    return data.bytes[0] | data.bytes[1] << 8 | data.bytes[2] << 16 |
           static_cast<std::uint32_t>(data.bytes[3]) << 24;
}

// The value as the store keeps it, or false when it does not fit the setting.
bool Normalised(const SettingField& field, const RegData& data, RegData& out) {
    if (data.type != field.regType())
        return false;
    switch (field.regType()) {
    case kRegSz: {
        const auto* chars = reinterpret_cast<const char*>(data.bytes.data());
        const std::string_view text(chars, ::strnlen(chars, data.bytes.size()));
        if (text.size() + 1 > field.size)
            return false;
        out = RegString(text);
        return true;
    }
    case kRegDword:
        if (data.bytes.size() != 4)
            return false;
        out = data;
        return true;
    default:
        if (data.bytes.size() != field.size)
            return false;
        out = data;
        return true;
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
            if (!Normalised(*field, data, stored)) {
                result = SettingsImport{};
                result.outcome = SettingsImport::Outcome::BadValue;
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
    result.outcome = SettingsImport::Outcome::Accepted;
    return result;
}

} // namespace vaultine

/*
 * Computes default settings by walking schema rows and writing each default through the row's
 * accessor into a Settings object. Constants come from the row itself, folders and times from the
 * DefaultSources the caller passes, so equal sources give equal defaults. Resetting is then a
 * plain copy of that object.
 */
#include "core/config/settings.h"

#include "core/config/settings_schema.h"

#include <variant>

namespace vaultine {

namespace {

// "/home/u" and "a.log" give "/home/u/a.log"; a folder ending in a slash gets no second one, and
// an empty folder gives "/a.log".
std::string JoinFolderFile(const std::string& folder, std::string_view file) {
    std::string out = folder;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += file;
    return out;
}

} // namespace

namespace {

void ApplyDefaults(std::span<const SettingField> fields, const DefaultSources& sources,
                   Settings& defaults) {
    for (const SettingField& f : fields) {
        // Holds a pointer to the member; std::get below throws when a row's default kind does not
        // suit the member's type.
        FieldRef ref = f.Get(defaults);
        switch (f.defaultKind) {
        case DefaultKind::Constant:
            if (auto* n = std::get_if<std::uint32_t*>(&ref))
                **n = f.defaultNumber;
            else if (auto* s = std::get_if<std::string*>(&ref))
                **s = f.defaultText;
            else
                *std::get<SystemTime*>(ref) = SystemTime{};
            break;
        case DefaultKind::StartFolder:
            *std::get<std::string*>(ref) = sources.startFolder;
            break;
        case DefaultKind::StartFolderFile:
            *std::get<std::string*>(ref) = JoinFolderFile(sources.startFolder, f.defaultText);
            break;
        case DefaultKind::TempFolder:
            *std::get<std::string*>(ref) = sources.tempFolder;
            break;
        case DefaultKind::NowUtc:
            *std::get<SystemTime*>(ref) = sources.nowUtc;
            break;
        case DefaultKind::YearAgoUtc: {
            // Only the date is filled in; weekday and time of day stay zero.
            SystemTime t{};
            t.year = static_cast<std::uint16_t>(sources.nowUtc.year - 1);
            t.month = sources.nowUtc.month;
            t.day = sources.nowUtc.day;
            *std::get<SystemTime*>(ref) = t;
            break;
        }
        }
    }
}

} // namespace

void ComputeDefaultSettings(const DefaultSources& sources, Settings& defaults) {
    ApplyDefaults(SettingsSchema(), sources, defaults);
}

// Members outside the decryption part keep their initial values and are dropped.
DecryptionSettings DefaultDecryptionSettings(const DefaultSources& sources) {
    Settings defaults;
    ApplyDefaults(DecryptionSchema(), sources, defaults);
    return defaults.decryption;
}

void ResetSettings(const Settings& defaults, Settings& current) {
    current = defaults;
}

} // namespace vaultine

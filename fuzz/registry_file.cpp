// Registry files: the reader must take any bytes without harm; what it reads must be written and
// read back as the same keys; and the import check must refuse with nothing to store, or accept
// only settings of this program with their types, sizes and usable numbers, in a form that is
// accepted again unchanged.
#include "core/config/registry_file.h"
#include "core/config/settings_import.h"
#include "core/config/settings_schema.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace vaultine;

namespace {

// Written lines may be longer than the lines they were read from (escapes, hex digits); below
// this size they stay within the reader's line limit.
constexpr std::size_t kRoundTripLimit = 256 * 1024;

const SettingField* FieldOf(std::string_view path, std::string_view name) {
    for (std::string_view section : SettingsSections())
        if (path.ends_with(std::string("\\") + std::string(section)))
            for (const SettingField& f : SectionFields(section))
                if (f.valueName == name)
                    return &f;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RegistryText parsed = ParseRegistryText(bytes);
    if ((parsed.skippedLines == 0) != (parsed.firstSkippedLine == 0))
        std::abort();
    if (size < kRoundTripLimit &&
        !(ParseRegistryText(WriteRegistryText(parsed.keys)).keys == parsed.keys))
        std::abort();

    const SettingsImport checked = CheckSettingsImport(bytes);
    if (checked.outcome != SettingsImport::Outcome::Accepted) {
        if (!checked.values.empty() || checked.valueCount != 0)
            std::abort();
        return 0;
    }
    std::size_t count = 0;
    for (const auto& [path, values] : checked.values) {
        for (const auto& [name, value] : values) {
            ++count;
            const SettingField* field = FieldOf(path, name);
            if (!field || value.type != field->regType() || value.bytes.size() > field->size)
                std::abort();
            if (value.type == kRegDword) {
                const std::uint32_t n = value.bytes[0] | value.bytes[1] << 8 |
                                        value.bytes[2] << 16 |
                                        static_cast<std::uint32_t>(value.bytes[3]) << 24;
                if (value.bytes.size() != 4 || !field->Accepts(n))
                    std::abort();
            }
        }
    }
    if (count != checked.valueCount)
        std::abort();
    if (size < kRoundTripLimit) {
        const SettingsImport again = CheckSettingsImport(WriteRegistryText(checked.values));
        if (count &&
            (again.outcome != SettingsImport::Outcome::Accepted ||
             !(again.values == checked.values) || !again.clamped.empty() || !again.leftOut.empty()))
            std::abort();
    }
    return 0;
}

/*
 * Builds the plain-text picture of the stored settings. For each section in a fixed display order
 * it opens the key through the store, asks the schema for the section's fields, reads each value
 * with the type and size the schema gives, and turns it into one line of text. A section or value
 * that fails is skipped and the rest are still read.
 */
#include "core/config/registry_view.h"

#include "core/config/registry_store.h"
#include "core/config/settings_schema.h"
#include "core/config/settings_store.h"
#include "core/io/byte_order.h"
#include "core/io/last_error.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <cstdint>
#include <cstring>

namespace vaultine {

namespace {

// Strings are read into the buffer every path has.
constexpr std::uint32_t kStringBuffer = 260;

// Loads four or sixteen bytes without looking at the size, so the caller checks the length of
// numbers and times first; a text may have any length, even none.
std::string LineOf(const SettingField& field, const RegData& data) {
    const std::string name(field.valueName);
    switch (field.regType()) {
    case kRegSz: {
        std::string text(data.bytes.begin(), data.bytes.end());
        // Cuts at the first NUL: "abc" stored with its terminator is four bytes and becomes three
        // characters.
        text.resize(::strnlen(text.c_str(), text.size()));
        return text::FormatString(text::kStrNameValue, {name, text});
    }
    case kRegDword: {
        const std::uint32_t v = detail::LoadLe32(data.bytes.data());
        // The signed cast makes 0xFFFFFFFF show as -1.
        return text::FormatString(text::kStrRegTreeNumber,
                                  {name, static_cast<long>(static_cast<std::int32_t>(v))});
    }
    default: {
        int w[8];
        for (int i = 0; i < 8; ++i)
            w[i] = detail::LoadLe16(data.bytes.data() + 2 * i);
        return text::FormatString(text::kStrRegTreeTime,
                                  {name, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]});
    }
    }
}

// Serves both as the read limit and, for numbers and times, as the exact size required.
std::uint32_t BufferOf(const SettingField& field) {
    switch (field.regType()) {
    case kRegSz:
        return kStringBuffer;
    case kRegDword:
        return 4;
    default:
        return 16;
    }
}

} // namespace

std::vector<std::string> RegistryViewChain() {
    return {"HKEY_CURRENT_USER", "Software", kMakerName, kProductName, "CurrentVersion"};
}

std::vector<RegistryViewSection> ReadRegistryView(Host& host) {
    static constexpr std::string_view kViewOrder[] = {
        kSectionGeneral,         kSectionEncryption, kSectionDecryption, kSectionWipe,
        kSectionFilterAttribute, kSectionFilterSize, kSectionFilterDate, kSectionFilterName,
        kSectionPasswords,       kSectionUnInstall};
    std::vector<RegistryViewSection> sections;
    for (std::string_view section : kViewOrder) {
        // The reference stays valid through the round because the vector grows again only in the
        // next one.
        RegistryViewSection& shown = sections.emplace_back();
        shown.name = section;
        RegKey key;
        if (!OpenRegKey(host, key, section))
            continue; // reported; the section stays an empty folder
        shown.opened = true;
        for (const SettingField* field : SectionFieldsInOrder(section, FieldOrder::View)) {
            RegData data;
            // A DWORD or time of the wrong size fails like a wrong type.
            if (QueryRegValue(host, key, field->valueName, field->regType(), BufferOf(*field),
                              data) &&
                (field->regType() == kRegSz || data.bytes.size() == BufferOf(*field)))
                shown.lines.push_back(LineOf(*field, data));
        }
    }
    // Without this, an error number set while reading could stay behind for the caller, although a
    // result is returned in any case.
    SetLastErrorNumber(0);
    return sections;
}

} // namespace vaultine

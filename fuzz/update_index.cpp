// The update index: any bytes are read or refused without harm; what is read holds texts without
// white space of at most 259 characters, and written out again in the index's own form it reads
// back as the same record.
#include "core/net/update_index.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vaultine;

namespace {

bool Plain(const std::string& text) {
    if (text.size() > 259)
        return false;
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<UpdateRecord> record = ParseUpdateIndex(bytes);
    if (!record)
        return 0;
    if (!record->read() || !Plain(record->license) || !Plain(record->news) || !Plain(record->inst))
        std::abort();
    if (record->news.empty() || record->inst.empty())
        return 0; // an index that stated fewer values; its form cannot be written back whole
    const std::string again = "Entries=6\nLicense=" + record->license + "\nNews=" + record->news +
                              "\nInst=" + record->inst +
                              "\nVersion=" + std::to_string(record->version) +
                              "\nDate=" + std::to_string(record->date) + "\n";
    const std::optional<UpdateRecord> reread = ParseUpdateIndex(again);
    if (!reread || !(*reread == *record))
        std::abort();
    return 0;
}

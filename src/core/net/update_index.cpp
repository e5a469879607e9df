#include "core/net/update_index.h"

#include <cstdint>
#include <cstdio>

namespace vaultine {

std::optional<UpdateRecord> ParseUpdateIndex(std::string_view bytes) {
    // A terminated copy for sscanf; a NUL inside ends the text there, as it did in the file.
    const std::string text(bytes.substr(0, kUpdateIndexLimit));
    int entries = -1;
    char license[260] = {}, news[260] = {}, inst[260] = {};
    unsigned long version = 0, date = 0;
    const int read = std::sscanf(text.c_str(),
                                 "Entries=%d\nLicense=%259s\nNews=%259s\nInst=%259s\nVersion=%lu\n"
                                 "Date=%lu",
                                 &entries, license, news, inst, &version, &date);
    if (read <= 0 || read != entries)
        return std::nullopt;
    if (version > UINT32_MAX || date > UINT32_MAX)
        return std::nullopt;
    UpdateRecord r;
    r.license = license;
    r.news = news;
    r.inst = inst;
    r.version = static_cast<std::uint32_t>(version);
    r.date = static_cast<std::uint32_t>(date);
    // An index that states fewer values than a record holds is taken as far as it goes, but the
    // record only counts as read when License is there.
    if (r.license.empty())
        return std::nullopt;
    return r;
}

std::string UpdateIndexUrl(std::string_view server) {
    while (!server.empty() && server.back() == '/')
        server.remove_suffix(1);
    return std::string(server) + std::string(kUpdateIndexPath);
}

} // namespace vaultine

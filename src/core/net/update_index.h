#pragma once
// The update index "files_u.txt" on the maker's web server: "Entries=%d", then License, News,
// Inst, Version and Date, one "Name=value" each, read with C scanf rules (any run of white space
// between them, a text ends at white space). It counts only when the number of values read,
// "Entries" included, is the number "Entries" states.
#include "core/config/update_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

inline constexpr std::size_t kUpdateIndexLimit = 2048; // bytes of the index that are read
inline constexpr std::size_t kUpdateNewsLimit = 8192;  // bytes of the news text
inline constexpr std::string_view kUpdateIndexPath = "/products/vaulx/download/files_u.txt";

// The record the index describes; nothing when it does not count. Only the first
// kUpdateIndexLimit bytes are looked at.
std::optional<UpdateRecord> ParseUpdateIndex(std::string_view bytes);

// The index's address on `server` ("https://host[:port][/base]", a trailing "/" or not).
std::string UpdateIndexUrl(std::string_view server);

} // namespace vaultine

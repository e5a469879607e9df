#pragma once
// The "&Start" of the update dialog: the index from the maker's server, read once a run, then the
// news text it names.
#include "core/config/update_record.h"
#include "core/net/download.h"

#include <string>
#include <string_view>

namespace vaultine {

// Fetches and reads the index on `server` into `record` unless the record was read already, then
// fetches the news. Returns the news text. An index that does not count clears the record and
// fails (7754); the transfers fail as FetchText does.
Result<std::string> StartUpdate(std::string_view server, UpdateRecord& record,
                                const TransferOptions& options, const TransferWatch& watch = {});

} // namespace vaultine

/*
 * Gets the news text in two transfers: the index from the server, parsed into the caller's record,
 * then the text at the address that record names. A record already read skips the first transfer,
 * and a failed index transfer leaves the record as it was.
 */
#include "core/net/update_check.h"

#include "core/net/update_index.h"
#include "core/text/string_ids.h"

namespace vaultine {

Result<std::string> StartUpdate(std::string_view server, UpdateRecord& record,
                                const TransferOptions& options, const TransferWatch& watch) {
    if (!record.read()) {
        const std::string url = UpdateIndexUrl(server);
        TransferOptions indexOptions = options;
        indexOptions.maxBytes = kUpdateIndexLimit;
        Result<std::string> index = FetchText("GetInternetFile", url, indexOptions, watch);
        if (!index)
            return index.failure();
        std::optional<UpdateRecord> parsed = ParseUpdateIndex(*index);
        if (!parsed) {
            record = {};
            return MakeFailure("ReadInetFile", LogPolicy::Log, text::kStrNetIndexRejected, {url});
        }
        record = *parsed;
    }
    // Each transfer sets its size limit on a copy, so the caller's options stay unchanged.
    TransferOptions newsOptions = options;
    newsOptions.maxBytes = kUpdateNewsLimit;
    return FetchText("GetNewsFromFile", record.news, newsOptions, watch);
}

} // namespace vaultine

#pragma once
// Listing containers: their entry headers read without decoding any data.
#include "core/container/arc_entry_list.h"
#include "core/container/entry_header.h"
#include "core/container/file_kind.h"
#include "core/container/output_groups.h"
#include "core/io/fd_io.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vaultine {

class Host;

// Adds one item per entry of the container (sorted lists keep their order and skip names they
// hold already). False, with the failure reported, when the file cannot be read; an unknown file
// is false without a message.
bool GetArcFiles(Host& host, ArcEntryList& list, std::string_view container, bool sorted);

// The entries of one container in its order, each made into a list item and handed to `each`
// without keeping a list: memory stays flat however many entries there are. Fails as
// GetArcFiles does.
bool ForEachArcEntry(Host& host, std::string_view container,
                     const std::function<void(const ArcEntry&)>& each);

// Lists the containers of the decryption selection (one group per container): fills `entries`,
// puts every entry's name into its container's group, sets the kept-part offsets for
// `restoreMode`, and calls `row` for each item. Without `entries` no list items are made (a
// decryption alone needs none: their texts cost as much as reading the headers), and no rows. Stops
// at the first container that cannot be read or when the abort request is set; then no row is added
// and the counters stay as they were. With `keep`, each container stays open there, in group order,
// with its headers and where each entry's data begins, for the decryption that follows: it reads
// the very files that were listed and parses no header again.
struct ListingTotals {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};
struct ListedEntry {
    EntryHeader header;
    std::uint64_t dataOffset = 0; // where its stored data begins in the file
};
struct OpenContainer {
    UniqueFd fd;
    ContainerKind kind;
    std::vector<ListedEntry> entries; // in the container's order
};
bool ListArcFiles(Host& host, OutputGroups& selection, ArcEntryList* entries,
                  std::uint32_t restoreMode, const std::function<void(const ArcEntry&)>& row,
                  ListingTotals& totals, std::vector<OpenContainer>* keep = nullptr);

// Reads the headers of an open container from its first entry, handing each to `each` with where
// its data begins; the data is skipped, not read. False at a failure (reported) or when `each`
// says false.
bool ForEachHeader(Host& host, int fd, const ContainerKind& kind,
                   const std::function<bool(const EntryHeader&, std::uint64_t)>& each);

} // namespace vaultine

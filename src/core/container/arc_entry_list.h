#pragma once
// The archive-entry list: one item per entry header read from containers, with the texts the
// list views show. Same order rules as every list (file_list.h); an unsorted list may hold one
// name several times (entries of different containers).
#include "core/container/entry_header.h"
#include "core/container/file_list.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vaultine {

struct ArcEntry {
    std::string name; // the entry's stored name
    std::string originalSizeText;
    std::uint32_t originalSize = 0;
    std::string storedSizeText;
    std::uint32_t storedSize = 0;
    std::string dateText;       // the stored last-write time as it is (no local time), "%8s  %8s"
    std::uint32_t time = 0;     // the same time, seconds since 1970 (for ordering)
    std::string checkValueText; // "%08X"
    std::uint32_t checkValue = 0;
    std::string encryptionText;
    std::uint32_t encryptionType = 0;
    std::string compressionText;
    std::uint32_t compressionType = 0;
    std::int32_t keptOffset = 0; // where the part of the name kept on extraction begins
};

using ArcEntryList = ItemList<ArcEntry, &ArcEntry::name>;

// The list's text of an encryption type and mode ("DES-CBC"...); empty for other combinations.
std::string EncryptionListText(std::uint32_t type, std::uint32_t mode);
// "---", "ZIP", "LHA", "LZW", "ZOO" for 0 to 4; empty for other codes.
std::string CompressionListText(std::uint32_t type);

// The texts and the time of an entry as a list shows them, one at a time (a view that makes them
// when a row is painted needs no ArcEntry): the stored last-write time as it is ("%8s  %8s", no
// local time), the same in seconds since 1970 (for ordering), a size, a check value ("%08X").
std::string EntryDateText(const EntryHeader& header);
std::uint32_t EntryTime(const EntryHeader& header);
std::string EntrySizeText(std::uint32_t size);
std::string EntryCheckValueText(std::uint32_t checkValue);

ArcEntry MakeArcEntry(const EntryHeader& header);

// Adds the entry of `header`; a sorted list returns its existing item of that name instead.
ArcEntry* AddArcEntry(const EntryHeader& header, ArcEntryList& list, bool sorted);
ArcEntry* FindArcEntry(std::string_view name, ArcEntryList& list);
// Removes the first item of that name in list order.
bool RemoveArcEntry(std::string_view name, ArcEntryList& list);
void FreeArcEntryList(ArcEntryList& list);

} // namespace vaultine

/*
 * Turns an entry header into what a list view shows: the date, size, check value, encryption and
 * compression texts, and the time as a number to order by. MakeArcEntry builds one list item out
 * of the single-text functions, which a view can also call on their own while painting a row. The
 * add, find, remove and free functions pass straight on to the list, which keeps the order and the
 * names.
 */
#include "core/container/arc_entry_list.h"

#include "core/crypto/cipher_table.h"
#include "core/io/date_text.h"
#include "core/io/file_times.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <ctime>

namespace vaultine {

std::string EncryptionListText(std::uint32_t type, std::uint32_t mode) {
    // The list shows no order: every order of a type and mode has the same text.
    const CipherRow* row = FindCipher(type, mode, kOrderEde);
    // Id 0 means no text: an unknown type and mode, or a cipher row without a list text, gives an
    // empty string.
    const int id = row ? row->listText : 0;
    return id ? std::string(text::LoadString(id)) : std::string();
}

std::string CompressionListText(std::uint32_t type) {
    // The type code is the index, so the order of these ids is fixed: code 2 gives kStrLha, and
    // code 5 is past the end and gives an empty text.
    static constexpr int kIds[] = {text::kStrListNoCompression, text::kStrZip, text::kStrLha,
                                   text::kStrLzw, text::kStrZoo};
    return type < std::size(kIds) ? std::string(text::LoadString(kIds[type])) : std::string();
}

namespace {

// The stored last-write time as it is: the same on every machine.
std::tm StoredTime(const EntryHeader& header) {
    // Only whole seconds are kept; the fraction of the stored time is dropped here for the text
    // and the number alike.
    std::time_t seconds = TimespecFromFileTime(header.lastWrite).tv_sec;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return utc;
}

} // namespace

std::string EntryDateText(const EntryHeader& header) {
    const std::tm utc = StoredTime(header);
    return text::FormatString(text::kStrDateTimePadded,
                              {PadDateText(GetShortDateText(utc)), PadDateText(GetTimeText(utc))});
}

std::uint32_t EntryTime(const EntryHeader& header) {
    const std::tm utc = StoredTime(header);
    return static_cast<std::uint32_t>(GetSecondsSince1970(utc.tm_year, utc.tm_mon, utc.tm_mday,
                                                          utc.tm_hour, utc.tm_min, utc.tm_sec));
}

std::string EntrySizeText(std::uint32_t size) {
    return text::FormatString(text::kStrUnsignedFmt, {size});
}

std::string EntryCheckValueText(std::uint32_t checkValue) {
    return text::FormatString(text::kStrCrcFmt, {checkValue});
}

// keptOffset stays 0, since the header does not hold it; a caller that restores part of a name
// sets it afterwards.
ArcEntry MakeArcEntry(const EntryHeader& header) {
    ArcEntry entry;
    entry.name = header.name;
    entry.originalSize = header.originalSize;
    entry.originalSizeText = EntrySizeText(header.originalSize);
    entry.storedSize = header.storedSize;
    entry.storedSizeText = EntrySizeText(header.storedSize);
    entry.dateText = EntryDateText(header);
    entry.time = EntryTime(header);
    entry.checkValue = header.checkValue;
    entry.checkValueText = EntryCheckValueText(header.checkValue);
    entry.encryptionType = header.encryptionType;
    entry.encryptionText = EncryptionListText(header.encryptionType, header.encryptionMode);
    entry.compressionType = header.compressionType;
    entry.compressionText = CompressionListText(header.compressionType);
    return entry;
}

ArcEntry* AddArcEntry(const EntryHeader& header, ArcEntryList& list, bool sorted) {
    // Only the item is handed on, so a caller that must know whether it is new looks with
    // FindArcEntry first.
    return list.Insert(MakeArcEntry(header), sorted).first;
}

ArcEntry* FindArcEntry(std::string_view name, ArcEntryList& list) {
    return list.Find(name);
}

bool RemoveArcEntry(std::string_view name, ArcEntryList& list) {
    return list.Remove(name);
}

void FreeArcEntryList(ArcEntryList& list) {
    list.Clear();
}

} // namespace vaultine

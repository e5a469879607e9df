#pragma once
// The program's own address book: names and mail addresses kept as a vCard 3.0 file
// ("addressbook.vcf") in the program's configuration folder. Reading is forgiving of what other
// programs write (folded lines, escapes, extra properties, several addresses: the first counts);
// writing goes through an atomic replacement.
#include "core/io/failure.h"

#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

struct AddressEntry {
    std::string name;    // the card's FN
    std::string address; // its first EMAIL
    bool operator==(const AddressEntry&) const = default;
};
using AddressBook = std::vector<AddressEntry>;

// "<configuration folder>/addressbook.vcf"; empty when there is no home folder.
std::string AddressBookPath();

// The cards of a vCard text; a non-empty line outside a card fails (7761, with `source`).
Result<AddressBook> ParseAddressBook(std::string_view operation, std::string_view source,
                                     std::string_view text);
std::string FormatAddressBook(const AddressBook& book);

// A missing file is an empty book.
Result<AddressBook> ReadAddressBook(std::string_view operation, const std::string& path);
Status WriteAddressBook(std::string_view operation, const std::string& path,
                        const AddressBook& book);

// The entry whose name equals `name` ignoring ASCII case, else the one whose address does.
const AddressEntry* FindAddressEntry(const AddressBook& book, std::string_view name);

} // namespace vaultine

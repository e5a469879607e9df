#pragma once
// The To and Cc fields of the mail dialog: names separated by ";" or line ends, each a plain
// address, "Name <address>", or a name of the address book.
#include "core/net/address_book.h"
#include "core/net/mail_message.h"

#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

// The names of a field: split at ";" and line ends, leading blanks dropped, empty ones left out.
std::vector<std::string> SplitRecipientField(std::string_view field);

struct ResolvedField {
    std::vector<MailRecipient> recipients;
    std::vector<std::string> unresolved; // names that are neither addresses nor in the book
};

// Resolves every name of `field` as a recipient of class `kind`: a name or address of a `known`
// recipient (what the field showed after the last resolution) keeps that recipient; then
// "Name <address>", a name or address of the book, a plain address.
ResolvedField ResolveRecipientField(std::string_view field, RecipientClass kind,
                                    const AddressBook& book,
                                    const std::vector<MailRecipient>& known = {});

// What a field shows of recipients of class `kind`: their names (or addresses) joined with
// `separator`, then the unresolved names.
std::string RecipientFieldText(const std::vector<MailRecipient>& recipients, RecipientClass kind,
                               const std::vector<std::string>& unresolved,
                               std::string_view separator);

} // namespace vaultine

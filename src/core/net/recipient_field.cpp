/*
 * Turns the typed text of a recipient field into recipients and turns recipients back into field
 * text. A field is split into trimmed names, and each name goes through a fixed series of readings
 * where the first that fits wins; a name that fits none is handed back as unresolved. Passing the
 * earlier result as `known` closes the circle: a field that shows only a display name still finds
 * its address again.
 */
#include "core/net/recipient_field.h"

#include <algorithm>

namespace vaultine {

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<std::string> SplitRecipientField(std::string_view field) {
    std::vector<std::string> names;
    while (true) {
        // A CRLF ends two names, the second of them empty, and empty names are dropped, so line
        // ends need no pairing.
        const std::size_t end = field.find_first_of(";\r\n");
        const std::string_view name = Trimmed(field.substr(0, end));
        if (!name.empty())
            names.emplace_back(name);
        if (end == std::string_view::npos)
            return names;
        field.remove_prefix(end + 1);
    }
}

ResolvedField ResolveRecipientField(std::string_view field, RecipientClass kind,
                                    const AddressBook& book,
                                    const std::vector<MailRecipient>& known) {
    ResolvedField out;
    for (const std::string& name : SplitRecipientField(field)) {
        // The comparison uses the same text RecipientFieldText shows: the name, or the address
        // when there is no name. The class must match too, so a Cc recipient is not reused in the
        // To field.
        auto same = std::find_if(known.begin(), known.end(), [&](const MailRecipient& r) {
            return r.kind == kind && (r.name.empty() ? r.address == name : r.name == name);
        });
        if (same != known.end()) {
            out.recipients.push_back(*same);
            continue;
        }
        // "Name <address>"
        const std::size_t open = name.rfind('<');
        if (open != std::string::npos && name.back() == '>') {
            std::string address = name.substr(open + 1, name.size() - open - 2);
            std::string display(Trimmed(std::string_view(name).substr(0, open)));
            if (display.size() >= 2 && display.front() == '"' && display.back() == '"')
                display = display.substr(1, display.size() - 2);
            if (IsMailAddress(address)) {
                out.recipients.push_back({kind, display, address});
                continue;
            }
        }
        // The book comes before the plain address, so a hit supplies the entry's display name as
        // well.
        if (const AddressEntry* entry = FindAddressEntry(book, name)) {
            out.recipients.push_back({kind, entry->name, entry->address});
            continue;
        }
        if (IsMailAddress(name)) {
            out.recipients.push_back({kind, "", name});
            continue;
        }
        out.unresolved.push_back(name);
    }
    return out;
}

std::string RecipientFieldText(const std::vector<MailRecipient>& recipients, RecipientClass kind,
                               const std::vector<std::string>& unresolved,
                               std::string_view separator) {
    std::string out;
    for (const MailRecipient& r : recipients) {
        if (r.kind != kind)
            continue;
        if (!out.empty())
            out += separator;
        out += r.name.empty() ? r.address : r.name;
    }
    // Unresolved names go last whatever their place in the typed field, so the order can change
    // after a resolution.
    for (const std::string& name : unresolved) {
        if (!out.empty())
            out += separator;
        out += name;
    }
    return out;
}

} // namespace vaultine

/*
 * Turns vCard text into entries and back, and moves that text between memory and disk. Parsing
 * takes two passes: folded lines are joined first, each keeping the number of the source line it
 * began on, then a scan that is either inside or outside a card collects the entries. Writing
 * formats the whole book before it opens the file, and the new content takes the file's name only
 * at the commit.
 */
#include "core/net/address_book.h"

#include "core/config/registry_store.h"
#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>

namespace vaultine {

namespace {

// Folds only A to Z, so bytes of non-ASCII letters must match exactly. The size test comes first
// because std::equal reads as many characters from `b` as `a` has.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A backslash gives up the character after it: `\n` and `\N` become a line break, and `\,` becomes
// a plain comma. A backslash at the very end has nothing to escape and is kept.
std::string Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' || next == 'N' ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string Escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        // Dropped rather than escaped, so a CR LF inside a name comes back from the file as a bare
        // line feed.
        if (c == '\r')
            continue;
        if (c == '\\' || c == ',' || c == ';')
            out += '\\';
        out += c;
    }
    return out;
}

// The property name of a content line ("EMAIL;TYPE=work:a@b" is EMAIL), upper case, without
// its group ("item1.EMAIL").
std::string PropertyName(std::string_view line) {
    std::string_view name = line.substr(0, line.find_first_of(";:"));
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

} // namespace

std::string AddressBookPath() {
    // An empty folder is passed on as it is, since adding the file name would yield a path in the
    // root folder.
    const std::string folder = RegistryFolder();
    return folder.empty() ? folder : folder + "/addressbook.vcf";
}

Result<AddressBook> ParseAddressBook(std::string_view operation, std::string_view source,
                                     std::string_view text) {
    // Unfolding: a line that begins with a blank or a tab continues the one before it.
    std::vector<std::string> lines;
    // numbers[i] is the source line on which lines[i] began, so a failure names the line a text
    // editor shows even after folded lines were joined.
    std::vector<unsigned long> numbers;
    unsigned long number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed uses up the rest of the text; `end + 1` would wrap to 0
        // there and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            // Only the one folding character goes; further blanks belong to the value.
            lines.back() += line.substr(1);
            continue;
        }
        lines.emplace_back(line);
        numbers.push_back(number);
    }
    AddressBook book;
    bool inCard = false;
    AddressEntry card;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t colon = line.find(':');
        const std::string name = PropertyName(line);
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (!inCard) {
            if (line.find_first_not_of(" \t") == std::string::npos)
                continue;
            if (name != "BEGIN" || !EqualIgnoringCase(value, "VCARD"))
                return MakeFailure(operation, LogPolicy::Log, text::kStrAddressBookLine,
                                   {source, numbers[i]});
            inCard = true;
            card = {};
            continue;
        }
        // A card is stored only at its END line, so one that the text breaks off in is left out,
        // as is one with neither name nor address.
        if (name == "END" && EqualIgnoringCase(value, "VCARD")) {
            inCard = false;
            if (!card.address.empty() || !card.name.empty())
                book.push_back(std::move(card));
        } else if (name == "FN") {
            card.name = Unescape(value);
        } else if (name == "EMAIL" && card.address.empty()) {
            // The first non-empty EMAIL wins, whereas a repeated FN replaces the one before it.
            card.address = Unescape(value);
        }
    }
    return book;
}

std::string FormatAddressBook(const AddressBook& book) {
    std::string out;
    for (const AddressEntry& e : book) {
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        out += "FN:" + Escape(e.name) + "\r\n";
        // vCard 3.0 requires N beside FN. The whole name goes into its first field, and the four
        // bare semicolons leave the other fields empty.
        out += "N:" + Escape(e.name) + ";;;;\r\n";
        out += "EMAIL;TYPE=INTERNET:" + Escape(e.address) + "\r\n";
        out += "END:VCARD\r\n";
    }
    return out;
}

Result<AddressBook> ReadAddressBook(std::string_view operation, const std::string& path) {
    Result<std::string> textRead = ReadWholeFile(operation, path, true);
    if (!textRead)
        return textRead.failure();
    return ParseAddressBook(operation, path, *textRead);
}

Status WriteAddressBook(std::string_view operation, const std::string& path,
                        const AddressBook& book) {
    const std::string data = FormatAddressBook(book);
    AtomicFile out;
    // `err` carries the first failure past the remaining steps, so nothing is committed after a
    // failed open or write.
    int err = out.OpenFor(path);
    if (err == 0 && !WriteAll(out.fd(), data.data(), data.size()))
        err = errno;
    if (err == 0)
        err = out.Commit(path, 0600);
    if (err != 0)
        return MakeFailure(operation, LogPolicy::Log, text::kErrCreateFileWrite,
                           {path, static_cast<long>(err)});
    return {};
}

const AddressEntry* FindAddressEntry(const AddressBook& book, std::string_view name) {
    // Names are searched through the whole book before any address, so a later entry's name beats
    // an earlier entry's address. The pointer leads into `book` and holds only while that is
    // unchanged.
    for (const AddressEntry& e : book)
        if (EqualIgnoringCase(e.name, name))
            return &e;
    for (const AddressEntry& e : book)
        if (EqualIgnoringCase(e.address, name))
            return &e;
    return nullptr;
}

} // namespace vaultine

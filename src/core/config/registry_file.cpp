/*
 * Converts between registry text and the RegKeys map. Parsing brings the text to UTF-8, joins
 * continued lines, and takes each result as a header, comment, key or value; ReadData then turns a
 * value's data into a type and bytes. Writing goes the other way and picks for each value the form
 * that ReadData restores to the same type and bytes. Both directions rely on RegNameLess, which
 * makes names differing only in case one entry. Nothing here touches a file or keeps state between
 * calls.
 */
#include "core/config/registry_file.h"

#include "core/io/byte_order.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vaultine {

namespace {

// Measured on the joined line, so a value continued over many short lines counts as a whole. The
// limit is 1048576 bytes.
constexpr std::size_t kMaxLine = 1 << 20; // longer lines are junk, not values

// The cast matters: tolower is undefined for negative values, which bytes from 0x80 up would be
// where char is signed.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// UTF-16LE code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    auto unit = [&](std::size_t i) {
        return std::uint32_t{
            detail::LoadLe16(reinterpret_cast<const std::uint8_t*>(bytes.data() + i))};
    };
    // A single byte left over at the end is dropped, as it cannot form a code unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        // The test on i + 3 keeps the second unit inside the text. For the pair D83D DE00 the sum
        // is 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step of i consumes the second unit.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            // Only one unit is consumed here, so the unit after a lone surrogate is still decoded
            // on its own.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three bytes of 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Reads a quoted text at `pos` (which holds the opening quote); advances past the closing one.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& out) {
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < line.size())
            c = line[++pos];
        out += c;
    }
    return false;
}

// Reads bytes of one or two hex digits parted by commas or blanks: "0a,1,ff" gives 0A 01 FF.
// Repeated and trailing separators are passed over, and an empty list is valid and gives no bytes.
// After false, `out` may hold the bytes read so far.
bool ReadHexList(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
        if (i >= text.size())
            break;
        std::size_t start = i;
        while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
            ++i;
        // No digit at all means a foreign character; three or more, as in "123", would not fit a
        // byte.
        if (i == start || i - start > 2)
            return false;
        out.push_back(static_cast<std::uint8_t>(
            std::stoul(std::string(text.substr(start, i - start)), nullptr, 16)));
        if (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t')
            return false;
    }
    return true;
}

// Reads the data part of a value line; false when it is not one this store understands.
bool ReadData(std::string_view data, bool utf16Strings, RegData& out) {
    if (data.starts_with('"')) {
        std::size_t pos = 0;
        std::string text;
        // Anything after the closing quote, even a blank, makes the value unreadable.
        if (!ReadQuoted(data, pos, text) || pos != data.size())
            return false;
        out = RegString(text);
        return true;
    }
    if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        // The digits are checked before std::stoul, which would accept a sign or leading blanks
        // and throws when it finds no number. Eight digits at most keep the result within 32 bits.
        if (digits.empty() || digits.size() > 8 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return false;
        out = RegDword(static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16)));
        return true;
    }
    std::uint32_t type = 3;
    std::string_view list;
    if (data.starts_with("hex:")) {
        list = data.substr(4);
    } else if (data.starts_with("hex(")) {
        // "hex(" takes four characters, so a bracket at 4 means an empty code and one beyond 12
        // means more than eight digits. In "hex(7):" it is at 5 and the code is "7", read as
        // hexadecimal.
        std::size_t close = data.find("):");
        if (close == std::string_view::npos || close == 4 || close > 12)
            return false;
        std::string_view code = data.substr(4, close - 4);
        if (!std::all_of(code.begin(), code.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return false;
        type = static_cast<std::uint32_t>(std::stoul(std::string(code), nullptr, 16));
        list = data.substr(close + 2);
    } else {
        return false;
    }
    out.type = type;
    if (!ReadHexList(list, out.bytes))
        return false;
    // Version-5 files hold string types as UTF-16LE; this store keeps UTF-8.
    if (utf16Strings && (type == 1 || type == 2 || type == 7)) {
        // The terminating NUL shrinks with the text: 41 00 00 00 becomes 41 00. Other types keep
        // their bytes, since those are not text.
        std::string text = Utf16LeToUtf8(
            std::string_view(reinterpret_cast<const char*>(out.bytes.data()), out.bytes.size()));
        out.bytes.assign(text.begin(), text.end());
    }
    return true;
}

// Tells whether a value can be written as quoted text and read back unchanged. It needs the
// terminating NUL, which the reader adds again, and no control byte before it: a line break would
// split the line. Bytes from 0x80 up are allowed, so UTF-8 stays readable. Strings that fail are
// written as hex(1) instead.
bool IsPlainText(const RegData& d) {
    if (d.type != 1 || d.bytes.empty() || d.bytes.back() != 0)
        return false;
    return std::none_of(d.bytes.begin(), d.bytes.end() - 1,
                        [](std::uint8_t b) { return b < 0x20 || b == 0x7F; });
}

// Escapes just the two characters ReadQuoted treats specially: C:\a is written as "C:\\a".
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Two digits for each byte and commas only between them, so 1 and 255 give "01,ff".
void AppendHex(std::string& out, const std::vector<std::uint8_t>& bytes) {
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        if (i)
            out += ',';
        out += buf;
    }
}

// Ignores case, as the map does. The character after the root must be a backslash, or a root
// ending in "Passwords" would also match a key ending in "PasswordsOld".
bool Below(std::string_view key, std::string_view root) {
    if (root.empty())
        return true;
    if (key.size() < root.size() ||
        !std::equal(root.begin(), root.end(), key.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); }))
        return false;
    return key.size() == root.size() || key[root.size()] == '\\';
}

} // namespace

// Inserting a name that differs only in case finds the existing entry, which keeps its first
// spelling and takes the new data.
bool RegNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

// An empty text still gives one byte, the NUL, and so differs from a value without data.
RegData RegString(std::string_view text) {
    RegData d{kRegSz, {text.begin(), text.end()}};
    d.bytes.push_back(0);
    return d;
}

// Little-endian whatever the machine: 1 is stored as 01 00 00 00.
RegData RegDword(std::uint32_t value) {
    RegData d{kRegDword, std::vector<std::uint8_t>(4)};
    detail::StoreLe32(d.bytes.data(), value);
    return d;
}

RegData RegBinary(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return {kRegBinary, {p, p + size}};
}

RegistryText ParseRegistryText(std::string_view text) {
    RegistryText result;
    // Owns the converted text that `text` then points into, so it has to live as long as the loop
    // below.
    std::string converted;
    bool utf16 = false;
    if (text.starts_with("\xFF\xFE")) {
        converted = Utf16LeToUtf8(text.substr(2));
        text = converted;
        utf16 = true;
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // Tested after the conversion, because a UTF-16LE line break ends in a zero byte and would not
    // be recognised in the raw text.
    result.endsWithLineBreak = text.ends_with('\n');
    // Points into result.keys. A std::map does not move its entries, so the pointer stays valid as
    // further keys are added.
    RegValues* current = nullptr;
    std::size_t pos = 0;
    std::size_t lineNumber = 0; // of the last physical line read
    bool seenContent = false;
    auto skip = [&](std::size_t at) {
        if (!result.skippedLines++)
            result.firstSkippedLine = at;
    };
    while (pos < text.size()) {
        // Gather one logical line: a trailing backslash continues it on the next.
        std::string line;
        bool tooLong = false;
        const std::size_t firstLine = lineNumber + 1;
        for (;;) {
            ++lineNumber;
            std::size_t end = text.find('\n', pos);
            std::string_view part =
                text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
            pos = end == std::string_view::npos ? text.size() : end + 1;
            if (part.ends_with('\r'))
                part.remove_suffix(1);
            // A non-empty line means this is a continuation, whose indentation is dropped:
            // "hex:01,\" followed by "  02" joins to "hex:01,02".
            if (!line.empty()) {
                std::size_t skip = part.find_first_not_of(" \t");
                part = skip == std::string_view::npos ? std::string_view{} : part.substr(skip);
            }
            if (line.size() + part.size() > kMaxLine)
                tooLong = true;
            else
                line += part;
            // On the last line of the text there is nothing to join, so the backslash stays; a hex
            // list cut off there is then refused and counted instead of being stored short.
            if (!line.ends_with('\\') || pos >= text.size() || tooLong)
                break;
            line.pop_back();
        }
        if (tooLong) {
            skip(firstLine);
            continue;
        }
        std::string_view l = line;
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t'))
            l.remove_suffix(1);
        if (l.empty())
            continue;
        const bool isHeader = l == "REGEDIT4" || l.starts_with("Windows Registry Editor Version");
        // Only the first line with content decides. A comment ahead of the format line leaves
        // `header` false.
        if (!seenContent)
            result.header = isHeader;
        seenContent = true;
        if (isHeader || l.starts_with(';'))
            continue;
        if (l.starts_with('[')) {
            // Refuses an unclosed bracket, an empty name and the "[-key]" form that asks for
            // deletion. Clearing `current` makes the values that follow count as skipped too,
            // instead of landing in the key before.
            if (!l.ends_with(']') || l.size() < 3 || l[1] == '-') {
                current = nullptr;
                skip(firstLine);
                continue;
            }
            // The entry exists from here on, even if no value follows. A key that appears twice is
            // merged, and the later value wins.
            current = &result.keys[std::string(l.substr(1, l.size() - 2))];
            continue;
        }
        std::string name;
        std::size_t p = 0;
        if (l.starts_with('@'))
            p = 1;
        else if (!l.starts_with('"') || !ReadQuoted(l, p, name)) {
            skip(firstLine);
            continue;
        }
        RegData data;
        // `p` is just past the name, where "=" must follow at once. A value ahead of any key has
        // nowhere to go and is skipped.
        if (!current || p >= l.size() || l[p] != '=' || !ReadData(l.substr(p + 1), utf16, data)) {
            skip(firstLine);
            continue;
        }
        (*current)[name] = std::move(data);
    }
    return result;
}

// Keys and values come out in map order, so equal contents always give the same text.
std::string WriteRegistryText(const RegKeys& keys, std::string_view root) {
    std::string out = "REGEDIT4\r\n\r\n";
    for (const auto& [path, values] : keys) {
        if (!Below(path, root))
            continue;
        out += "[" + path + "]\r\n";
        for (const auto& [name, data] : values) {
            if (name.empty())
                out += '@';
            else
                AppendQuoted(out, name);
            out += '=';
            if (IsPlainText(data)) {
                // Leaves out the terminating NUL, which RegString puts back on reading.
                AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(data.bytes.data()),
                                                   data.bytes.size() - 1));
            } else if (data.type == 4 && data.bytes.size() == 4) {
                // Only a value of exactly four bytes fits this form. One of type 4 with another
                // length goes to the branch below as "hex(4):", which keeps its bytes.
                char buf[16];
                std::uint32_t v = detail::LoadLe32(data.bytes.data());
                std::snprintf(buf, sizeof buf, "dword:%08x", v);
                out += buf;
            } else {
                if (data.type == 3) {
                    out += "hex:";
                } else {
                    char buf[24];
                    // The type is written in hexadecimal because ReadData reads it so: type 16
                    // becomes "hex(10):".
                    std::snprintf(buf, sizeof buf, "hex(%x):", data.type);
                    out += buf;
                }
                AppendHex(out, data.bytes);
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

} // namespace vaultine

/*
 * Unpacks a zlib-compressed table of numbered texts on first use and answers lookups from an
 * in-memory map. Parse splits the source into lines, Unescape decodes the text of each entry, and
 * a sink given by the caller decides what becomes of the pair. Loading and validation share this
 * parser and differ in their sinks: one fills the map, the other records the numbers already seen.
 * The map is not changed once built, so views into it stay valid until static destruction.
 */
#include "core/text/string_table.h"

#include <charconv>
#include <unordered_map>
#include <zlib.h>

namespace vaultine::text {

extern const std::uint8_t kStringTablePacked[];
extern const std::size_t kStringTablePackedSize;
extern const std::size_t kStringTableSize;

namespace {

// Undoes the C escapes the table file uses: \n \r \t \\ \" and octal \ooo.
bool Unescape(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i >= in.size())
            return false;
        switch (char e = in[i]) {
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case '\\':
        case '"':
            out.push_back(e);
            break;
        default: {
            if (e < '0' || e > '7')
                return false;
            // An octal escape takes one to three digits: \101 gives 1*64 + 0*8 + 1 = 65, an 'A',
            // while \18 stops after the 1 and leaves the 8 as plain text.
            int value = 0;
            std::size_t n = 0;
            while (n < 3 && i + n < in.size() && in[i + n] >= '0' && in[i + n] <= '7')
                value = value * 8 + (in[i + n++] - '0');
            // Three digits can reach 0777, but one byte holds at most 0377 (255), so \400 is
            // rejected.
            if (value > 0377)
                return false;
            out.push_back(static_cast<char>(value));
            // The for loop adds one more, so this stops on the last digit. n is at least 1 here
            // because e was an octal digit.
            i += n - 1;
        }
        }
    }
    return true;
}

template <class Sink> StringTableParse Parse(std::string_view source, Sink&& sink) {
    StringTableParse result;
    std::size_t lineNo = 0;
    std::string text;
    while (!source.empty()) {
        ++lineNo;
        std::size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t tab = line.find('\t');
        int number = 0;
        // Without a tab the range is empty and from_chars fails, so npos is not used as an offset.
        // The number must end exactly at the tab: "12a" and a leading space are both errors.
        auto [ptr, ec] =
            std::from_chars(line.data(), line.data() + (tab == line.npos ? 0 : tab), number);
        if (tab == line.npos || ec != std::errc{} || ptr != line.data() + tab ||
            !Unescape(line.substr(tab + 1), text)) {
            result.ok = false;
            result.error = "line " + std::to_string(lineNo) + ": " + std::string(line);
            return result;
        }
        if (!sink(number, text)) {
            result.ok = false;
            result.error =
                "line " + std::to_string(lineNo) + ": duplicate number " + std::to_string(number);
            return result;
        }
    }
    return result;
}

const std::unordered_map<int, std::string>& Table() {
    static const std::unordered_map<int, std::string> table = [] {
        std::unordered_map<int, std::string> t;
        // The table is compiled in and checked by the tests; a bad line only loses that line.
        std::string source(kStringTableSize, '\0');
        uLongf size = static_cast<uLongf>(source.size());
        // size goes in as the capacity of the buffer and comes back as the unpacked length. On
        // failure the table stays empty and lookups find nothing.
        if (uncompress(reinterpret_cast<Bytef*>(source.data()), &size, kStringTablePacked,
                       static_cast<uLong>(kStringTablePackedSize)) != Z_OK)
            return t;
        source.resize(size);
        // emplace keeps the text already stored, so a repeated number retains its first text here,
        // while ValidateStringTable reports it.
        Parse(source, [&](int n, const std::string& s) { return t.emplace(n, s).second || true; });
        return t;
    }();
    return table;
}

} // namespace

std::string_view LoadString(int number) {
    const auto& t = Table();
    auto it = t.find(number);
    return it == t.end() ? std::string_view{} : std::string_view(it->second);
}

bool HasString(int number) {
    return Table().count(number) != 0;
}

std::size_t StringCount() {
    return Table().size();
}

StringTableParse ValidateStringTable(std::string_view source) {
    std::unordered_map<int, bool> seen;
    return Parse(source, [&](int n, const std::string&) { return seen.emplace(n, true).second; });
}

} // namespace vaultine::text

#pragma once
// The numbered string table: every text the program shows or logs, looked up by number.
#include <string>
#include <string_view>

namespace vaultine::text {

// The text stored under `number`, or an empty view when the table has none.
std::string_view LoadString(int number);

// Whether the table holds a text under `number` (an empty text counts).
bool HasString(int number);

// Number of texts in the table.
std::size_t StringCount();

// Parses one table source (the format of res/strings.txt); exposed for tests and the fuzzer.
// Returns false and names the first bad line in `error` when the source is malformed.
struct StringTableParse {
    bool ok = true;
    std::string error;
};
StringTableParse ValidateStringTable(std::string_view source);

} // namespace vaultine::text

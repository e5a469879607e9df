#pragma once
// The name patterns of the filters: '*' any run of characters, '?' one character, "[...]" one
// character of a set (ranges "a-z" in either direction, '!' or '^' first inverts, '\' takes the
// next character literally), '\' outside a set takes the next character literally, any other
// character itself. Characters are UTF-8 code points (a byte that is not valid UTF-8 counts as
// one character). A malformed pattern (an empty set, a set or an escape running to the end)
// matches nothing.
#include <string_view>

namespace vaultine {

// True when the whole of `text` matches the whole of `pattern`.
bool MatchPattern(std::string_view pattern, std::string_view text);

} // namespace vaultine

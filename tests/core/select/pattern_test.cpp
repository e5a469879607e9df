#include "core/select/pattern.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vaultine {
namespace {

TEST(MatchPattern, Table) {
    struct Case {
        const char* pattern;
        std::string text;
        bool match;
    };
    const std::vector<Case> cases = {
        {"*", "", true},
        {"*", "anything at all", true},
        {"", "", true},
        {"", "a", false},
        {"*.TXT", "READ.TXT", true},
        {"*.TXT", "READ.TXT.BAK", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyyd", false},
        {"*ab", "aab", true},        // the star must give back what it took
        {"[!a-c]*", "apple", false}, // inverted set
        {"[!a-c]*", "dog", true},
        {"[^a-c]*", "dog", true}, // caret inverts too
        {"[z-a]x", "mx", true},   // a backwards range is the same range
        {"[z-a]x", "Mx", false},
        {"[abc]", "b", true},
        {"[abc]", "d", false},
        {"[a-]", "-", true},    // a hyphen before the end is itself
        {"[\\]]x", "]x", true}, // an escaped bracket inside a set
        {"[\\!a]", "!", true},
        {"a\\*c", "a*c", true}, // escapes outside a set
        {"a\\*c", "abc", false},
        {"\\\\x", "\\x", true},
        {"[]", "x", false}, // malformed: empty set
        {"[]x", "]x", false},
        {"[!]", "x", false},
        {"[abc", "a", false},      // malformed: set runs to the end
        {"abc\\", "abc\\", false}, // malformed: escape at the end
        {"[a\\", "a", false},
        {"x[]", "", false},      // malformed even where the text fails first
        {"?", "\xC3\xA9", true}, // one character, two bytes
        {"??", "\xC3\xA9", false},
        {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
        {"?", "\xFF", true}, // an invalid byte is one character
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(c.pattern, c.text), c.match)
            << "pattern '" << c.pattern << "' text '" << c.text << "'";
}

TEST(MatchPattern, ManyStarsOnALongText) {
    std::string text(20000, 'a');
    EXPECT_FALSE(MatchPattern("*a*a*a*a*a*a*a*a*b", text));
    EXPECT_TRUE(MatchPattern("*a*a*a*a*a*a*a*a", text));
}

} // namespace
} // namespace vaultine

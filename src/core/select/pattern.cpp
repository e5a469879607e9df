/*
 * Matches a whole name against a whole wildcard pattern. MatchPattern decodes both strings into
 * code points, has Compile turn the pattern into tokens, and walks tokens and text with one index
 * each. Decoding first is what lets '?' or a set take a character of several bytes in one step.
 * Code points are compared as they are, so upper and lower case differ here.
 */
#include "core/select/pattern.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vaultine {

namespace {

// The code point at `pos` and its length in bytes; an invalid sequence is its first byte alone.
std::pair<char32_t, std::size_t> DecodeAt(std::string_view s, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. Zero marks a
    // byte that cannot start a sequence.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length <= 1 || pos + length > s.size())
        return {lead, 1};
    // Drops the length bits. For 0xC3 0xA9 the mask is 0x1F, leaving 3; then 3 << 6 | 0x29 gives
    // 0xE9.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return {lead, 1};
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // The smallest code point each length may carry. 0xC0 0xAF would give 0x2F, below 0x80, so it
    // is not taken as one character.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {lead, 1};
    return {cp, length};
}

std::vector<char32_t> Decode(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        auto [cp, length] = DecodeAt(s, pos);
        out.push_back(cp);
        pos += length;
    }
    return out;
}

struct Token {
    enum Kind { Star, Any, Literal, Set };
    explicit Token(Kind k, char32_t c = 0) : kind(k), literal(c) {}

    Kind kind;
    char32_t literal;
    bool inverted = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool Matches(char32_t c) const {
        switch (kind) {
        case Any:
            return true;
        case Literal:
            return c == literal;
        case Set: {
            bool in = false;
            for (auto [low, high] : ranges)
                in = in || (low <= c && c <= high);
            return in != inverted;
        }
        case Star:
            break;
        }
        return false;
    }
};

// The pattern as tokens; nothing when it is malformed.
std::optional<std::vector<Token>> Compile(const std::vector<char32_t>& p) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < p.size()) {
        char32_t c = p[i++];
        if (c == '*') {
            // A run of stars means the same as one, so "a**b" compiles like "a*b".
            if (tokens.empty() || tokens.back().kind != Token::Star)
                tokens.emplace_back(Token::Star);
        } else if (c == '?') {
            tokens.emplace_back(Token::Any);
        } else if (c == '\\') {
            if (i == p.size())
                return std::nullopt;
            tokens.emplace_back(Token::Literal, p[i++]);
        } else if (c == '[') {
            Token set(Token::Set);
            if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
                set.inverted = true;
                ++i;
            }
            // One member: a character, escaped or not.
            auto member = [&]() -> std::optional<char32_t> {
                if (i < p.size() && p[i] == '\\')
                    ++i;
                if (i == p.size())
                    return std::nullopt;
                return p[i++];
            };
            for (;;) {
                if (i == p.size())
                    return std::nullopt;
                // A ']' closes the set even in first place, so a set that should hold one needs
                // "\]".
                if (p[i] == ']') {
                    ++i;
                    break;
                }
                std::optional<char32_t> low = member();
                if (!low)
                    return std::nullopt;
                char32_t high = *low;
                // A '-' right before the closing ']' is an ordinary member: "[a-]" holds 'a' and
                // '-'.
                if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
                    ++i;
                    std::optional<char32_t> end = member();
                    if (!end)
                        return std::nullopt;
                    high = *end;
                }
                if (high < *low)
                    std::swap(*low, high);
                set.ranges.emplace_back(*low, high);
            }
            if (set.ranges.empty())
                return std::nullopt;
            tokens.push_back(std::move(set));
        } else {
            tokens.emplace_back(Token::Literal, c);
        }
    }
    return tokens;
}

} // namespace

bool MatchPattern(std::string_view pattern, std::string_view text) {
    std::optional<std::vector<Token>> tokens = Compile(Decode(pattern));
    if (!tokens)
        return false;
    std::vector<char32_t> t = Decode(text);
    const std::vector<Token>& p = *tokens;
    // Greedy matching that backs up to the last star: linear in practice, never exponential.
    std::size_t pi = 0, ti = 0;
    std::optional<std::size_t> star;
    std::size_t starText = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi].kind == Token::Star) {
            // The star first takes nothing; its place and the text position are kept for a retry.
            star = pi++;
            starText = ti;
        } else if (pi < p.size() && p[pi].Matches(t[ti])) {
            ++pi;
            ++ti;
        } else if (star) {
            // Lets the last star take one more character. With "a*bc" on "abbc", 'c' fails at the
            // second 'b', the star swallows the first 'b', and the retry from text index 2
            // succeeds.
            pi = *star + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, and stars left over match the empty rest.
    while (pi < p.size() && p[pi].kind == Token::Star)
        ++pi;
    return pi == p.size();
}

} // namespace vaultine

/*
 * Expands printf-style texts from typed arguments. FormatText walks the format, gathers each
 * conversion into a Conversion and hands it with the next argument to FormatOne, which writes
 * text, a character or a number. Numbers go to FormatPlainNumber where it is built in, and to
 * snprintf with a rebuilt format when it declines or is left out. Both ways take the value from
 * SignedValue or UnsignedValue, so they agree on it.
 */
#include "core/text/format.h"

#include "core/text/string_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <vector>

namespace vaultine::text {

// Reading a value with the other signedness keeps its 64 bits: a signed -1 comes out of AsUnsigned
// as 18446744073709551615. A text argument gives 0 in both.
std::int64_t FormatArg::AsSigned() const {
    return kind_ == Kind::Unsigned ? static_cast<std::int64_t>(unsigned_) : signed_;
}

std::uint64_t FormatArg::AsUnsigned() const {
    return kind_ == Kind::Signed ? static_cast<std::uint64_t>(signed_) : unsigned_;
}

namespace {

struct Conversion {
    std::string flags;
    // Here and for the precision -1 means not given. The precision needs the distinction: "%.s"
    // sets it to 0 and prints no text at all, while "%s" prints all of it.
    int width = -1;
    int precision = -1;
    int lengthLongs = 0; // number of 'l' modifiers
    char conversion = 0;
};

void Pad(std::string& out, std::string_view body, const Conversion& conv) {
    std::size_t width = conv.width > 0 ? static_cast<std::size_t>(conv.width) : 0;
    bool left = conv.flags.find('-') != std::string::npos;
    if (!left && body.size() < width)
        out.append(width - body.size(), ' ');
    out.append(body);
    if (left && body.size() < width)
        out.append(width - body.size(), ' ');
}

// The value of a conversion as the C library would take it: an int argument keeps the width of
// the conversion it was meant for.
long long SignedValue(const Conversion& conv, const FormatArg& arg) {
    long long value = static_cast<long long>(arg.AsSigned());
    // An unsigned 4294967295 prints as -1 with %d and as 4294967295 with %ld. A signed argument is
    // not narrowed.
    if (conv.lengthLongs == 0 && arg.kind() == FormatArg::Kind::Unsigned)
        value = static_cast<int>(static_cast<unsigned>(arg.AsUnsigned()));
    return value;
}

unsigned long long UnsignedValue(const Conversion& conv, const FormatArg& arg) {
    // An int of -1 arrives here widened to 64 one-bits; for a plain %u the cut to 32 bits gives
    // the expected 4294967295.
    unsigned long long value = arg.AsUnsigned();
    if (conv.lengthLongs == 0 || (conv.lengthLongs == 1 && sizeof(long) == 4))
        value = static_cast<unsigned>(value);
    return value;
}

#ifndef VAULTINE_COMPACT
// The usual conversions (a width, the '-' or '0' flag, no precision) written directly: building
// a format and calling snprintf for each number cost more than everything else in a listing.
// False for anything else, which snprintf writes.
bool FormatPlainNumber(std::string& out, const Conversion& conv, const FormatArg& arg) {
    if (conv.precision >= 0 || conv.flags.find_first_not_of("-0") != std::string::npos)
        return false;
    // The longest result is a 64-bit value in octal, 22 digits, so to_chars cannot run out of
    // room.
    char digits[32];
    char* begin = digits;
    std::to_chars_result r{};
    switch (conv.conversion) {
    case 'd':
    case 'i':
        r = std::to_chars(begin, std::end(digits), SignedValue(conv, arg));
        break;
    case 'u':
        r = std::to_chars(begin, std::end(digits), UnsignedValue(conv, arg));
        break;
    case 'x':
    case 'X':
        r = std::to_chars(begin, std::end(digits), UnsignedValue(conv, arg), 16);
        if (conv.conversion == 'X')
            std::transform(begin, r.ptr, begin,
                           [](char c) { return c >= 'a' ? c - 'a' + 'A' : c; });
        break;
    case 'o':
        r = std::to_chars(begin, std::end(digits), UnsignedValue(conv, arg), 8);
        break;
    default:
        return false;
    }
    std::string_view body(begin, static_cast<std::size_t>(r.ptr - begin));
    const bool left = conv.flags.find('-') != std::string::npos;
    const std::size_t width = conv.width > 0 ? static_cast<std::size_t>(conv.width) : 0;
    // The '-' flag wins over '0', as in C, since zeros to the right would change the number.
    if (!left && conv.flags.find('0') != std::string::npos && body.size() < width) {
        // Zeros go after the sign.
        if (body.front() == '-') {
            out.push_back('-');
            body.remove_prefix(1);
            // The sign takes one place of the width: -42 in width 6 needs 6 - 1 - 2 = 3 zeros and
            // gives -00042.
            out.append(width - 1 - body.size(), '0');
        } else {
            out.append(width - body.size(), '0');
        }
        out.append(body);
        return true;
    }
    Pad(out, body, conv);
    return true;
}
#endif

void FormatNumber(std::string& out, const Conversion& conv, const FormatArg& arg) {
#ifndef VAULTINE_COMPACT // the self-extracting stub lists little and keeps its size instead
    if (FormatPlainNumber(out, conv, arg))
        return;
#endif
    std::string fmt = "%" + conv.flags;
    if (conv.width >= 0)
        fmt += std::to_string(conv.width);
    if (conv.precision >= 0)
        fmt += "." + std::to_string(conv.precision);
    char buffer[1100]; // widths and precisions are capped at 1000, so this always fits
    int n = 0;
    switch (conv.conversion) {
    case 'd':
    case 'i':
        // The value is passed as long long whatever the text asked for, so the rebuilt format must
        // carry "ll" to match it.
        fmt += "lld";
        n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), SignedValue(conv, arg));
        break;
    default: // u, x, X, o
        fmt += "ll";
        fmt += conv.conversion;
        n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), UnsignedValue(conv, arg));
        break;
    }
    // snprintf returns the length it wanted, not the length it wrote, hence the limit to the
    // buffer. A negative result adds nothing.
    if (n > 0)
        out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

void FormatOne(std::string& out, const Conversion& conv, const FormatArg* arg) {
    if (!arg)
        return;
    switch (conv.conversion) {
    case 's': {
        std::string body;
        if (arg->kind() == FormatArg::Kind::Text)
            body = arg->text();
        else if (arg->kind() == FormatArg::Kind::Signed)
            body = std::to_string(arg->AsSigned());
        else
            body = std::to_string(arg->AsUnsigned());
        // The precision counts bytes, so it can cut a UTF-8 character of several bytes in two.
        if (conv.precision >= 0 && body.size() > static_cast<std::size_t>(conv.precision))
            body.resize(conv.precision);
        Pad(out, body, conv);
        break;
    }
    case 'c': {
        char c = arg->kind() == FormatArg::Kind::Text
                     ? (arg->text().empty() ? '\0' : arg->text().front())
                     : static_cast<char>(arg->AsUnsigned());
        // A zero character or an empty text prints no character, but the width is still filled
        // with blanks.
        Pad(out, std::string_view(&c, c ? 1 : 0), conv);
        break;
    }
    default:
        if (arg->kind() == FormatArg::Kind::Text)
            Pad(out, arg->text(), conv);
        else
            FormatNumber(out, conv, *arg);
    }
}

} // namespace

std::string FormatText(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // Marks the '%', so that an unknown conversion such as "%5y" can be copied out whole.
        std::size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out.push_back('%');
            continue;
        }
        Conversion conv;
        // Flags are read before the width, so the '0' of "%08d" becomes a flag and the width is 8.
        while (i < format.size() &&
               std::string_view("-+ 0#").find(format[i]) != std::string_view::npos)
            conv.flags.push_back(format[i++]);
        auto readNumber = [&](int& into) {
            if (i >= format.size() || format[i] < '0' || format[i] > '9')
                return;
            // The limit applies after each digit, so a long run of digits cannot overflow the int:
            // "99999" goes 9, 99, 999, 1000, 1000.
            into = 0;
            for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
                into = std::min(into * 10 + (format[i] - '0'), 1000);
        };
        readNumber(conv.width);
        if (i < format.size() && format[i] == '.') {
            ++i;
            conv.precision = 0;
            readNumber(conv.precision);
        }
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h' || format[i] == 'z')) {
            conv.lengthLongs += format[i] == 'l';
            ++i;
        }
        if (i >= format.size() ||
            std::string_view("diuxXocs").find(format[i]) == std::string_view::npos) {
            // Not a conversion we know: keep the text as it stands, consume no argument.
            out.append(format.substr(start, (i < format.size() ? i + 1 : i) - start));
            continue;
        }
        conv.conversion = format[i];
        // Once the arguments have run out a null goes in, and `next` stays at the end instead of
        // moving past it.
        FormatOne(out, conv, next != args.end() ? &*next : nullptr);
        if (next != args.end())
            ++next;
    }
    return out;
}

std::string FormatString(int number, std::initializer_list<FormatArg> args) {
    return FormatText(LoadString(number), args);
}

} // namespace vaultine::text

#include "term/key_input.h"

#include "core/config/key_file.h"
#include "core/config/key_set.h"
#include "core/container/entry_names.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace vaultine::cli {

namespace {

// One line from a descriptor, without its line end.
std::optional<SecretString> ReadLineFrom(int fd) {
    SecretString line;
    char c;
    for (;;) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
    if (line.empty())
        return std::nullopt;
    return line;
}

// Typed text as key bytes, one byte a character as keys have always been taken (the desktop
// program takes its key fields the same way): in UTF-8 text each character up to U+00FF is that
// byte and any other is '?'; text that is not UTF-8 is taken byte for byte.
SecretString OneBytePerCharacter(std::string_view text) {
    if (!IsValidUtf8(text))
        return SecretString(text);
    SecretString out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (length == 2 && c <= 0xC3) // U+0080 to U+00FF
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (text[i + 1] & 0x3F)));
        else
            out.push_back(length == 1 ? static_cast<char>(c) : '?');
        i += length;
    }
    return out;
}

} // namespace

std::optional<SecretString> KeyTextToHex(std::string_view text, std::size_t n, bool hex) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    if (hex) {
        if (!IsHexText(text) || text.size() > 2 * n)
            return std::nullopt;
        SecretString digits(text);
        digits.resize(2 * n, '0');
        for (std::size_t i = 0; i < digits.size(); ++i)
            digits[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
        return digits;
    }
    return TypedKeyHexText(OneBytePerCharacter(text).view(), n);
}

namespace {

// The key as 2n hexadecimal digits, as a key file or the user gives it.
std::optional<SecretString> ObtainKeyHex(TerminalHost& host, const KeyOptions& o, std::size_t n,
                                         bool confirm) {
#ifndef VAULTINE_COMPACT
    // The self-extracting stub has no option for key files, and the path handling they bring
    // would not fit in it.
    if (!o.keyFile.empty()) {
        std::optional<SecretString> key = GetKeyFilePassword(host, o.keyFile, o.keyNumber, n);
        if (!key && GetLastErrorNumber() == 0) // otherwise the engine has said why
            host.Print("error: " + o.keyFile + " holds no key number " +
                       std::to_string(o.keyNumber) + " of " + std::to_string(n) + " bytes");
        return key;
    }
#endif
    std::optional<SecretString> text;
    if (o.fromStdin)
        text = ReadLineFrom(STDIN_FILENO);
    else if (o.fd >= 0)
        text = ReadLineFrom(o.fd);
    else {
        text = ReadSecret("Key: ");
        if (text && confirm) {
            const std::optional<SecretString> again = ReadSecret("Repeat the key: ");
            if (!again || !(*again == *text)) {
                host.Print("error: the keys do not match");
                return std::nullopt;
            }
        }
        if (!text && !StdinIsTerminal()) {
            host.Print("error: no key: standard input is not a terminal; use --key-stdin, "
                       "--key-fd or --key-file");
            return std::nullopt;
        }
    }
    if (!text) {
        host.Print("error: no key given");
        return std::nullopt;
    }
    std::optional<SecretString> hex = KeyTextToHex(text->view(), n, o.hex);
    if (!hex)
        host.Print(o.hex ? "error: the key must be at most " + std::to_string(2 * n) +
                               " hexadecimal digits"
                         : "error: the key is empty");
    return hex;
}

} // namespace

std::optional<SecretBytes> ObtainKey(TerminalHost& host, const KeyOptions& o, std::size_t n,
                                     bool confirm) {
    const std::optional<SecretString> hex = ObtainKeyHex(host, o, n, confirm);
    if (!hex)
        return std::nullopt;
    return SecretBytes::FromHex(hex->view(), n);
}

} // namespace vaultine::cli

#pragma once
// Where the command-line tool takes a key from: a prompt without echo, standard input, a file
// descriptor, or a key file and number. Never from an argument, where every user of the machine
// could read it.
#include "core/crypto/secret_bytes.h"
#include "core/crypto/secret_string.h"
#include "term/terminal_host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine::cli {

struct KeyOptions {
    bool fromStdin = false;
    int fd = -1;
    std::string keyFile;
    std::uint64_t keyNumber = 0;
    bool hex = false;
    std::size_t length = 0; // a key file's key length when it cannot be inferred
};

// The key of n bytes, as bytes that wipe themselves; `confirm` asks twice at a prompt. Nothing
// (after a message) when no usable key could be had.
std::optional<SecretBytes> ObtainKey(TerminalHost& host, const KeyOptions& options, std::size_t n,
                                     bool confirm);

// Typed key text as 2n hex digits: the text's bytes zero-filled (or, with `hex`, its digits).
std::optional<SecretString> KeyTextToHex(std::string_view text, std::size_t n, bool hex);

} // namespace vaultine::cli

#pragma once
// Taking a key out of a key file by its number: the dialog shows the key file (the "KeyFile"
// setting, or another one chosen with "&Browse"), its number of keys of the wanted length and its
// digest, and the key of the number typed in.
#include "core/crypto/secret_string.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace vaultine::gui {

// The chosen key as 2 * n hexadecimal digits; the dialog's key file becomes the "KeyFile"
// setting. Nothing when cancelled.
std::optional<SecretString> ChooseKeyFileKey(QWidget* owner, std::uint8_t cipherCode,
                                             std::size_t n);

} // namespace vaultine::gui

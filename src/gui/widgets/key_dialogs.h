#pragma once
// The hexadecimal key editor and the key confirmation dialog of the key pages. Keys travel as
// upper-case hexadecimal text of 2 * n digits; typed keys are their first n characters as bytes,
// zero bytes up to n.
#include "core/crypto/secret_string.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

class QWidget;

namespace vaultine::gui {

// The editor on the key `hex` of the slot of `cipherCode` (n bytes). On OK `hex` holds the edited
// key and the result is true. "&Random" is offered only when the key is for encrypting.
bool EditKey(QWidget* owner, std::uint8_t cipherCode, std::size_t n, SecretString& hex,
             bool encrypting);

// Asks for the key again; true when the same n bytes were typed (or entered with "&Hex" or
// "&Default"), false when cancelled.
bool ConfirmKey(QWidget* owner, std::uint8_t cipherCode, std::size_t n, std::string_view hex,
                bool encrypting);

// A typed key as 2 * n hexadecimal digits, and the bytes of such a key as a field shows them
// (up to the first zero byte).
SecretString TypedKeyHex(const QString& typed, std::size_t n);
QString KeyFieldText(std::string_view hex, std::size_t n);

// The stored key of a cipher code as hexadecimal, empty when there is none.
SecretString StoredKeyHex(std::uint8_t cipherCode);

} // namespace vaultine::gui

#pragma once
// "Test Vector (1024 Bytes Maximum)": one buffer of 1024 bytes encrypted or decrypted with the
// cipher of a key slot, with the key, IV and texts typed and shown in hexadecimal or as text.
#include <cstdint>

class QDialog;
class QWidget;

namespace vaultine::gui {

// The dialog for cipher code 1, 2 or 4 to 9, not yet shown; the caller runs it.
QDialog* MakeTestVectorDialog(QWidget* owner, std::uint8_t cipherCode);
// Runs it modally.
void RunTestVectors(QWidget* owner, std::uint8_t cipherCode);

} // namespace vaultine::gui

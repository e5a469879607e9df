#pragma once
// The controls the wizard pages share: combo boxes, check boxes and the wipe-passes spin box
// that write their setting the moment they change, and the key entry of the key pages.
#include "core/crypto/secret_bytes.h"
#include "core/crypto/secret_string.h"

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

namespace vaultine::gui {

// A combo box of the first `count` parts of string `parts` (all when 0), showing `setting` and
// writing it on every change; `changed` runs after.
QComboBox* SettingCombo(QWidget* parent, int parts, std::uint32_t& setting, int count = 0,
                        std::function<void()> changed = {});
// A check box for `setting` (1 checked), or for one bit of it.
QCheckBox* SettingCheck(QWidget* parent, int title, std::uint32_t& setting, std::uint32_t bit = 0,
                        std::function<void()> changed = {});
// The wipe-passes spin box: 1 to 10, wrapping round; its value is written when the page ends.
QSpinBox* PassesSpin(QWidget* parent, std::uint32_t passes);

// The key entry of the key pages: a masked field with "&Hex" and "&Default" and the key-length
// label. A key set through "&Hex" or "&Default" is kept byte for byte until the field is typed in.
class KeyEntry : public QWidget {
    Q_OBJECT
  public:
    // `label` names the field ("Key:" when 0, none when negative).
    explicit KeyEntry(bool encrypting, QWidget* parent, int label = 0);
    // The slot and length of the key; no cipher (n 0) disables the entry.
    void SetCipher(std::uint8_t code, std::size_t n);
    void Clear();
    // Nothing typed and no key set through "&Hex" or "&Default".
    bool IsEmpty() const;
    // Shows the key `hex` (2 * n digits) as if "&Hex" had set it.
    void Set(std::string_view hex);
    // The key as 2 * n hexadecimal digits: the first n characters typed, zero bytes up to n.
    SecretString Hex() const;
    // The same key as the bytes a job takes.
    SecretBytes Key() const;
    QLineEdit* field() const { return field_; }
    QPushButton* hexButton() const { return hex_; }
    QPushButton* defaultButton() const { return default_; }
    QLabel* lengthLabel() const { return length_; }
    void EditHex();
    void UseDefault();
    std::size_t length() const { return n_; }
    std::uint8_t code() const { return code_; }

  signals:
    void edited(); // "&Hex" or "&Default" set the key

  private:
    bool encrypting_;
    std::uint8_t code_ = 0;
    std::size_t n_ = 0;
    std::optional<SecretString> exact_; // the key "&Hex" or "&Default" set
    QLineEdit* field_;
    QPushButton* hex_;
    QPushButton* default_;
    QLabel* length_;
};

// A page menu's submenu `title` whose entries choose the combo box's entries in order (the one
// in force checked), and an entry that toggles a check box.
void AddChoiceMenu(QMenu& menu, int title, QComboBox* combo, std::initializer_list<int> entries);
void AddToggleEntry(QMenu& menu, int title, QCheckBox* box);
// The "Logging" and "Threading" submenus over their combo boxes.
void AddLoggingAndThreading(QMenu& menu, QComboBox* logging, QComboBox* threading);

// "Key Length: ..." of a key length.
QString KeyLengthText(std::size_t n);

} // namespace vaultine::gui

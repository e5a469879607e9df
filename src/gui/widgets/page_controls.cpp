/*
 * Builds the controls that pages share and ties them to their data. Combos and check boxes write
 * each change straight into a setting held by reference, then call an optional callback; the menu
 * helpers drive those same controls, so a menu choice takes the same path as a click. KeyEntry
 * holds a key either as typed text or as exact digits set by the program, and typing discards the
 * exact ones.
 */
#include "gui/widgets/page_controls.h"

#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/io/hex_text.h"
#include "core/text/string_ids.h"
#include "gui/base/texts.h"
#include "gui/widgets/key_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

namespace vaultine::gui {

QComboBox* SettingCombo(QWidget* parent, int parts, std::uint32_t& setting, int count,
                        std::function<void()> changed) {
    auto* combo = new QComboBox(parent);
    QStringList entries = Parts(parts);
    // A positive count keeps only the first entries; 0 keeps them all.
    if (count > 0)
        entries = entries.mid(0, count);
    combo->addItems(entries);
    // A value beyond the entries shows the first one, yet the setting keeps its value until the
    // user chooses: 7 with three entries shows entry 0 and stays 7. Connecting the signal only
    // afterwards keeps this step from writing back.
    combo->setCurrentIndex(
        setting < static_cast<std::uint32_t>(entries.size()) ? static_cast<int>(setting) : 0);
    QObject::connect(combo, &QComboBox::currentIndexChanged, parent,
                     [&setting, changed](int index) {
                         // Qt reports -1 when nothing is selected, which must not be stored as an
                         // unsigned setting.
                         if (index < 0)
                             return;
                         setting = static_cast<std::uint32_t>(index);
                         if (changed)
                             changed();
                     });
    return combo;
}

QCheckBox* SettingCheck(QWidget* parent, int title, std::uint32_t& setting, std::uint32_t bit,
                        std::function<void()> changed) {
    auto* box = new QCheckBox(S(title), parent);
    // With a bit the box stands for that bit alone: for setting 5 and bit 4 it is checked, and
    // unchecking leaves 1. With bit 0 it stands for the whole value, stored as 1 or 0.
    box->setChecked(bit ? (setting & bit) != 0 : setting != 0);
    QObject::connect(box, &QCheckBox::toggled, parent, [&setting, bit, changed](bool on) {
        if (bit)
            setting = on ? (setting | bit) : (setting & ~bit);
        else
            setting = on ? 1 : 0;
        if (changed)
            changed();
    });
    return box;
}

QSpinBox* PassesSpin(QWidget* parent, std::uint32_t passes) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(1, 10);
    // Stepping up from 10 leads to 1 and back. A stored value outside the range is clamped first,
    // so 0 shows as 1 and 25 as 10.
    spin->setWrapping(true);
    spin->setValue(static_cast<int>(std::clamp<std::uint32_t>(passes, 1, 10)));
    return spin;
}

// The titles must be in the order of the combo's entries, because the position of each is used as
// the combo index.
void AddChoiceMenu(QMenu& menu, int title, QComboBox* combo, std::initializer_list<int> entries) {
    QMenu* sub = menu.addMenu(S(title));
    int index = 0;
    for (int entry : entries) {
        QAction* a =
            sub->addAction(S(entry), combo, [combo, index] { combo->setCurrentIndex(index); });
        // Check mark and enabled state are read once, while the menu is built, so it has to be
        // built anew each time it opens.
        a->setCheckable(true);
        a->setChecked(combo->currentIndex() == index);
        a->setEnabled(combo->isEnabled());
        ++index;
    }
}

void AddToggleEntry(QMenu& menu, int title, QCheckBox* box) {
    QAction* a = menu.addAction(S(title), box, &QCheckBox::toggle);
    a->setCheckable(true);
    a->setChecked(box->isChecked());
    a->setEnabled(box->isEnabled());
}

void AddLoggingAndThreading(QMenu& menu, QComboBox* logging, QComboBox* threading) {
    AddChoiceMenu(menu, text::kStrMenuLogging, logging,
                  {text::kStrMenuLogNothing, text::kStrMenuSummaryOnly, text::kStrMenuFullStatus});
    AddChoiceMenu(menu, text::kStrMenuThreading, threading,
                  {text::kStrMenuLowestPriority, text::kStrMenuNormalPriority,
                   text::kStrMenuHighestPriority});
}

QString KeyLengthText(std::size_t n) {
    switch (n) {
    case 0:
        return S(text::kStrKeyLength0);
    case 8:
        return S(text::kStrKeyLength8);
    case 16:
        return S(text::kStrKeyLength16);
    case 24:
        return S(text::kStrKeyLength24);
    case 56:
        return S(text::kStrKeyLength56);
    // Lengths without a text of their own have their number put into a common one, as 32 does.
    default:
        return F(text::kStrKeyLengthFmt, {static_cast<int>(n)});
    }
}

KeyEntry::KeyEntry(bool encrypting, QWidget* parent, int label)
    : QWidget(parent), encrypting_(encrypting), field_(new QLineEdit(this)),
      hex_(new QPushButton(S(text::kStrHexAmp), this)),
      default_(new QPushButton(S(text::kStrDefaultAmp), this)), length_(new QLabel(this)) {
    field_->setObjectName(QStringLiteral("key"));
    hex_->setObjectName(QStringLiteral("hex"));
    default_->setObjectName(QStringLiteral("default"));
    length_->setObjectName(QStringLiteral("keyLength"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setMaxLength(112);
    hex_->setAutoDefault(false);
    default_->setAutoDefault(false);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // A negative label leaves the name out, 0 takes the usual key label, and any other value is
    // the id of the text to use.
    if (label >= 0) {
        auto* name = new QLabel(S(label ? label : text::kStrKeyLabel), this);
        name->setBuddy(field_);
        grid->addWidget(name, 0, 0);
    }
    grid->addWidget(field_, 0, 1);
    grid->addWidget(hex_, 0, 2);
    grid->addWidget(default_, 0, 3);
    grid->addWidget(length_, 1, 1);
    // textEdited comes only from the user's typing and not from setText, so Set can fill the field
    // without losing the exact digits.
    connect(field_, &QLineEdit::textEdited, this, [this] { exact_.reset(); });
    connect(hex_, &QPushButton::clicked, this, &KeyEntry::EditHex);
    connect(default_, &QPushButton::clicked, this, &KeyEntry::UseDefault);
}

void KeyEntry::SetCipher(std::uint8_t code, std::size_t n) {
    code_ = code;
    n_ = n;
    length_->setText(KeyLengthText(n));
    field_->setEnabled(n > 0);
    hex_->setEnabled(n > 0);
    // The login state is read at this moment; after a later login the button changes only when
    // SetCipher is called again.
    default_->setEnabled(n > 0 && App().loggedIn);
}

void KeyEntry::Clear() {
    field_->clear();
    // Clearing the field does not emit textEdited, so the exact key has to be dropped here as
    // well.
    exact_.reset();
}

bool KeyEntry::IsEmpty() const {
    return !exact_ && field_->text().isEmpty();
}

SecretString KeyEntry::Hex() const {
    // The exact digits win over the text, which is only a display form of a key that was set.
    if (exact_)
        return *exact_;
    return TypedKeyHex(field_->text(), n_);
}

SecretBytes KeyEntry::Key() const {
    return SecretBytes::FromHex(Hex().view(), n_);
}

void KeyEntry::Set(std::string_view hex) {
    field_->setText(KeyFieldText(hex, n_));
    exact_.emplace(hex);
    emit edited();
}

void KeyEntry::EditHex() {
    if (n_ == 0)
        return;
    // The editor works on a copy, so cancelling it leaves the entry as it was.
    SecretString hex = Hex();
    if (EditKey(this, code_, n_, hex, encrypting_))
        Set(hex.view());
}

void KeyEntry::UseDefault() {
    if (n_ == 0 || !App().loggedIn)
        return;
    SecretString hex = StoredKeyHex(code_);
    // Fits the stored key to the cipher's length: for 16 bytes, 40 digits are cut to 32 and 20
    // digits get 12 zeros at the end.
    hex.resize(2 * n_, '0');
    Set(hex.view());
}

} // namespace vaultine::gui

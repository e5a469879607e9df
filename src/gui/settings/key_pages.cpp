// The "&Algorithms" and "&Keys" pages of "Encryption Settings": the key length and number of keys
// of the chosen cipher with its test vectors, and the stored key of a slot, typed twice.
#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/config/login_key.h"
#include "core/crypto/cipher_table.h"
#include "core/text/string_ids.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/settings/settings_pages.h"
#include "gui/widgets/cipher_menu.h"
#include "gui/widgets/page_controls.h"
#include "gui/widgets/test_vector_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace vaultine::gui {

namespace {

// "Different Keys:" of a key length: 2 to the power 8n, as fixed text.
int KeysCountText(std::size_t n) {
    // A length without its own case falls to the text for 0, which is also what "no encryption"
    // shows, so a cipher with another key length needs a new case here.
    switch (n) {
    case 8:
        return text::kStrKeysCount8;
    case 16:
        return text::kStrKeysCount16;
    case 24:
        return text::kStrKeysCount24;
    case 56:
        return text::kStrKeysCount56;
    default:
        return text::kStrKeysCount0;
    }
}

// Adds two labels that hold no state of their own: each Refresh works them out again from the
// working settings, so they follow a choice of cipher before it is applied.
class AlgorithmsPage : public SettingsPage {
  public:
    AlgorithmsPage(const PageTable& table, QWidget* parent)
        : SettingsPage(table, parent), length_(new QLabel(this)), count_(new QLabel(this)) {
        length_->setObjectName(QStringLiteral("keyLength"));
        count_->setObjectName(QStringLiteral("differentKeys"));
        grid()->addWidget(length_, NextRow(), 0, 1, 3);
        grid()->addWidget(count_, NextRow(), 0, 1, 3);
    }

  protected:
    void Refresh() override {
        SettingsPage::Refresh();
        const EncryptionSettings& e = working().encryption;
        // The order is a choice of Triple-DES only.
        if (auto* order = findChild<QComboBox*>(QStringLiteral("Encryption Order")))
            order->setEnabled(TypeHasOrder(e.encryptionType));
        const std::uint8_t code =
            CipherCodeFor(e.encryptionType, e.encryptionMode, e.encryptionOrder);
        // Type 0 counts as a length of 0 without looking up the code, so both labels then get
        // their texts for 0.
        const std::size_t n = e.encryptionType == 0 ? 0 : KeyBytesForCode(code);
        length_->setText(KeyLengthText(n));
        count_->setText(F(text::kStrDifferentKeys, {S(KeysCountText(n)).toStdString()}));
    }

  private:
    QLabel* length_;
    QLabel* count_;
};

// Takes a key for one cipher at a time. The type, mode and order chosen here only select which
// stored key is meant: they live in type_w, mode_w and order_w and are not written to the
// settings. Every change of them goes through Changed, which clears the fields if needed and calls
// Refresh to give both entries the new cipher code. Apply puts the checked key into the current
// settings, while Save hands it to StoreKey with the login key.
class KeysPage : public SettingsPage {
  public:
    KeysPage(const PageTable& table, QWidget* parent)
        : SettingsPage(table, parent), type_(new QComboBox(this)), mode_(new QComboBox(this)),
          order_(new QComboBox(this)), key_(new KeyEntry(true, this, -1)),
          confirmBox_(new QCheckBox(S(text::kStrConfirmLabel), this)),
          confirm_(new KeyEntry(true, this, -1)) {
        type_->setObjectName(QStringLiteral("type"));
        mode_->setObjectName(QStringLiteral("mode"));
        order_->setObjectName(QStringLiteral("order"));
        confirmBox_->setObjectName(QStringLiteral("confirmBox"));
        confirm_->setObjectName(QStringLiteral("confirmEntry"));
        confirm_->field()->setObjectName(QStringLiteral("confirm"));
        key_->setObjectName(QStringLiteral("keyEntry"));
        // The first three ciphers after "No Encryption".
        type_->addItems(Parts(text::kStrComboEncryptionType).mid(1, 3));
        mode_->addItems(Parts(text::kStrComboEncryptionMode));
        order_->addItems(Parts(text::kStrComboEncryptionOrder));
        for (KeyEntry* entry : {key_, confirm_}) {
            entry->hexButton()->setText(S(text::kStrHex));
            entry->defaultButton()->hide(); // the frame's "&Defaults" shows the stored key
        }
        confirm_->hexButton()->setObjectName(QStringLiteral("confirmHex"));
        // Both entries get the same cipher and length in Refresh, so the length is shown once,
        // under the first.
        confirm_->lengthLabel()->hide();

        auto* group = new QGroupBox(S(text::kStrKeysGroup), this);
        auto* g = new QGridLayout(group);
        int row = 0;
        // Captures row by reference, so each call moves on the row that the key and confirmation
        // lines use afterwards.
        const auto labelled = [&](int title, QWidget* w) {
            auto* label = new QLabel(S(title), group);
            label->setBuddy(w);
            g->addWidget(label, row, 0);
            g->addWidget(w, row++, 1);
        };
        labelled(text::kStrEncryptionAlgorithmLabel, type_);
        labelled(text::kStrEncryptionModeLabel, mode_);
        labelled(text::kStrEncryptionOrderLabel, order_);
        // The key's length shows under its field, so its label keeps to the field's line.
        auto* keyLabel = new QLabel(S(text::kStrKeyLabel), group);
        keyLabel->setBuddy(key_->field());
        keyLabel->setMinimumHeight(key_->field()->sizeHint().height());
        g->addWidget(keyLabel, row, 0, Qt::AlignTop);
        g->addWidget(key_, row++, 1);
        g->addWidget(confirmBox_, row, 0);
        g->addWidget(confirm_, row++, 1);
        g->setColumnStretch(1, 1);
        grid()->addWidget(group, NextRow(), 0, 1, 3);

        // The starting algorithm is also noted as the one the fields are empty for. Otherwise the
        // first call of Changed would compare with zeros and clear a typed key although the cipher
        // had stayed the same.
        TakeAlgorithm();
        cleared_ = {type_w, mode_w, order_w};
        // The activated signal comes only from a choice by the user, not from setCurrentIndex in
        // Refresh. Choosing the second entry gives i = 1 and so type 2.
        connect(type_, &QComboBox::activated, this, [this](int i) {
            type_w = static_cast<std::uint32_t>(i + 1);
            Changed();
        });
        connect(mode_, &QComboBox::activated, this, [this](int i) {
            mode_w = static_cast<std::uint32_t>(i);
            Changed();
        });
        connect(order_, &QComboBox::activated, this, [this](int i) {
            order_w = static_cast<std::uint32_t>(i);
            Changed();
        });
        // The box changes "Confirm Password" at once.
        connect(confirmBox_, &QCheckBox::clicked, this, [this](bool on) {
            // Refresh and CheckKeys read the current settings, so writing the working copy alone
            // would leave the confirmation field and the check unchanged.
            App().current.encryption.confirmPassword = on ? 1 : 0;
            working().encryption.confirmPassword = on ? 1 : 0;
            Refresh();
        });
    }

    void Defaults() override {
        // Both fields are filled, since filling only the first could make CheckKeys report a
        // difference while confirmation is on.
        key_->UseDefault();
        confirm_->UseDefault();
    }
    void Leave() override {} // a key becomes the stored one only once it is checked
    bool Apply() override {
        // Nothing typed counts as success, so an untouched page does not hold up the others.
        if (!HasKey())
            return true;
        if (!CheckKeys())
            return false;
        // The slot is found by its cipher code, not by a combo index. The loop does not stop at a
        // match, and a code that belongs to no slot changes nothing.
        for (int slot = 0; slot < kStoredKeyCount; ++slot)
            if (CodeOfStoredKey(slot) == key_->code())
                App().current.passwords.keys[slot] = std::string(key_->Hex().view());
        return true;
    }
    bool Save(GuiHost& host) override {
        // The login is asked for before the fields are looked at, so without it even an untouched
        // page returns false.
        if (!App().loggedIn)
            return false;
        if (!HasKey())
            return true;
        if (!CheckKeys())
            return false;
        return StoreKey(host, key_->Hex().view(), App().loginKey, key_->code(),
                        App().current.passwords);
    }
    void LoggedIn() override {
        if (!App().loggedIn)
            return;
        // Drops a cipher picked on this page in favour of the one in the current settings. Changed
        // then clears the fields only if that is a different algorithm.
        TakeAlgorithm();
        Changed();
    }
    void FillMenu(QMenu& menu) override {
        // A choice from the menu ends in Changed just as one from the boxes does, so the fields
        // are cleared by the same rule.
        AddCipherChoices(&menu, CipherMenuLayout::Nested, {type_w, mode_w, order_w},
                         [this](CipherChoice c) {
                             type_w = c.type;
                             mode_w = c.mode;
                             order_w = c.order;
                             Changed();
                         });
        AddToggleEntry(menu, text::kStrConfirmKey, confirmBox_);
    }

  protected:
    void Refresh() override {
        QSignalBlocker a(type_), b(mode_), c(order_), d(confirmBox_);
        // Without a usable cipher the type box goes blank (index -1), mode is disabled and the
        // code becomes 0, for which HasKey reports no key. Type 2, if writable, shows index 1.
        const bool cipher = type_w != kEncNone && IsWritableType(type_w);
        type_->setCurrentIndex(cipher ? static_cast<int>(type_w) - 1 : -1);
        mode_->setCurrentIndex(static_cast<int>(mode_w));
        order_->setCurrentIndex(static_cast<int>(order_w));
        mode_->setEnabled(cipher);
        order_->setEnabled(TypeHasOrder(type_w));
        const std::uint8_t code = cipher ? CipherCodeFor(type_w, mode_w, order_w) : 0;
        const std::size_t n = code ? KeyBytesForCode(code) : 0;
        key_->SetCipher(code, n);
        confirm_->SetCipher(code, n);
        // Read from the current settings, the same place CheckKeys uses, so the field is enabled
        // exactly when it will be compared.
        const bool confirming = App().current.encryption.confirmPassword != 0;
        confirmBox_->setChecked(confirming);
        confirm_->setEnabled(confirming);
    }

  private:
    struct Algorithm {
        std::uint32_t type, mode, order;
        // Compares all three members, so a change of mode or order alone also counts as another
        // algorithm.
        bool operator==(const Algorithm&) const = default;
    };

    void TakeAlgorithm() {
        const EncryptionSettings& e = App().current.encryption;
        type_w = e.encryptionType;
        mode_w = e.encryptionMode;
        order_w = e.encryptionOrder;
    }
    // A change of cipher clears both fields: a key is typed for its slot.
    void Changed() {
        const Algorithm now{type_w, mode_w, order_w};
        // Picking the entry already selected also emits activated; the comparison keeps what was
        // typed in that case. Clearing comes before Refresh, so text typed for the old cipher is
        // gone when the entries get the new one.
        if (now != cleared_) {
            key_->Clear();
            confirm_->Clear();
            cleared_ = now;
        }
        Refresh();
    }
    // Untouched fields leave the stored key as it is.
    bool HasKey() const { return key_->code() != 0 && !(key_->IsEmpty() && confirm_->IsEmpty()); }
    bool CheckKeys() {
        // Compares the hex form of the two entries, and only while confirmation is on. The message
        // is shown here, so callers need only return false.
        if (App().current.encryption.confirmPassword && !(key_->Hex() == confirm_->Hex())) {
            QMessageBox::information(this, QStringLiteral("CheckKeys()"),
                                     S(text::kStrKeysDoNotMatch));
            return false;
        }
        return true;
    }

    // Mode and order equal their combo indexes; type is the index plus 1.
    std::uint32_t type_w = 0, mode_w = 0, order_w = 0;
    // The algorithm the fields were last cleared for, or the starting one.
    Algorithm cleared_{};
    QComboBox* type_;
    QComboBox* mode_;
    QComboBox* order_;
    KeyEntry* key_;
    QCheckBox* confirmBox_;
    KeyEntry* confirm_;
};

} // namespace

void AlgorithmsAction(QWidget* page, const Settings& working, int action) {
    const EncryptionSettings& e = working.encryption;
    // Other actions of the page are ignored, and the cipher is checked before its code is worked
    // out, so the dialog opens only for a writable type.
    if (action != kTestVectorsAction || e.encryptionType == 0 || !IsWritableType(e.encryptionType))
        return;
    // Uses the working settings, so the vectors are those of the cipher now chosen, applied or
    // not.
    RunTestVectors(page, CipherCodeFor(e.encryptionType, e.encryptionMode, e.encryptionOrder));
}

SettingsPage* MakeAlgorithmsPage(const PageTable& table, QWidget* parent) {
    // The page belongs to its Qt parent, which deletes it; with a null parent the caller has to.
    return new AlgorithmsPage(table, parent);
}

SettingsPage* MakeKeysPage(const PageTable& table, QWidget* parent) {
    return new KeysPage(table, parent);
}

} // namespace vaultine::gui

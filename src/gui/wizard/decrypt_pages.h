/*
 * Declares two dialog pages that work on one shared WizardSession, handed in by reference, and
 * that join the wizard's flow by overriding WizardPage's navigation and menu hooks. Each page
 * keeps pointers to its own controls, and the public getters return those same pointers, so a
 * caller acts on the live control and not on a copy.
 */
#pragma once
// The decryption wizard's second page (output folder, restore choices and the entries of the
// chosen containers) and third page (the entries' algorithm, options and key).
#include "gui/wizard/wizard_page.h"

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vaultine::gui {

class ItemListView;
class KeyEntry;
// The forward declaration is enough while Remove only takes its vector by reference; code that
// fills or walks such a vector needs the full ItemRow.
struct ItemRow;

class EntriesPage : public WizardPage {
    Q_OBJECT
  public:
    EntriesPage(WizardSession& session, QWidget* owner);
    void Next() override;
    void Back() override;
    void Cancel() override;
    void Browse();
    void DeleteMarked();
    void DeleteNotMarked();
    ItemListView* view() const { return view_; }
    QComboBox* restoreCombo() const { return restore_; }
    QComboBox* overwriteCombo() const { return overwrite_; }
    QComboBox* fileTimeCombo() const { return fileTime_; }
    QLineEdit* folderField() const { return folder_; }

  protected:
    void FillPageMenu(QMenu& menu) override;
    void BusyChanged() override;

  private:
    void List();
    void Rebuild();
    void RestoreChanged();
    void Remove(const std::vector<ItemRow>& rows);
    // These pointers have no initialisers, so the constructor must set each one before a getter or
    // another method reads it.
    ItemListView* view_;
    QLineEdit* folder_;
    QPushButton* browse_;
    QComboBox* restore_;
    QComboBox* overwrite_;
    QComboBox* fileTime_;
    std::uint32_t shownRestore_ = 0;
};

class DecryptKeyPage : public WizardPage {
    Q_OBJECT
  public:
    DecryptKeyPage(WizardSession& session, QWidget* owner);
    void Next() override;
    void Back() override;
    KeyEntry* key() const { return key_; }
    QComboBox* typeCombo() const { return type_; }

  protected:
    void FillPageMenu(QMenu& menu) override;

  private:
    void Refresh();
    std::uint32_t entryType_ = 0, entryMode_ = 0, entryOrder_ = 0, entryCompression_ = 0;
    QComboBox* type_;
    QSpinBox* passes_;
    QCheckBox* wipe_;
    QCheckBox* zeros_;
    QCheckBox* confirm_;
    QComboBox* logLevel_;
    QComboBox* threadLevel_;
    QCheckBox* attributes_[3];
    KeyEntry* key_;
};

} // namespace vaultine::gui

#pragma once
// The encryption wizard's second page (output mode and name) and third page (algorithm, options,
// key and initial vector).
#include "gui/wizard/wizard_page.h"

#include <QFileDialog>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace vaultine::gui {

class ItemListView;
class KeyEntry;

class OutputPage : public WizardPage {
    Q_OBJECT
  public:
    OutputPage(WizardSession& session, QWidget* owner);
    void Browse();
    void Next() override;
    void Back() override;
    QLineEdit* nameField() const { return name_; }
    QLineEdit* extensionField() const { return extension_; }
    QRadioButton* singleRadio() const { return single_; }
    QRadioButton* multipleRadio() const { return multiple_; }
    QCheckBox* sfxBox() const { return sfx_; }
    QPushButton* browseButton() const { return browse_; }
    QComboBox* sfxTargetCombo() const { return sfxTarget_; }
    ItemListView* view() const { return view_; }

    // The output name as "&Next >>" takes it: below the start folder when relative, with the
    // extension when it has none and is not self-extracting.
    static QString CompleteName(const QString& typed, const QString& extension, bool sfx);

  protected:
    void FillPageMenu(QMenu& menu) override;

  private:
    void Fill();
    void Refresh();
    void StoreFields();
    ItemListView* view_;
    QRadioButton* single_;
    QRadioButton* multiple_;
    QLineEdit* name_;
    QLineEdit* extension_;
    QPushButton* browse_;
    QCheckBox* sfx_;
    QComboBox* sfxTarget_;
};

// The save dialog of "Bro&wse", with a panel below that shows the selection's size, the free
// space of the folder in view with a red, yellow or green light, and the full path; OK is taken
// only where there is free space.
class OutputFileDialog : public QFileDialog {
    Q_OBJECT
  public:
    OutputFileDialog(QWidget* owner, std::uint64_t selectionBytes, const QString& start);
    std::uint64_t freeBytes() const { return free_; }
    // 0 red, 1 yellow, 2 green: free bytes over selection bytes + 1.
    static int Light(std::uint64_t freeBytes, std::uint64_t selectionBytes);
    QLabel* lightLabel() const { return light_; }

  public slots:
    void accept() override;

  private:
    void FolderChanged(const QString& folder);
    std::uint64_t selection_;
    std::uint64_t free_ = 0;
    QLabel* freeText_;
    QLabel* light_;
    QLabel* fullPath_;
};

class EncryptKeyPage : public WizardPage {
    Q_OBJECT
  public:
    EncryptKeyPage(WizardSession& session, QWidget* owner);
    void Next() override;
    void Back() override;
    KeyEntry* key() const { return key_; }
    QComboBox* typeCombo() const { return type_; }
    QComboBox* modeCombo() const { return mode_; }
    QComboBox* orderCombo() const { return order_; }
    QLineEdit* ivField() const { return iv_; }
    QSpinBox* passes() const { return passes_; }

    // The initial vector field's text at a local time: "%2d%2d%02d%02d" of hour, minute, second
    // and day of the month.
    static QString TimeIv(int hour, int minute, int second, int day);

  protected:
    void FillPageMenu(QMenu& menu) override;

  private:
    void AlgorithmChanged();
    void Refresh();
    void StoreEnd();
    void Login();
    std::uint32_t type_w = 0, mode_w = 0, order_w = 0;                   // working copies
    std::uint32_t clearedType_ = 0, clearedMode_ = 0, clearedOrder_ = 0; // at the last clearing
    QComboBox* type_;
    QComboBox* mode_;
    QComboBox* order_;
    QLineEdit* iv_;
    QSpinBox* passes_;
    QCheckBox* wipe_;
    QCheckBox* zeros_;
    QCheckBox* confirm_;
    QComboBox* logLevel_;
    QComboBox* compression_;
    QComboBox* threadLevel_;
    QComboBox* replace_;
    KeyEntry* key_;
};

} // namespace vaultine::gui

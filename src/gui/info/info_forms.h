#pragma once
// The Info forms: the order form and the bug and suggestion report. Each shows its fields and,
// beside them, the fixed-layout text they make (the report fills in the program's version, build
// date and the system itself); the text can be printed, saved, copied or mailed. There is no fax.
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"

#include <functional>
#include <vector>

class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace vaultine::gui {

enum class InfoForm { Order, Report };

class InfoFormDialog : public Dialog {
    Q_OBJECT
  public:
    InfoFormDialog(QWidget* owner, InfoForm form);

    // The form's text as it stands.
    QString Text() const;
    void Print();
    void Save();
    void Copy();
    void Mail();

    // Tests replace these: the printer set-up (false: cancelled) and the save dialog ("" cancels).
    std::function<bool(QPrinter&, QWidget*)> setUpPrinter;
    std::function<QString(QWidget*)> chooseFile;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    struct Field {
        int title;
        std::function<QString()> value;
    };
    void AddField(int title, QWidget* editor, std::function<QString()> value);
    void Update();

    InfoForm form_;
    GuiHost host_;
    std::vector<Field> fields_;
    QFormLayout* fieldsLayout_ = nullptr;
    QPlainTextEdit* preview_;
    QLabel* status_;
};

void RunInfoForm(QWidget* owner, InfoForm form);

} // namespace vaultine::gui

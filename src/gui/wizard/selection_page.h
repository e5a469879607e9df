#pragma once
// The first page of the three wizards: the selection as a list view, filled from list files,
// the Add Items dialog and files or folders dropped on it. The decryption wizard keeps only
// encrypted files and goes on with the rows the user marked.
#include "gui/wizard/wizard_page.h"

#include <QStringList>
#include <functional>
#include <string>

class QLineEdit;

namespace vaultine {
struct FileListItem;
}

namespace vaultine::gui {

class ItemListView;

class SelectionPage : public WizardPage {
    Q_OBJECT
  public:
    // `next` opens the second page and returns its result. `given` are taken in as if dropped
    // once the page is open.
    SelectionPage(WizardSession& session, QWidget* owner, std::function<int(SelectionPage&)> next,
                  QStringList given = {});

    ItemListView* view() const { return view_; }
    QLineEdit* listFileField() const { return listFile_; }
    // The containers of the marked rows (decryption), in view order.
    std::vector<std::string> MarkedContainers() const;

    // The page's commands.
    void OpenList();
    bool LoadList(const QString& path);
    void AddItems();
    void SaveList();
    bool SaveListTo(const QString& path);
    // A drop, or the files given to the program; `choose` selects the rows of what it takes in.
    void TakeIn(const QStringList& paths, bool choose = false);
    void DeleteAll();
    void DeleteMarked();
    void DeleteNotMarked();
    void ViewContents();
    void Next() override;
    void Cancel() override;

  protected:
    void Escape() override { Cancel(); }
    void FillPageMenu(QMenu& menu) override;
    void BusyChanged() override { Refresh(); }

  private:
    bool decrypt() const;
    // Shows an item (the decryption wizard first drops files that are not encrypted).
    bool Show(const FileListItem& item);
    void RemoveNames(const QStringList& names);
    void ResetCounts();
    void Refresh();
    void ListMenu(const QPoint& at);
    bool AbortStands();
    int GoOn(std::vector<std::string> containers);

    std::function<int(SelectionPage&)> next_;
    ItemListView* view_;
    QLineEdit* listFile_;
    QPushButton* open_;
    QPushButton* add_;
    QPushButton* saveAs_;
};

} // namespace vaultine::gui

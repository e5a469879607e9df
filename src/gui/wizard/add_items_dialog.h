#pragma once
// The Add Items dialog: the wizards' way to pick files and folders through the filters. At the
// top the four filter pages and the column of filter buttons, below the folder tree and the
// contents list with a split bar between them, then the status line with its progress bar, "Add"
// and "OK" (which reads "Abort" while rows are being added). The dialog composes these parts,
// adds the marked rows and walks the focus between them.
#include "core/config/app_state.h"
#include "core/container/file_list.h"
#include "core/select/add_items.h"
#include "gui/base/dialog.h"
#include "gui/wizard/contents_list.h"

#include <QMenu>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeView;

namespace vaultine::gui {

class GuiHost;
class FilterControls;
class FilterPageWidget;
class FolderContentsModel;
class FolderTree;

// Adds files and folders picked through the filters to `selection` (the wizard's FileList).
// `itemAdded` is called for each new item so the wizard's list view shows it at once; it may
// remove the item from `selection` again (the decrypt wizard keeps only encrypted files), and the
// dialog's figures then leave it out. Returns when the dialog closes; items added stay even if the
// dialog is cancelled.
void RunAddItems(QWidget* owner, GuiHost& host, WizardKind kind, FileList& selection,
                 const std::function<void(const FileListItem&)>& itemAdded);

class AddItemsDialog : public Dialog {
    Q_OBJECT
  public:
    // The help context of the dialog.
    static constexpr int kHelpContext = 209;
    using View = ContentsList::View;

    AddItemsDialog(QWidget* owner, GuiHost& host, WizardKind kind, FileList& selection,
                   std::function<void(const FileListItem&)> itemAdded);
    ~AddItemsDialog() override;

    // Where the login dialog comes from ("Login" of the menu); tests replace it.
    std::function<std::optional<std::string>(QWidget*, const std::string&)> askLogin;

    // The folder whose contents are listed.
    QString currentFolder() const { return folder_; }
    // Selects `folder` in the tree (its deepest existing part) and lists it.
    void SelectFolder(const QString& folder);
    // Adds rows of the contents list; ignored while busy.
    void AddRows(AddChoice choice);
    bool busy() const { return busy_; }
    // "A&pply", "&Load" and "Sa&ve As" with a given file (the buttons ask for one).
    void Apply();
    bool LoadFilterFile(const QString& path);
    bool SaveFilterFileAs(const QString& path);
    void Login();
    void SetView(View view);
    View view() const;
    // The contents list as it is shown now (the details view or the icon and list view).
    QAbstractItemView* contents() const;
    FolderContentsModel* contentsModel() const;
    QTreeView* tree() const;
    QTabWidget* tabs() const;
    FilterPageWidget* page(FilterPage p) const;
    FilterPageWidget* currentPage() const;
    QSplitter* splitter() const { return splitter_; }
    QPushButton* okButton() const { return ok_; }
    // "Add": the marked rows, as "Marked (CTRL-S)" of the list's menu.
    QPushButton* addButton() const { return add_; }
    // The menus as they would open now (for the right click, and for tests).
    std::unique_ptr<QMenu> MakeDialogMenu();
    std::unique_ptr<QMenu> MakeContentsMenu();
    std::unique_ptr<QMenu> MakePageMenu(FilterPageWidget* page);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  public slots:
    void accept() override;
    void reject() override;

  private:
    void BuildFolderArea();
    void BuildStatusArea();
    void ListCurrentFolder();
    void Refresh();
    void SetBusy(bool busy);
    void AskAbort();
    void Finish();
    void ShowFigures(const QString& files, const QString& bytes);
    // The buttons in focus order, and the next or previous enabled one.
    std::vector<QWidget*> Column() const;
    QWidget* Neighbour(QWidget* from, int step) const;
    bool HandleKey(QWidget* watched, QKeyEvent* key);
    // The command of Alt and a letter; false when the letter has none.
    bool AltCommand(int key);

    GuiHost& host_;
    QPointer<QWidget> hostOwner_; // the host's owner before the dialog opened
    WizardKind kind_;
    FileList& selection_;
    std::function<void(const FileListItem&)> itemAdded_;
    AddSettings settings_;

    FilterControls* filters_ = nullptr;
    QLineEdit* path_ = nullptr;
    QSplitter* splitter_ = nullptr;
    FolderTree* tree_ = nullptr;
    ContentsList* list_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* filesText_ = nullptr;
    QLabel* bytesText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* help_ = nullptr;

    QString folder_;
    bool busy_ = false;
    bool finished_ = false;
    std::uint32_t files_ = 0; // the selection's figures
    std::uint64_t bytes_ = 0;
};

} // namespace vaultine::gui

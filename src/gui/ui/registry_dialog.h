#pragma once
// "View, Import, and Export Registry Entries": the stored settings as a tree, their export to a
// registry file (only the protected keys unless "Keys Only" is cleared) and the import of such a
// file, all through the engine's registry store. A tab strip with three pages and one "OK".
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"

#include <QMenu>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace vaultine::gui {

void RunRegistryDialog(QWidget* owner);

class RegistryDialog : public Dialog {
    Q_OBJECT
  public:
    enum Page { kView = 0, kExport = 1, kImport = 2 };
    static constexpr int kExportHelp = 131;
    static constexpr int kImportHelp = 132;

    explicit RegistryDialog(QWidget* owner);

    // Where "Browse" takes a file name from (save: the export file); tests replace it.
    std::function<QString(QWidget* owner, bool save, const QString& start)> chooseFile;

    void ShowPage(int page);
    int page() const;
    // The view page has no help of its own; the export page's tells about the whole dialog.
    int helpContext() const override;
    // Fills the tree from the store as it is now.
    void FillTree();
    void Browse();
    void Export();
    void Import();

    QTabWidget* tabs() const { return tabs_; }
    QTreeWidget* tree() const { return tree_; }
    QLineEdit* exportName() const { return exportName_; }
    QCheckBox* keysOnly() const { return keysOnly_; }
    QLineEdit* importName() const { return importName_; }
    QPushButton* okButton() const { return ok_; }
    // The menus as a right click would open them now.
    std::unique_ptr<QMenu> MakeDialogMenu();
    std::unique_ptr<QMenu> MakePageMenu();

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QWidget* BuildViewPage();
    QWidget* BuildExportPage();
    QWidget* BuildImportPage();

    GuiHost host_;
    QTabWidget* tabs_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLineEdit* exportName_ = nullptr;
    QCheckBox* keysOnly_ = nullptr;
    QPushButton* exportBrowse_ = nullptr;
    QPushButton* export_ = nullptr;
    QLineEdit* importName_ = nullptr;
    QPushButton* importBrowse_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace vaultine::gui

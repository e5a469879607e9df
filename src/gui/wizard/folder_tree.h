#pragma once
// The Add Items dialog's folder tree: the folders of the file system, read in the background,
// opened along the wizard's start folder. Selecting a folder tells the dialog which one to list.
#include <QTreeView>

class QFileSystemModel;

namespace vaultine::gui {

class FolderTree : public QTreeView {
    Q_OBJECT
  public:
    explicit FolderTree(QWidget* parent);

    // Selects the deepest existing folder of `wanted` (the root when none exists), opening the
    // tree down to it; returns the folder selected.
    QString Select(const QString& wanted);
    // The folder selected now.
    QString currentFolder() const;

  signals:
    // The user selected another folder.
    void folderChosen(const QString& folder);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Reveal();

    QFileSystemModel* folders_ = nullptr;
    // Keeping the current folder in view until the user takes the tree.
    bool revealing_ = true;
    bool selecting_ = false; // Select() at work: no folderChosen
};

} // namespace vaultine::gui

/*
 * Shows the file system's folders in a tree and reports the one the user selects. Select() sets
 * the current folder from code, with selecting_ raised so that folderChosen is not emitted for it.
 * QFileSystemModel delivers rows late, so Reveal() scrolls back to the current folder after each
 * change until eventFilter() sees the user press, type or scroll.
 */
#include "gui/wizard/folder_tree.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTimer>

namespace vaultine::gui {

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent) {
    setObjectName("folders");
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());
    setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c)
        hideColumn(c);
    setHeaderHidden(true);
    setMinimumSize(50, 40);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection model exists only after setModel(), so this connection has to follow it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                const QString path = folders_->filePath(index);
                if (!selecting_ && !path.isEmpty())
                    emit folderChosen(path);
            });
    // The tree reads folders in the background and sorts them later, so rows come and move after
    // the start folder was selected: until the user works in the tree, it stays in view.
    connect(folders_, &QFileSystemModel::rowsInserted, this, &FolderTree::Reveal);
    connect(folders_, &QFileSystemModel::layoutChanged, this, &FolderTree::Reveal);
    connect(folders_, &QFileSystemModel::directoryLoaded, this, &FolderTree::Reveal);
    // Keys arrive at the tree itself, mouse presses and wheel turns at its viewport, so both are
    // watched.
    installEventFilter(this);
    viewport()->installEventFilter(this);
    // Expanding a large folder reads it; the wait cursor shows that something happens.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (folders_->canFetchMore(index)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            folders_->fetchMore(index);
            QApplication::restoreOverrideCursor();
        }
    });
}

QString FolderTree::Select(const QString& wanted) {
    // Anything not absolute, an empty string included, starts at the root.
    QString path = QDir::cleanPath(QDir::isAbsolutePath(wanted) ? wanted : QDir::rootPath());
    QModelIndex index;
    while (true) {
        if (QFileInfo(path).isDir())
            index = folders_->index(path);
        if (index.isValid() || path == QDir::rootPath())
            break;
        // Climbs one folder at a time: for "/data/a/b" with only "/data" present, it tries
        // "/data/a/b", "/data/a" and then "/data".
        path = QFileInfo(path).path();
    }
    if (!index.isValid())
        index = folders_->index(QDir::rootPath());
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    // currentChanged is emitted inside setCurrentIndex(), so the flag is needed only around this
    // call.
    selecting_ = true;
    setCurrentIndex(index);
    selecting_ = false;
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return folders_->filePath(index);
}

QString FolderTree::currentFolder() const {
    return folders_->filePath(currentIndex());
}

void FolderTree::Reveal() {
    if (revealing_)
        QTimer::singleShot(0, this, [this] {
            if (revealing_)
                scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
        });
}

// Only takes note of the event and passes it on, so the tree reacts to it as usual.
bool FolderTree::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress ||
        event->type() == QEvent::Wheel)
        revealing_ = false;
    return QTreeView::eventFilter(watched, event);
}

} // namespace vaultine::gui

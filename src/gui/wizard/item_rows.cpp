/*
 * Turns an item of a selection into a row of a list view. AddItemRow gathers the texts, the sort
 * keys and the icon and hands them to the view under the item's path, the name by which the row is
 * found again. Type names and icons come from the desktop's MIME database.
 */
#include "gui/wizard/item_rows.h"

#include "core/container/file_list.h"
#include "gui/wizard/item_list_view.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace vaultine::gui {

QString TypeNameOf(const QString& path) {
    static QMimeDatabase mimes;
    const QFileInfo info(path);
    if (info.isDir())
        return mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    // MatchExtension goes by the file name alone, so no file is opened to tell its type.
    return mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

QIcon ItemIcon(const FileListItem& item) {
    static QMimeDatabase mimes;
    static QFileIconProvider provider;
    static QHash<QString, QIcon> byType;
    const QFileInfo info(QString::fromStdString(item.path));
    if (info.isDir())
        return provider.icon(QFileIconProvider::Folder);
    const QMimeType type = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // Icons are kept by MIME type: a second text file takes the icon looked up for the first.
    auto found = byType.find(type.name());
    if (found != byType.end())
        return *found;
    QIcon icon =
        QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                           provider.icon(QFileIconProvider::File)));
    byType.insert(type.name(), icon);
    return icon;
}

QStringList ItemRowTexts(const FileListItem& item, int columns) {
    QStringList texts{QString::fromStdString(item.path), QString::fromStdString(item.dateText),
                      QString::fromStdString(item.sizeText)};
    if (columns > 3)
        texts << (item.typeName.empty() ? TypeNameOf(texts[0])
                                        : QString::fromStdString(item.typeName));
    return texts;
}

void AddItemRow(ItemListView& view, const FileListItem& item, int columns) {
    view.AddRow(ItemRowTexts(item, columns),
                {QVariant(), QVariant::fromValue<qulonglong>(item.time),
                 QVariant::fromValue<qulonglong>(static_cast<std::uint32_t>(item.size))},
                ItemIcon(item), QString::fromStdString(item.path));
}

} // namespace vaultine::gui

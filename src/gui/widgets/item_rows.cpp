/*
 * Makes what a list view shows of a row on demand: column texts, sort number, name, tool tip and
 * icon. The row functions ask the ItemRow which kind of item it points at and read that item at
 * each call, so the item has to outlive the row. Column numbers differ between the two kinds (3 is
 * the type of a file, but the stored size of an entry), so the text functions and RowNumber() must
 * be changed together.
 */
#include "gui/widgets/item_rows.h"

#include "core/container/arc_entry_list.h"
#include "core/container/entry_header.h"
#include "core/container/entry_names.h"
#include "core/container/file_list.h"
#include "gui/widgets/item_list_view.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <algorithm>
#include <string>

namespace vaultine::gui {

namespace {

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString FileText(const FileListItem& item, int column) {
    switch (column) {
    case 0:
        return Q(item.path);
    case 1:
        return Q(item.dateText);
    case 2:
        return Q(item.sizeText);
    case 3:
        // An item that brings no type name has it looked up at each call, which also asks the file
        // system whether the path is a folder.
        return item.typeName.empty() ? TypeNameOf(Q(item.path)) : Q(item.typeName);
    default:
        return {};
    }
}

QString EntryText(const EntryHeader& e, std::int32_t offset, int column) {
    switch (column) {
    case 0: {
        // The name decrypting gives the entry (always UTF-8), from its kept part on: the offset
        // is one into that name.
        const std::string name = NativeEntryName(e.name);
        // Clamped to the name's length: for "docs/a.txt" an offset of 5 shows "a.txt", -1 the
        // whole name and 99 nothing.
        const std::size_t from =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(offset, 0)), name.size());
        return QString::fromUtf8(name.data() + from, static_cast<qsizetype>(name.size() - from));
    }
    case 1:
        return Q(EntryDateText(e));
    case 2:
        return Q(EntrySizeText(e.originalSize));
    case 3:
        return Q(EntrySizeText(e.storedSize));
    case 4:
        return Q(EntryCheckValueText(e.checkValue));
    case 5:
        return Q(EncryptionListText(e.encryptionType, e.encryptionMode));
    case 6:
        return Q(CompressionListText(e.compressionType));
    default:
        return {};
    }
}

} // namespace

QString RowToolTip(const ItemRow& row) {
    if (const FileListItem* file = row.file())
        return Q(file->path);
    // Offset 0 gives the whole name even where the row shows only its end. The entry needs no null
    // check: a row that is no file was built from an entry reference.
    return EntryText(*row.entry(), 0, 0);
}

QString ElidePath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // No separator, or a single one at the very start, leaves no folder part to shorten.
    if (slash <= 0)
        return metrics.elidedText(path, Qt::ElideMiddle, width);
    const QString name = path.mid(slash); // with the separator before it
    const int room = width - metrics.horizontalAdvance(name);
    // The name is served first: of 100 pixels a "/report.txt" of 60 leaves 40 for the folder.
    const QString folder =
        room > 0 ? metrics.elidedText(path.left(slash), Qt::ElideMiddle, room) : QString();
    // No room for any folder text: the name stands alone, without its separator.
    if (folder.isEmpty())
        return metrics.elidedText(path.mid(slash + 1), Qt::ElideMiddle, width);
    return folder + name;
}

QString TypeNameOf(const QString& path) {
    static QMimeDatabase mimes;
    const QFileInfo info(path);
    if (info.isDir())
        return mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    // Matching by extension alone spares opening the file, which matters when a row is painted.
    return mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

QIcon ItemIcon(const FileListItem& item) {
    static QMimeDatabase mimes;
    static QFileIconProvider provider;
    static QHash<QString, QIcon> byType;
    const QFileInfo info(Q(item.path));
    if (info.isDir())
        return provider.icon(QFileIconProvider::Folder);
    const QMimeType type = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // One icon per type serves all files of that type. The cache has no lock, so calls belong on
    // one thread.
    auto found = byType.find(type.name());
    if (found != byType.end())
        return *found;
    QIcon icon =
        QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                           provider.icon(QFileIconProvider::File)));
    byType.insert(type.name(), icon);
    return icon;
}

QString RowName(const ItemRow& row) {
    if (row.file())
        return Q(row.file()->path);
    // The name as stored, without the conversion and the offset of column 0, so it can differ from
    // the text shown.
    return row.entry() ? Q(row.entry()->name) : QString();
}

QString RowText(const ItemRow& row, int column) {
    if (row.file())
        return FileText(*row.file(), column);
    return row.entry() ? EntryText(*row.entry(), row.offset(), column) : QString();
}

std::uint64_t RowNumber(const ItemRow& row, int column) {
    if (const FileListItem* file = row.file()) {
        switch (column) {
        case 1:
            return file->time;
        case 2:
            // Taken as an unsigned 32-bit number, so that widening to 64 bits adds no sign bits.
            return static_cast<std::uint32_t>(file->size);
        default:
            return 0;
        }
    }
    const EntryHeader* entry = row.entry();
    if (!entry)
        return 0;
    switch (column) {
    case 1:
        return EntryTime(*entry);
    case 2:
        return entry->originalSize;
    case 3:
        return entry->storedSize;
    case 4:
        return entry->checkValue;
    default:
        return 0;
    }
}

QIcon RowIcon(const ItemRow& row) {
    static const QIcon own(QStringLiteral(":/icons/vaultine.svg"));
    return row.file() ? ItemIcon(*row.file()) : own;
}

void AddItemRow(ItemListView& view, const FileListItem& item) {
    view.AddRow(ItemRow(item));
}

void AddEntryRow(ItemListView& view, const EntryHeader& entry, int offset) {
    view.AddRow(ItemRow(entry, offset));
}

} // namespace vaultine::gui

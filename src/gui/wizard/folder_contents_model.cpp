/*
 * Holds the listing of one folder as a flat table for a view. List() fills it from ListFolder(),
 * and SortRows() puts the rows in order; sort() uses SortRows() again and then moves the view's
 * persistent indexes along with their rows. The entries and their cached type names are two
 * parallel vectors, so a change to the length or order of one must be made to the other as well.
 * TypeName() fills the cache on first need, for painting through data() and for sorting by type.
 */
#include "gui/wizard/folder_contents_model.h"

#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include "gui/base/texts.h"

#include <QCollator>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <numeric>

namespace vaultine::gui {

namespace {

// "/a/b.txt" gives "b.txt"; a path without a slash comes back whole.
QString FileNamePart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The icon of a symbolic link: the icon of what it names with a small arrow in its corner.
QIcon LinkIcon(const QIcon& base) {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap = base.pixmap(size, size);
        // An icon that has no picture for this size gets a transparent tile, so that there is
        // always something to paint the arrow on.
        if (pixmap.isNull()) {
            pixmap = QPixmap(size, size);
            pixmap.fill(Qt::transparent);
        }
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The box takes 1/2.4 of the icon's side, about 6.7 pixels of 16 or 13.3 of 32, and sits
        // in the lower left corner.
        const qreal s = size / 2.4;
        const QRectF box(0, size - s, s, s);
        p.fillRect(box, Qt::white);
        p.setPen(QPen(Qt::black, size / 16.0 + 0.5));
        p.drawRect(box);
        // The shaft rises to the upper right; the two lines after it draw the head back from the
        // same tip.
        p.drawLine(box.bottomLeft() + QPointF(s * 0.25, -s * 0.25),
                   box.topRight() + QPointF(-s * 0.25, s * 0.25));
        p.drawLine(box.topRight() + QPointF(-s * 0.25, s * 0.25),
                   box.topRight() + QPointF(-s * 0.6, s * 0.25));
        p.drawLine(box.topRight() + QPointF(-s * 0.25, s * 0.25),
                   box.topRight() + QPointF(-s * 0.25, s * 0.6));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

FolderContentsModel::FolderContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

bool FolderContentsModel::List(const QString& folder, const FilterSet* filter) {
    beginResetModel();
    folder_ = folder;
    FolderListing listing = ListFolder(folder.toStdString(), filter);
    entries_ = std::move(listing.entries);
    // One empty slot for each entry has to be in place before SortRows(), which moves both vectors
    // by the same indexes.
    typeNames_.assign(entries_.size(), std::nullopt);
    sortColumn_ = Name;
    sortOrder_ = Qt::AscendingOrder;
    // The row mapping it returns is not needed here: a model reset invalidates the persistent
    // indexes anyway.
    SortRows();
    endResetModel();
    return listing.readable;
}

// Only the rows go; folder() still names the folder listed last.
void FolderContentsModel::Clear() {
    beginResetModel();
    entries_.clear();
    typeNames_.clear();
    endResetModel();
}

// Compares whole paths exactly, case included, one row after the other.
int FolderContentsModel::RowOf(const QString& path) const {
    const std::string p = path.toStdString();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].item.path == p)
            return static_cast<int>(i);
    return -1;
}

// Only the invisible root has rows. A valid parent is a cell of the table, and cells have no
// children.
int FolderContentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int FolderContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

// Works on a reference into the cache, so the name found is kept for the next call. The row must
// exist, as the cache is indexed without a check.
QString FolderContentsModel::TypeName(int row) const {
    std::optional<QString>& name = typeNames_[static_cast<std::size_t>(row)];
    if (!name) {
        const FolderEntry& e = entry(row);
        if (e.folder)
            name = mime_.mimeTypeForName(QStringLiteral("inode/directory")).comment();
        else
            name = mime_
                       .mimeTypeForFile(QString::fromStdString(e.item.path),
                                        QMimeDatabase::MatchExtension)
                       .comment();
    }
    return *name;
}

QVariant FolderContentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderEntry& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Name:
            return FileNamePart(e.item.path);
        case Modified:
            return QString::fromStdString(e.item.dateText);
        case Size:
            // Folders show no size. Padding in the size text is cut off, since the alignment role
            // already places the text at the right.
            return e.folder ? QString() : QString::fromStdString(e.item.sizeText).trimmed();
        case Type:
            return TypeName(index.row());
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == Name) {
            QFileInfo info(QString::fromStdString(e.item.path));
            QIcon icon = e.folder ? icons_.icon(QFileIconProvider::Folder) : icons_.icon(info);
            if (icon.isNull())
                icon = icons_.icon(QFileIconProvider::File);
            return info.isSymLink() ? LinkIcon(icon) : icon;
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Size)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::ToolTipRole:
        return QString::fromStdString(e.item.path);
    default:
        break;
    }
    return {};
}

QVariant FolderContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        // In the order of the Column enum, because the section number is the index.
        static constexpr int kTitles[4] = {text::kStrColName, text::kStrColModified,
                                           text::kStrColSize, text::kStrColType};
        return section >= 0 && section < 4 ? S(kTitles[section]) : QVariant();
    }
    if (role == Qt::TextAlignmentRole && section == Size)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FolderContentsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

void FolderContentsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column > 3)
        return;
    // Views save their selection and current row as persistent indexes on this signal, so it must
    // come before any row moves.
    emit layoutAboutToBeChanged();
    sortColumn_ = column;
    sortOrder_ = order;
    const std::vector<std::size_t> from = SortRows();
    // Selections and the current row follow their rows.
    std::vector<int> to(from.size());
    // SortRows() tells the old row of each new row, and the indexes need the reverse. If rows C,
    // A, B become A, B, C, then from is {1, 2, 0} and to is {2, 0, 1}: a selected C moves from row
    // 0 to row 2.
    for (std::size_t i = 0; i < from.size(); ++i)
        to[from[i]] = static_cast<int>(i);
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex& i : old)
        moved << index(to[static_cast<std::size_t>(i.row())], i.column());
    changePersistentIndexList(old, moved);
    emit layoutChanged();
}

// Sorts a list of row numbers first and moves the rows afterwards, so the keys can be computed
// once and looked up by old row during all comparisons.
std::vector<std::size_t> FolderContentsModel::SortRows() {
    // Types are looked up for every row only when the rows are sorted by type.
    std::vector<QString> keys(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        keys[i] = sortColumn_ == Type ? TypeName(static_cast<int>(i))
                                      : FileNamePart(entries_[i].item.path);
    // Numeric mode puts "file2" before "file10", which a plain comparison of characters would not.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::size_t> order(entries_.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal dates, sizes or types are decided by name. Folders get no place of their own; they
    // sort among the files.
    auto less = [&](std::size_t a, std::size_t b) {
        const FileListItem& x = entries_[a].item;
        const FileListItem& y = entries_[b].item;
        switch (sortColumn_) {
        case Modified:
            if (x.time != y.time)
                return x.time < y.time;
            break;
        case Size:
            if (x.size != y.size)
                return static_cast<std::uint32_t>(x.size) < static_cast<std::uint32_t>(y.size);
            break;
        case Type:
            if (int c = collator.compare(keys[a], keys[b]))
                return c < 0;
            // Here the keys hold type names, so the file names are taken from the paths again.
            return collator.compare(FileNamePart(x.path), FileNamePart(y.path)) < 0;
        default:
            break;
        }
        return collator.compare(keys[a], keys[b]) < 0;
    };
    // Descending swaps the arguments instead of negating the result. Negation would call equal
    // rows smaller than each other, which std::stable_sort does not allow.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sortOrder_ == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    std::vector<FolderEntry> sorted;
    std::vector<std::optional<QString>> names;
    sorted.reserve(order.size());
    names.reserve(order.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(entries_[i]));
        names.push_back(std::move(typeNames_[i]));
    }
    entries_ = std::move(sorted);
    typeNames_ = std::move(names);
    return order;
}

} // namespace vaultine::gui

/*
 * Feeds a list view with lines that come in batches. Add() may first rewrite the newest line and
 * then appends the others, announcing each change so that attached views ask data() for the new
 * text.
 */
#include "gui/wizard/status_lines.h"

#include "gui/base/gui_host.h"

namespace vaultine::gui {

int StatusLines::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invalid root index has rows.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant StatusLines::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const std::string& line = lines_[static_cast<std::size_t>(index.row())];
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

void StatusLines::Add(const StatusBatch& batch) {
    if (batch.replaceLast) {
        // With no line to replace yet, the text becomes row 0.
        if (lines_.empty()) {
            beginInsertRows({}, 0, 0);
            lines_.push_back(*batch.replaceLast);
            endInsertRows();
        } else {
            lines_.back() = *batch.replaceLast;
            const QModelIndex last = index(rowCount() - 1);
            emit dataChanged(last, last, {Qt::DisplayRole});
        }
    }
    if (batch.lines.empty())
        return;
    const int first = rowCount();
    // The end row is inclusive: 3 lines after 10 make rows 10 to 12.
    beginInsertRows({}, first, first + static_cast<int>(batch.lines.size()) - 1);
    lines_.insert(lines_.end(), batch.lines.begin(), batch.lines.end());
    endInsertRows();
}

} // namespace vaultine::gui

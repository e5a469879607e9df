#pragma once
// The run page's status list: every line a job wrote, kept as the engine's UTF-8 text and made a
// display string only when its row is painted. Lines arrive in batches, each added with one
// insertion, so a job of a hundred thousand files costs the list its texts and nothing per row.
#include <QAbstractListModel>
#include <string>
#include <vector>

namespace vaultine::gui {

struct StatusBatch;

class StatusLines : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Add(const StatusBatch& batch);
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

} // namespace vaultine::gui

// The Storage tab's outline: the storage model's rows as a two-level tree
// (folders with their scans under them) in three columns, Name, Items and
// Size in Library. A new set of rows is applied as the difference (rows
// removed, moved, inserted and changed, by their ids), never as a reset,
// so the selection and the scroll position stay.
//
// Threading: main thread.
#pragma once

#include <QAbstractItemModel>

#include <string>
#include <unordered_map>
#include <vector>

#include "app/settings/StorageRows.h"

namespace kel {

class StorageItemModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    enum Column { name, items, size, columnCount_ };
    // The row's id ("folder.7", "list.12").
    static constexpr int kIdRole = Qt::UserRole + 1;
    // The second line of the Name column.
    static constexpr int kDetailRole = Qt::UserRole + 2;

    explicit StorageItemModel(QObject* parent = nullptr);

    void setRows(const std::vector<StorageRow>& rows);
    const std::vector<StorageRow>& rows() const { return rows_; }
    // The row at `index`, or null.
    const StorageRow* row(const QModelIndex& index) const;
    QModelIndex indexOf(const std::string& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    // Brings `current` (the children of `parent`) to `wanted` by removes,
    // moves, inserts and changes; `children` of each row are kept as they
    // are (the caller updates them after).
    void applyLevel(std::vector<StorageRow>& current, const std::vector<StorageRow>& wanted,
                    const QModelIndex& parent);
    std::vector<StorageRow>* childrenOf(const QModelIndex& parent);
    quintptr keyOf(const std::string& parentID);

    std::vector<StorageRow> rows_;
    // A child's internal id names its parent by a key that never changes,
    // so persistent indexes survive moves of the parent.
    std::unordered_map<std::string, quintptr> keys_;
    std::unordered_map<quintptr, std::string> keyIDs_;
};

}  // namespace kel

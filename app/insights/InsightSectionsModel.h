// The settings pane's list of the Insights sections as an item model over
// the application's InsightSectionStore: one row per section, shown and
// hidden alike, in the store's order. Column 0 is the section's title (the
// column registry's title for a breakdown) with a check box bound to
// `shown`; column 1 is where a breakdown's "Breakdown" label and remove
// button go (empty text). Edits go straight to the store, which saves them:
// checking calls setShown, moveSections() calls move.
//
// The model follows the store at once: an arrangement of the same sections
// in the same order changes data in place; any other change resets the
// model (a dozen rows).
//
// Threading: a QObject of the main thread; the store outlives it.
#pragma once

#include <QAbstractItemModel>

#include <set>
#include <string>
#include <vector>

#include "app/model/InsightSectionStore.h"

namespace kel {

class InsightSectionsModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    enum Role { IdRole = Qt::UserRole + 1, IsBreakdownRole };
    enum Column { TitleColumn = 0, BreakdownColumn = 1 };

    explicit InsightSectionsModel(InsightSectionStore& store, QObject* parent = nullptr);

    InsightSectionStore& store() const { return store_; }
    // The row of the section with this id, or -1.
    int rowOf(const std::string& id) const;
    std::string idAt(int row) const;

    // Moves the sections at `rows` before the one at `destination` (the end
    // when it is the row count), through the store.
    void moveSections(const std::set<size_t>& rows, size_t destination);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;

  private:
    void follow();

    InsightSectionStore& store_;
    std::vector<std::string> ids_;
};

}  // namespace kel

// The rows of the changes table: one per filtered entry of a comparison,
// its columns "artwork", "name", "changes.change", the column layout's
// metadata columns (name excepted), "changes.sizeChange" and
// "changes.previousPath". Cells come through ChangeCellRoles.h; a row whose
// page is not read yet shows what its entry alone gives and is repainted
// when the page arrives.
//
// Inputs (the model's version, the column layout, the size unit) are
// coalesced: any number of them within one pass of the event loop apply
// once. A new version resets the rows (versionApplied asks the view to
// scroll to the top); a new size unit or layout repaints them in place, and
// changed columns are inserted, moved and removed as such, so the view's
// sections keep their widths.
//
// Threading: main thread.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

#include "app/history/ChangeViewInputs.h"
#include "app/list/ColumnLayout.h"
#include "app/model/ComparisonModel.h"
#include "model/SizeUnit.h"

namespace kel {

class ChangesTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum class ColumnKind : uint8_t { change, previousPath, sizeChange, other };
    // The header's width of a column, ColumnWidthRole in headerData.
    static constexpr int ColumnWidthRole = Qt::UserRole + 120;

    ChangesTableModel(ComparisonModel& comparison, QObject* parent = nullptr);

    // The identifiers the table shows for `layout`, in order.
    static std::vector<std::string> columnIdentifiers(const ColumnLayout& layout);
    static ColumnKind columnKind(const std::string& identifier);
    // The text and alignment of a cell of `entry` (its row when read).
    static std::pair<std::string, Qt::Alignment> cellText(const ChangeRow* row,
                                                          const ChangeEntry& entry,
                                                          const std::string& identifier);

    // Applied on the next pass of the event loop, with whatever else arrives
    // before it.
    void scheduleUpdate(const ColumnLayout& layout, SizeUnit unit);

    const std::vector<std::string>& identifiers() const { return identifiers_; }
    ComparisonModel* comparison() const { return comparison_.data(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // A new filtering's rows are in: the view scrolls to the top.
    void versionApplied();

  private:
    void applyPending();
    void applyColumns(const ColumnLayout& layout);

    QPointer<ComparisonModel> comparison_;
    ChangeViewInputs inputs_;
    std::vector<std::string> identifiers_;
    int64_t appliedVersion_ = -1;
};

}  // namespace kel

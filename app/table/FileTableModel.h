// The open list as a table model: one row per row id of the list's view,
// one column per table section (TableColumnPlan: the 71 columns, then the
// fixed identifiers; the header controller shows, hides and moves them).
// Cells answer from the RowSource's cache through FileCells; a row whose
// page is not read yet answers PlaceholderRole and is refilled in place
// (dataChanged) when its page arrives.
//
// A new view of the list never resets the model: applyIDs changes the row
// count with inserts or removes at the end and announces dataChanged only
// for the rows on screen. The check column, drags and thumbnails are the
// shared record table's (RecordTableModel).
//
// Threading: main thread.
#pragma once

#include "app/table/RecordTableModel.h"

namespace kel {

class FileTableModel : public RecordTableModel {
    Q_OBJECT

  public:
    // Reads through the list's store, or through `reads` when given.
    FileTableModel(ListViewModel& list, FolderAccess* folderAccess, RowSource::Reads reads = {},
                   QObject* parent = nullptr);
    ~FileTableModel() override;

    // The list's rows now: the row count changes at the end, the rows on
    // screen are announced changed. A new data generation empties the
    // cache first.
    void applyIDs(RowSource::Ids ids, int64_t dataGeneration);
    // The rows on screen [lower, upper), which the source also reads first.
    void setVisibleRows(std::function<std::pair<int, int>()> visibleRows) override;

    std::optional<RowID> rowID(int row) const override;
    int rowCount(const QModelIndex& parent = {}) const override;

  protected:
    int sourceIndex(int row) const override { return row; }
};

}  // namespace kel

// The open list as a table model: one row per row id of the list's view,
// one column per table section (TableColumnPlan: the 71 columns, then the
// fixed identifiers; the header controller shows, hides and moves them).
// Cells answer from the RowSource's cache through FileCells; a row whose
// page is not read yet answers PlaceholderRole and is refilled in place
// (dataChanged) when its page arrives.
//
// A new view of the list never resets the model: applyIDs changes the row
// count with inserts or removes at the end and announces dataChanged only
// for the rows on screen. The check column toggles through setData; drags
// carry the rows' file URIs built from their paths' bytes.
//
// Threading: main thread.
#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/table/FileCells.h"
#include "app/table/RowSource.h"

namespace kel {

class FolderAccess;
class ListViewModel;

class FileTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Reads through the list's store, or through `reads` when given.
    FileTableModel(ListViewModel& list, FolderAccess* folderAccess, RowSource::Reads reads = {},
                   QObject* parent = nullptr);
    ~FileTableModel() override;

    ListViewModel& list() const { return list_; }
    RowSource& source() { return *source_; }
    FileCells& cells() { return cells_; }

    // The list's rows now: the row count changes at the end, the rows on
    // screen are announced changed. A new data generation empties the
    // cache first.
    void applyIDs(RowSource::Ids ids, int64_t dataGeneration);
    // The rows on screen [lower, upper), for announcing changes.
    void setVisibleRows(std::function<std::pair<int, int>()> visibleRows);
    // Announces the rows [first, last] changed in every column.
    void refreshRows(int first, int last);
    // A thumbnail for `path` is ready: the "artwork" cells on screen that
    // still show that path are announced changed.
    void thumbnailArrived(const std::string& path);

    // Which rows a click on the check box of `row` changes: the selected
    // rows' ids when the row is selected, else its own. Set by the view.
    std::function<std::vector<RowID>(int row)> checkTargets;
    // The header's data (the column controller's); none when unset.
    std::function<QVariant(int section, Qt::Orientation, int role)> header;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // text/uri-list of the rows read so far, one file URI per row.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The cached records of `rows`, ascending, rows not read yet left out.
    std::vector<FileRecord> cachedRecords(std::vector<int> rows) const;

  private:
    std::pair<int, int> visibleRows() const;

    ListViewModel& list_;
    FileCells cells_;
    std::unique_ptr<RowSource> source_;
    std::function<std::pair<int, int>()> visibleRows_;
    int64_t appliedGeneration_ = 0;
    int checkedSection_ = -1;
    int artworkSection_ = -1;
};

}  // namespace kel

// What the tables over the open list's records share: the table sections'
// columns and header, record cells answered from the RowSource's cache
// through FileCells, the check box (a click on a selected row's box changes
// the whole selection, in one notification), thumbnails arriving, drags of
// the rows' file URIs, and the rows on screen for announcing changes.
//
// A subclass says how many rows it shows, which of them are records
// (`rowID`) and where in the source's ids a record row reads
// (`sourceIndex`). Rows that are no record (a grouped table's headers)
// have no flags, no check box and no drag.
//
// Threading: main thread.
#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/table/FileCells.h"
#include "app/table/RowSource.h"

namespace kel {

class FolderAccess;
class ListViewModel;

class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Reads through the list's store, or through `reads` when given.
    RecordTableModel(ListViewModel& list, FolderAccess* folderAccess, RowSource::Reads reads,
                     QObject* parent);
    ~RecordTableModel() override;

    ListViewModel& list() const { return list_; }
    RowSource& source() { return *source_; }
    const RowSource& source() const { return *source_; }
    FileCells& cells() { return cells_; }

    // The row id of a record row; nothing for other rows and out of range.
    virtual std::optional<RowID> rowID(int row) const = 0;

    // The rows on screen [lower, upper), for announcing changes. Set by
    // the view.
    virtual void setVisibleRows(std::function<std::pair<int, int>()> visibleRows);
    // Announces the rows [first, last] changed in every column.
    void refreshRows(int first, int last);
    // Announces ascending `rows` changed, once per run of adjacent rows.
    void refreshRowRuns(const std::vector<int>& rows);
    // A thumbnail for `path` is ready: the "artwork" cells on screen that
    // still show that path are announced changed.
    void thumbnailArrived(const std::string& path);

    // Which rows a click on the check box of `row` changes: the selected
    // rows' ids when the row is selected, else its own. Set by the view.
    std::function<std::vector<RowID>(int row)> checkTargets;
    // The header's data (the column controller's); none when unset.
    std::function<QVariant(int section, Qt::Orientation, int role)> header;

    int columnCount(const QModelIndex& parent = {}) const override;
    // A record row's cell; nothing for other rows.
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // text/uri-list of the record rows read so far, one file URI per row.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The cached records of `rows`, ascending, rows that are no record or
    // not read yet left out.
    std::vector<FileRecord> cachedRecords(std::vector<int> rows) const;

  protected:
    // The index in the source's ids that the record row `row` reads.
    virtual int sourceIndex(int row) const = 0;
    // The rows on screen, clamped to the rows shown.
    std::pair<int, int> visibleRows() const;
    // Empties the source's cache when the list's data generation changed
    // since the last call (the rows' records may have changed).
    void takeDataGeneration(int64_t generation);

  private:
    ListViewModel& list_;
    FileCells cells_;
    std::unique_ptr<RowSource> source_;
    std::function<std::pair<int, int>()> visibleRows_;
    int64_t appliedGeneration_ = 0;
    int checkedSection_ = -1;
    int artworkSection_ = -1;
};

}  // namespace kel

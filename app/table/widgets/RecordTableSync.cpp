/*
 * Moves a record table's state between its inputs, its Qt view and the open list. Rows go round as
 * inclusive, zero-based ranges, and the model's ids take their place wherever the list or a drag
 * needs them. The functions keep nothing between calls: the last size unit lives in the look
 * object, and a drag's access sits in a pointer the caller owns. That pointer ties the two drag
 * functions together, since what the start stores there the end must release.
 */
#include "app/table/widgets/RecordTableSync.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

#include "app/list/widgets/TableColumnsController.h"
#include "app/model/Posting.h"
#include "app/table/RecordTableModel.h"
#include "app/table/ScopedAccess.h"
#include "app/table/widgets/CellPainters.h"
#include "app/table/widgets/GridTableView.h"
#include "app/values/ValueFormatter.h"
#include "app/window/RowDrag.h"

namespace kel {

bool RecordTableLook::apply(GridTableView& table, RecordTableModel& model,
                            TableColumnsController& columns, CellPainters& painters,
                            const ColumnLayout& layout, const std::vector<QuerySort>& sort,
                            SizeUnit sizeUnit, bool thumbnails) {
    // The first apply finds no earlier unit, so it reports a change even when the unit is the one
    // the formatter already had.
    const bool unitChanged = !appliedSizeUnit_ || *appliedSizeUnit_ != sizeUnit;
    appliedSizeUnit_ = sizeUnit;
    ValueFormatter::shared().setSizeUnit(sizeUnit);

    QHeaderView* header = table.horizontalHeader();
    // Counts visible sections around the column update: 8 sections with 2 hidden give 6, and
    // hiding one more gives 5, so the rows count as changed.
    const int shownBefore = header->count() - header->hiddenSectionCount();
    columns.apply(layout, sort);
    const int shownAfter = header->count() - header->hiddenSectionCount();

    bool rowsChanged = unitChanged || shownBefore != shownAfter;
    // The painters and the row height follow only when the model reports that its thumbnail
    // setting took effect, which spares the table a new row height on every other apply.
    if (model.cells().setShowsThumbnails(thumbnails)) {
        painters.setShowThumbnails(thumbnails);
        table.applyRowHeight(model.cells().showsThumbnails());
        rowsChanged = true;
    }
    table.applyArtworkWidth(model.cells().artworkColumnWidth());
    return rowsChanged;
}

void setUpRecordTable(GridTableView& table, const QString& accessibleName) {
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.setAlternatingRowColors(true);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setShowGrid(false);
    table.setWordWrap(false);
    table.setCornerButtonEnabled(false);
    table.setDragEnabled(true);
    table.setDragDropMode(QAbstractItemView::DragOnly);
    table.setDefaultDropAction(Qt::CopyAction);
    table.setAccessibleName(accessibleName);
    QHeaderView* rows = table.verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Qt won't make a section smaller than the header's minimum, which otherwise comes from the
    // style, so this lets rows be as low as the table asks.
    rows->setMinimumSectionSize(1);
}

void selectTableRows(GridTableView& table, const TableRowRanges& ranges) {
    // The comparison is exact: {0,2},{3,5} is not equal to {0,5}, and such a list is simply
    // selected again.
    if (table.selectedRowRanges() == ranges) return;
    QAbstractItemModel* model = table.model();
    const int lastColumn = model->columnCount() - 1;
    // Gathers every range first so that one select call replaces the old selection and the view
    // gets one change, not one per range. With no ranges the selection is cleared.
    QItemSelection wanted;
    for (const auto& [first, last] : ranges)
        wanted.select(model->index(first, 0), model->index(last, lastColumn));
    table.selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
}

void scrollToFirstRange(GridTableView& table, const TableRowRanges& ranges) {
    QAbstractItemModel* model = table.model();
    if (model->rowCount() == 0) return;
    const int row = ranges.empty() ? 0 : ranges.front().first;
    // Aims at the column at the viewport's left edge, so a table scrolled sideways stays there;
    // columnAt gives -1 when no column is there, hence the floor of 0.
    table.scrollTo(model->index(row, std::max(table.columnAt(0), 0)));
    if (ranges.empty()) table.verticalScrollBar()->setValue(0);
}

std::vector<RowID> tableCheckTargets(const GridTableView& table, const RecordTableModel& model,
                                     int row) {
    const std::optional<RowID> own = model.rowID(row);
    if (!own) return {};
    // With rows 2 to 4 selected, a click on row 3 gives the ids of all three, while a click on row
    // 7 gives only its own. Rows without an id are left out.
    if (!table.selectionModel()->isRowSelected(row, {})) return {*own};
    std::vector<RowID> targets;
    for (const auto& [first, last] : table.selectedRowRanges())
        for (int r = first; r <= last; ++r)
            if (std::optional<RowID> id = model.rowID(r)) targets.push_back(*id);
    return targets;
}

void handSelectionToList(QObject* owner, ListViewModel& list, TableRowRanges ranges,
                         size_t poolAbove,
                         std::function<ListViewModel::RowSet(const TableRowRanges&)> idsOf,
                         std::function<bool()> isCurrent, std::function<void()> handed) {
    size_t total = 0;
    // Both ends count: {0,9} and {20,24} make 10 + 5 = 15 rows.
    for (const auto& [first, last] : ranges) total += size_t(last - first + 1);
    QPointer<ListViewModel> weakList(&list);
    // Shared by both paths below. The list is held weakly because the pool may answer after it is
    // gone, and the folders are cleared only if some are selected, which avoids a needless call.
    auto hand = [weakList, handed = std::move(handed)](ListViewModel::RowSet set) {
        if (handed) handed();
        if (!weakList) return;
        weakList->setSelection(std::move(set));
        if (!weakList->selectedFolders().empty()) weakList->setSelectedFolders({});
    };
    if (total <= poolAbove) {
        hand(idsOf(ranges));
        return;
    }
    // The job owns its ranges and mapping function, so it touches nothing of the caller's. A
    // result without a value hands over nothing, and `handed` doesn't run then either.
    runInBackground(
        ListViewModel::backgroundPool(), owner,
        [idsOf = std::move(idsOf), ranges = std::move(ranges)] { return idsOf(ranges); },
        [hand](BackgroundResult<ListViewModel::RowSet> result) {
            if (result.value) hand(std::move(*result.value));
        },
        std::move(isCurrent));
}

QMimeData* beginRecordDrag(RecordTableModel& model, ListID list, FolderAccess* folderAccess,
                           std::unique_ptr<ScopedAccess>& access, const std::vector<int>& rows) {
    // Releases what an earlier drag may have left before anything else, so the old access ends
    // even when this drag turns out to have no records.
    if (access) access->stop();
    access.reset();
    std::vector<FileRecord> records = model.cachedRecords(rows);
    if (records.empty()) return nullptr;
    std::vector<FilePath> urls;
    std::vector<std::optional<FilePath>> roots;
    std::vector<RowID> ids;
    QModelIndexList indexes;
    for (const FileRecord& record : records) {
        urls.push_back(record.url);
        // Roots run parallel to the urls, so a record without a scan root still adds an empty
        // entry to keep the positions matched.
        roots.push_back(record.scanRoot.empty() ? std::nullopt
                                                : std::optional<FilePath>(record.scanRoot));
        ids.push_back(RowID(list, uint32_t(record.id)));
    }
    for (int row : rows) indexes.append(model.index(row, 0));
    if (folderAccess) access = std::make_unique<ScopedAccess>(urls, roots, *folderAccess);
    beginRowDrag(RowDrag{list, std::move(ids)});
    return model.mimeData(indexes);
}

void endRecordDrag(std::unique_ptr<ScopedAccess>& access) {
    if (access) {
        access->stop();
        access.reset();
    }
    // Runs even without access, because a drag started with no folder access has still registered
    // its row ids.
    endRowDrag();
}

}  // namespace kel

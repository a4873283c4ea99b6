/*
 * Brings the table into step with the list and hands the user's choices back to it.
 * schedulePending stores the latest inputs; applyPending takes them, applies the look and, for a
 * new version, lets applyVersion put the ids into the model before the selection and the current
 * row are found again by id. Selections travel in both directions, and mappingSerial_ is shared by
 * both, so the newest mapping outdates an earlier one whichever way it went. applyingSelection_
 * marks changes made by the code, so that they are not recorded as the user's current row.
 */
#include "app/table/widgets/GridCoordinator.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/TableColumnPlan.h"
#include "app/list/widgets/TableColumnsController.h"
#include "app/model/Posting.h"
#include "app/model/ScopedAccess.h"
#include "app/table/DebugProbe.h"
#include "app/table/RowActions.h"
#include "app/table/widgets/CellPainters.h"
#include "app/table/widgets/GridTableView.h"
#include "app/table/widgets/PreviewPanel.h"
#include "app/table/widgets/PreviewWindow.h"
#include "app/table/widgets/RecordTableSync.h"
#include "app/table/widgets/RowViewHooks.h"
#include "app/values/ValueFormatter.h"
#include "app/window/RowDrag.h"

namespace kel {

namespace {

using RowRanges = std::vector<std::pair<int, int>>;

// The rows whose ids are in `selection`, as ascending ranges.
RowRanges gridRowsOf(const std::vector<RowID>& ids, const ListViewModel::RowSet& selection) {
    // Walking the ids in row order yields ascending ranges without sorting, and neighbours merge
    // as they come. Ids {7, 3, 9, 4, 5} with 3, 9 and 5 selected give {1, 1}, widened to {1, 2},
    // then {4, 4}. A selected id that has no row adds nothing.
    RowRanges ranges;
    if (selection.empty()) return ranges;
    for (int row = 0; row < int(ids.size()); ++row) {
        if (!selection.count(ids[size_t(row)])) continue;
        if (!ranges.empty() && ranges.back().second == row - 1)
            ranges.back().second = row;
        else
            ranges.emplace_back(row, row);
    }
    return ranges;
}

// The way back, from rows to ids. Rows outside the ids are skipped: with three ids, the range {1,
// 5} yields those of rows 1 and 2. The set is reserved for the full count first, so that a large
// selection does not rehash as it grows.
ListViewModel::RowSet gridIDsOf(const std::vector<RowID>& ids, const RowRanges& ranges) {
    ListViewModel::RowSet set;
    size_t total = 0;
    for (const auto& [first, last] : ranges) total += size_t(last - first + 1);
    set.reserve(total);
    for (const auto& [first, last] : ranges)
        for (int row = std::max(first, 0); row <= last && row < int(ids.size()); ++row)
            set.insert(ids[size_t(row)]);
    return set;
}

// A linear search, so its cost grows with the list. An id that no longer has a row gives no row
// rather than a neighbouring one.
std::optional<int> gridRowOf(const std::vector<RowID>& ids, std::optional<RowID> id) {
    if (!id) return std::nullopt;
    auto it = std::find(ids.begin(), ids.end(), *id);
    if (it == ids.end()) return std::nullopt;
    return int(it - ids.begin());
}

}  // namespace

GridCoordinator::SpecKey GridCoordinator::SpecKey::of(const ViewSpec& spec) {
    // Filled by position: the order here must follow the order in which SpecKey declares its
    // members.
    return SpecKey{spec.scope, spec.filter,       spec.nameSearch,
                   spec.sort,  spec.foldersFirst, spec.includeFolderRows};
}

GridCoordinator::GridCoordinator(ListViewModel& list, ColumnLayoutStore& columns,
                                 FolderAccess* folderAccess, RowSource::Reads reads,
                                 QObject* parent)
    : RecordTableCoordinator(list, columns, folderAccess, &PreviewPanelHooks::table, parent),
      model_(std::make_unique<FileTableModel>(list, folderAccess, std::move(reads))) {
    // The sort callback holds the list weakly, so a sort that arrives after the list is gone does
    // nothing.
    QPointer<ListViewModel> weakList(&list);
    columns_->setOnSort([weakList](const std::vector<QuerySort>& sort) {
        if (weakList) weakList->applyUserSort(sort);
    });
}

GridCoordinator::~GridCoordinator() {
    // Runs while model_ still exists, which teardown needs. teardown is public and may have been
    // called before, so it has to bear a second call.
    teardown();
}

GridTableView* GridCoordinator::makeTable(QWidget* parent) {
    auto* table = new GridTableView(parent);
    // The model goes in first: setting it creates the selection model that the connection below
    // attaches to.
    table->setModel(model_.get());
    bindTable(*table, new CellPainters(table), QStringLiteral("Files"));
    model_->source().isRowShown = [this](int row) {
        const auto [lower, upper] = visibleRows();
        // The upper bound is exclusive: for {10, 40}, row 39 is shown and row 40 is not.
        return row >= lower && row < upper;
    };
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentChangedByUser(current); });
    DebugProbe::shared().grid = this;
    return table;
}

void GridCoordinator::selectedTargets(std::function<void(RowTargets)> done) {
    // The callback is answered even when there is nothing to read, so a caller waiting for it
    // always gets its reply.
    if (!table_ || !rowActions()) return done({});
    // Row numbers mean something only together with the ids they were taken from, so both are
    // handed over as a pair.
    rowActions()->targetsOfRows(model_->source().sharedIDs(), table_->selectedRowRanges(),
                                std::move(done));
}

void GridCoordinator::selectedRows(RowActions::RowsDone done) {
    if (!table_ || !rowActions()) return done({});
    rowActions()->selectedRows(model_->source().sharedIDs(), table_->selectedRowRanges(),
                               std::move(done));
}

std::optional<RowID> GridCoordinator::rowIDAt(int row) const {
    const std::vector<RowID>& ids = model_->source().ids();
    if (row < 0 || row >= int(ids.size())) return std::nullopt;
    return ids[size_t(row)];
}

void GridCoordinator::teardown() {
    teardownTable();
    model_->cells().stop();
    // Cleared only if it still points here: another coordinator may have registered since, and its
    // entry must stay.
    if (DebugProbe::shared().grid == this) DebugProbe::shared().grid = nullptr;
}

void GridCoordinator::schedulePending(GridInputs inputs) {
    pending_.schedule(this, std::move(inputs), [this] { applyPending(); });
}

void GridCoordinator::applyPending() {
    std::optional<GridInputs> pending = pending_.take();
    if (!pending || !table_) return;
    const GridInputs& inputs = *pending;
    // The look is applied for every set of inputs. Its result matters only if the version is
    // unchanged, as a new version refreshes the rows on screen anyway.
    const bool rowsChanged = applyLook(inputs);
    if (inputs.version == appliedVersion_) {
        if (rowsChanged) {
            const auto [lower, upper] = visibleRows();
            // The visible range excludes its end while refreshRows takes the last row itself: {10,
            // 40} refreshes rows 10 to 39.
            model_->refreshRows(lower, upper - 1);
        }
        return;
    }
    applyVersion(inputs.version);
}

void GridCoordinator::applyVersion(int64_t version) {
    if (!table_) return;
    QElapsedTimer clock;
    clock.start();
    appliedVersion_ = version;
    // Shared with the list, not copied: a million ids take 8 MB.
    std::shared_ptr<const std::vector<RowID>> ids = list_.sharedOrderedIDs();
    // Rows removed at the end leave the table's selection on rows that now
    // show other ids: that is no choice of the user's, and the list's own
    // selection is put back below.
    applyingSelection_ = true;
    model_->applyIDs(ids, list_.dataGeneration());
    applyingSelection_ = false;

    const SpecKey key = SpecKey::of(list_.viewSpec());
    // The first version has no earlier key to differ from, so it does not ask for a scroll.
    const bool scroll = appliedSpecKey_ && *appliedSpecKey_ != key;
    appliedSpecKey_ = key;

    std::shared_ptr<const ListViewModel::RowSet> selection = list_.sharedSelection();
    const std::optional<RowID> current = currentID_;
    // Outdates a mapping still running on the pool for an earlier version or selection.
    const uint64_t serial = ++mappingSerial_;
    // The limit is held against the number of ids, not of selected rows, because gridRowsOf walks
    // the whole list even for one selected row. An empty selection skips that walk. On this path
    // both serials are equal at once, so isMappingSelection() stays false.
    if (selection->empty() || ids->size() <= kSelectionOnPoolAbove) {
        appliedMappingSerial_ = serial;
        applyWantedSelection(gridRowsOf(*ids, *selection), gridRowOf(*ids, current), scroll);
    } else {
        struct Mapped {
            RowRanges ranges;
            std::optional<int> current;
        };
        QPointer<GridCoordinator> self(this);
        runInBackground(
            ListViewModel::backgroundPool(), this,
            [ids, selection, current] {
                return Mapped{gridRowsOf(*ids, *selection), gridRowOf(*ids, current)};
            },
            [this, serial, scroll](BackgroundResult<Mapped> result) {
                // Recorded even when the mapping failed, or isMappingSelection() would go on
                // reporting work that has ended.
                appliedMappingSerial_ = serial;
                if (result.value)
                    applyWantedSelection(result.value->ranges, result.value->current, scroll);
            },
            [self, serial, version] {
                // A selection the user makes in the meantime raises mappingSerial_ too, so this
                // older result cannot overwrite it.
                return self && self->mappingSerial_ == serial && self->appliedVersion_ == version;
            });
    }
    // For a mapping on the pool the time ends at the handover, before the selection is applied.
    if (DebugProbe::shared().onGridApplied)
        DebugProbe::shared().onGridApplied(version, int64_t(ids->size()),
                                           double(clock.nsecsElapsed()) / 1e9);
}

void GridCoordinator::applyWantedSelection(const RowRanges& ranges, std::optional<int> currentRow,
                                           bool scroll) {
    applySelection(ranges, scroll, [this, currentRow](QItemSelectionModel& selection) {
        // Without a row for the current id, the table's current index stays where it is.
        if (!currentRow || selection.currentIndex().row() == *currentRow) return;
        // With no current index the column is -1, which becomes column 0; otherwise the user's
        // column is kept.
        const int column = std::max(selection.currentIndex().column(), 0);
        // NoUpdate moves the current row alone; a selecting flag would change the selection just
        // applied.
        selection.setCurrentIndex(model_->index(*currentRow, column),
                                  QItemSelectionModel::NoUpdate);
    });
}

void GridCoordinator::selectionChangedByUser() {
    if (!userChangedSelection()) return;
    // Taken together with the ranges below, so the rows are translated with the ids they were
    // chosen from.
    RowSource::Ids ids = model_->source().sharedIDs();
    const uint64_t serial = ++mappingSerial_;
    QPointer<GridCoordinator> self(this);
    handSelectionToList(
        this, list_, table_->selectedRowRanges(), kSelectionOnPoolAbove,
        [ids](const RowRanges& ranges) { return gridIDsOf(*ids, ranges); },
        [self, serial, ids] {
            // The pointers are compared, not the contents: once the model holds another vector,
            // the same row numbers may stand for other ids.
            return self && self->mappingSerial_ == serial &&
                   self->model_->source().sharedIDs() == ids;
        },
        [self, serial] {
            if (self) self->appliedMappingSerial_ = serial;
        });
}

void GridCoordinator::currentChangedByUser(const QModelIndex& current) {
    // Moves made while the code applies ids are skipped, so currentID_ keeps the user's row for
    // applyVersion to look up again.
    if (applyingSelection_ || !current.isValid()) return;
    const std::vector<RowID>& ids = model_->source().ids();
    if (current.row() < int(ids.size())) currentID_ = ids[size_t(current.row())];
}

}  // namespace kel

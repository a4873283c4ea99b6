/*
 * Ties a table of grouped rows to the open list in both directions. Inputs are held until a posted
 * apply hands them to the model; when the model reports a new index, the list's selection is
 * mapped to row ranges and shown in the table. A selection made by the user goes the other way,
 * from row ranges to row ids. Both directions advance one serial, so a mapping still running on
 * the pool is outdated by whichever change comes next.
 */
#include "app/layouts/widgets/GroupedCoordinator.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

#include "app/layouts/GroupedProbe.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/TableColumnPlan.h"
#include "app/list/widgets/TableColumnsController.h"
#include "app/model/Posting.h"
#include "app/model/ScopedAccess.h"
#include "app/table/widgets/CellPainters.h"
#include "app/table/widgets/PreviewPanel.h"
#include "app/table/widgets/PreviewWindow.h"
#include "app/table/widgets/RecordTableSync.h"
#include "app/table/widgets/RowViewHooks.h"
#include "app/values/ValueFormatter.h"
#include "app/window/RowDrag.h"

namespace kel {

namespace {

using GroupedRowRanges = std::vector<std::pair<int, int>>;

// Ranges are inclusive at both ends and clamped to the index; rows without an id, such as headers,
// are skipped. With three rows and a header at row 0, the range (-1, 3) visits rows 0 to 2 and
// gives the ids of rows 1 and 2.
ListViewModel::RowSet groupedIDsOf(const GroupIndex& index, const GroupedRowRanges& ranges) {
    ListViewModel::RowSet set;
    for (const auto& [first, last] : ranges)
        for (int row = std::max(first, 0); row <= last && row < index.rowCount(); ++row)
            if (std::optional<RowID> id = index.rowID(row)) set.insert(*id);
    return set;
}

}  // namespace

GroupedCoordinator::GroupedCoordinator(ListViewModel& list, ColumnLayoutStore& columns,
                                       FolderAccess* folderAccess, RowSource::Reads reads,
                                       GroupedModel::Builder builder, QObject* parent)
    : RecordTableCoordinator(list, columns, folderAccess, &PreviewPanelHooks::grouped, parent),
      model_(std::make_unique<GroupedModel>(list, folderAccess, std::move(reads),
                                            std::move(builder))) {
    // The grouped layout sorts the list without making it the preferred
    // sort of new lists.
    QPointer<ListViewModel> weakList(&list);
    columns_->setOnSort([weakList](const std::vector<QuerySort>& sort) {
        if (weakList) weakList->setSort(sort);
    });
    connect(model_.get(), &GroupedModel::indexApplied, this,
            [this](bool groupingChanged) { indexApplied(groupingChanged); });
}

// The model is still alive here, as members are destroyed after this body. An owner may have
// called teardown() already, so it must bear a second run.
GroupedCoordinator::~GroupedCoordinator() {
    teardown();
}

GroupedTableView* GroupedCoordinator::makeTable(QWidget* parent) {
    auto* table = new GroupedTableView(parent);
    auto* painters = new CellPainters(table);
    table->setGroupedModel(model_.get(), painters->groupHeaderCell());
    bindTable(*table, painters, QStringLiteral("Files in groups"));
    GroupedProbe::shared().current = model_.get();
    return table;
}

// Ids follow the order of the table's ranges, and the list's own selection isn't consulted, so a
// mapping still under way doesn't show here.
std::vector<RowID> GroupedCoordinator::selectedIDs() const {
    std::vector<RowID> ids;
    if (!table_) return ids;
    for (const auto& [first, last] : table_->selectedRowRanges())
        for (int row = std::max(first, 0); row <= last && row < model_->rowCount(); ++row)
            if (std::optional<RowID> id = model_->rowID(row)) ids.push_back(*id);
    return ids;
}

// With no row actions or no selected record, `done` runs at once with empty targets, before this
// returns.
void GroupedCoordinator::selectedTargets(std::function<void(RowTargets)> done) {
    std::vector<RowID> ids = selectedIDs();
    if (!rowActions() || ids.empty()) return done({});
    rowActions()->targetsOf(std::move(ids), std::move(done));
}

void GroupedCoordinator::selectedRows(RowActions::RowsDone done) {
    std::vector<RowID> ids = selectedIDs();
    if (!rowActions() || ids.empty()) return done({});
    done(RowTargetPages(list_.listID(), std::move(ids)));
}

void GroupedCoordinator::rowActionsGiven(RowActions& actions) {
    // Removed rows leave the cache so a later build can't show them; a
    // check change repaints the boxes on screen.
    QPointer<GroupedCoordinator> self(this);
    // The hooks live in `actions`, which may outlast this object, hence the guarded pointer.
    actions.didRemoveRows = [self](const std::vector<RowID>& ids) {
        if (self) self->model_->source().removeFromCache(ids);
    };
    actions.didChangeChecks = [self] {
        if (self) self->model_->refreshVisibleRows();
    };
}

void GroupedCoordinator::teardown() {
    teardownTable();
    model_->teardown();
    // Cleared only while it still points at this model, since a newer coordinator's makeTable()
    // may have replaced it.
    if (GroupedProbe::shared().current == model_.get()) GroupedProbe::shared().current = nullptr;
}

void GroupedCoordinator::schedulePending(GroupedInputs inputs) {
    pending_.schedule(this, std::move(inputs), [this] { applyPending(); });
}

void GroupedCoordinator::applyPending() {
    std::optional<GroupedInputs> pending = pending_.take();
    if (!pending || !table_) return;
    const GroupedInputs& inputs = *pending;
    const bool rowsChanged = applyLook(inputs);
    // setInputs() comes first in the condition so that it runs on every apply; the refresh is
    // needed only when it returns false and the look changed.
    if (!model_->setInputs(inputs.version, inputs.groupBy) && rowsChanged)
        model_->refreshVisibleRows();
}

void GroupedCoordinator::indexApplied(bool groupingChanged) {
    if (!table_) return;
    // Header bands reach past the last column, where no cell repaints.
    table_->viewport()->update();
    table()->updatePinnedHeader();
    std::shared_ptr<const GroupIndex> index = model_->sharedIndex();
    std::shared_ptr<const ListViewModel::RowSet> selection = list_.sharedSelection();
    const uint64_t serial = ++mappingSerial_;
    // The limit counts the ids in the index, not the selected ones, because the mapping has to
    // search the whole index.
    if (selection->empty() || index->ids.size() <= kSelectionOnPoolAbove) {
        applyWantedSelection(GroupedModel::selectionRanges(*index, *selection), groupingChanged);
        return;
    }
    QPointer<GroupedCoordinator> self(this);
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [index, selection] { return GroupedModel::selectionRanges(*index, *selection); },
        [this, groupingChanged](BackgroundResult<GroupedRowRanges> result) {
            if (result.value) applyWantedSelection(*result.value, groupingChanged);
        },
        [self, serial, index] {
            // A result counts only if no later mapping began and the model still holds the same
            // index; otherwise its row numbers could point at other rows.
            return self && self->mappingSerial_ == serial && self->model_->sharedIndex() == index;
        });
}

// The current row moves only if it has no record: with ranges starting at row 4 and the current
// row a header at 3, it becomes 4. NoUpdate keeps the selection as it is.
void GroupedCoordinator::applyWantedSelection(const GroupedRowRanges& ranges, bool scroll) {
    applySelection(ranges, scroll, [this, &ranges](QItemSelectionModel& selection) {
        if (!ranges.empty() && !model_->rowID(selection.currentIndex().row()))
            selection.setCurrentIndex(model_->index(ranges.front().first, 0),
                                      QItemSelectionModel::NoUpdate);
    });
}

void GroupedCoordinator::selectionChangedByUser() {
    if (!userChangedSelection()) return;
    std::shared_ptr<const GroupIndex> index = model_->sharedIndex();
    // Also outdates a mapping begun by indexApplied(), which would otherwise put the older
    // selection back over the user's.
    const uint64_t serial = ++mappingSerial_;
    QPointer<GroupedCoordinator> self(this);
    handSelectionToList(
        this, list_, table_->selectedRowRanges(), kSelectionOnPoolAbove,
        [index](const GroupedRowRanges& ranges) { return groupedIDsOf(*index, ranges); },
        [self, serial, index] {
            return self && self->mappingSerial_ == serial && self->model_->sharedIndex() == index;
        });
}

}  // namespace kel

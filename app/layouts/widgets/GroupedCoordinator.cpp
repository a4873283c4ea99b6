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
#include "app/table/ScopedAccess.h"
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
    : QObject(parent),
      list_(list),
      columnStore_(columns),
      folderAccess_(folderAccess),
      model_(
          std::make_unique<GroupedModel>(list, folderAccess, std::move(reads), std::move(builder))),
      columns_(new TableColumnsController(columns, TableColumnsMode::list, this)) {
    // The grouped layout sorts the list without making it the preferred
    // sort of new lists.
    QPointer<ListViewModel> weakList(&list);
    columns_->setOnSort([weakList](const std::vector<QuerySort>& sort) {
        if (weakList) weakList->setSort(sort);
    });
    connect(model_.get(), &GroupedModel::indexApplied, this,
            [this](bool groupingChanged) { indexApplied(groupingChanged); });
}

GroupedCoordinator::~GroupedCoordinator() {
    teardown();
}

GroupedTableView* GroupedCoordinator::makeTable(QWidget* parent) {
    auto* table = new GroupedTableView(parent);
    table_ = table;
    painters_ = new CellPainters(table);
    table->setGroupedModel(model_.get(), painters_->groupHeaderCell());
    setUpRecordTable(*table, QStringLiteral("Files in groups"));
    table->applyRowHeight(model_->cells().showsThumbnails());

    columns_->attach(table);
    QPointer<TableColumnsController> controller(columns_);
    model_->header = [controller](int section, Qt::Orientation orientation, int role) {
        return controller ? controller->headerData(section, orientation, role) : QVariant();
    };
    connect(columns_, &TableColumnsController::headerTitlesChanged, model_.get(),
            [this](int first, int last) {
                emit model_->headerDataChanged(Qt::Horizontal, first, last);
            });

    std::vector<std::string> identifiers;
    for (int section = 0; section < kTableSectionCount; ++section)
        identifiers.emplace_back(identifierOfSection(section));
    painters_->apply(identifiers);
    painters_->setThumbnailArrived(
        [this](const std::string& path) { model_->thumbnailArrived(path); });

    model_->setVisibleRows([this] { return visibleRows(); });
    model_->checkTargets = [this](int row) { return checkTargets(row); };
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (table_)
            model_->source().didScroll(value, table_->verticalHeader()->defaultSectionSize());
    });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChangedByUser(); });
    // Activation, the row menu and the keys are set with the row actions.
    table->beginDrag = [this](std::vector<int>& rows) { return beginDrag(rows); };
    table->endDrag = [this] { endDrag(); };

    columns_->apply(columnStore_.currentLayout(), list_.sort());
    table->applyArtworkWidth(model_->cells().artworkColumnWidth());
    GroupedProbe::shared().current = model_.get();
    return table;
}

std::vector<RowID> GroupedCoordinator::selectedIDs() const {
    std::vector<RowID> ids;
    if (!table_) return ids;
    for (const auto& [first, last] : table_->selectedRowRanges())
        for (int row = std::max(first, 0); row <= last && row < model_->rowCount(); ++row)
            if (std::optional<RowID> id = model_->rowID(row)) ids.push_back(*id);
    return ids;
}

void GroupedCoordinator::selectedTargets(std::function<void(RowTargets)> done) {
    std::vector<RowID> ids = selectedIDs();
    if (!rowActions_ || ids.empty()) return done({});
    rowActions_->targetsOf(std::move(ids), std::move(done));
}

void GroupedCoordinator::togglePreview() {
    QPointer<GroupedCoordinator> self(this);
    selectedTargets([self](RowTargets targets) {
        if (!self || !self->table_) return;
        self->previewTargets_ = std::move(targets);
        PreviewWindow::toggle(self->preview_, self->table_->window());
    });
}

void GroupedCoordinator::setRowActions(RowActions* actions) {
    rowActions_ = actions;
    if (!table_ || !actions) return;
    QPointer<GroupedCoordinator> self(this);
    PreviewWindow::attach(
        preview_, [this] { return previewTargets_; }, folderAccess_);
    actions->togglePreview = [self] {
        if (self) self->togglePreview();
    };
    PreviewPanelHooks::shared().grouped = {table_.data(), [self] {
                                               if (self) self->togglePreview();
                                           }};
    // Removed rows leave the cache so a later build can't show them; a
    // check change repaints the boxes on screen.
    actions->didRemoveRows = [self](const std::vector<RowID>& ids) {
        if (self) self->model_->source().removeFromCache(ids);
    };
    actions->didChangeChecks = [self] {
        if (self) self->model_->refreshVisibleRows();
    };
    auto selected = [self](RowActions::TargetsDone done) {
        if (self) self->selectedTargets(std::move(done));
    };
    RowViewHooks hooks =
        makeRowViewHooks(actions, table_.data(), selected, [self](int row) -> std::optional<RowID> {
            if (!self) return std::nullopt;
            return self->model_->rowID(row);
        });
    table_->keyHandler = std::move(hooks.keyHandler);
    table_->rowMenu = std::move(hooks.rowMenu);
    table_->activate = std::move(hooks.activate);
}

void GroupedCoordinator::teardown() {
    if (preview_.isControlling()) {
        PreviewWindow& window = PreviewWindow::shared();
        if (window.controller() == &preview_) window.hide();
        preview_.endControl();
    }
    model_->teardown();
    if (GroupedProbe::shared().current == model_.get()) GroupedProbe::shared().current = nullptr;
    columns_->detach();
    if (dragAccess_) {
        dragAccess_->stop();
        dragAccess_.reset();
    }
}

std::pair<int, int> GroupedCoordinator::visibleRows() const {
    return table_ ? table_->visibleRowRange() : std::pair{0, 0};
}

void GroupedCoordinator::schedulePending(GroupedInputs inputs) {
    pending_.schedule(this, std::move(inputs), [this] { applyPending(); });
}

void GroupedCoordinator::applyPending() {
    std::optional<GroupedInputs> pending = pending_.take();
    if (!pending || !table_) return;
    const GroupedInputs& inputs = *pending;
    ++applyCount_;
    const bool rowsChanged = look_.apply(*table_, *model_, *columns_, *painters_, inputs.layout,
                                         inputs.sort, inputs.sizeUnit, inputs.thumbnails);
    if (!model_->setInputs(inputs.version, inputs.groupBy) && rowsChanged)
        model_->refreshVisibleRows();
}

void GroupedCoordinator::indexApplied(bool groupingChanged) {
    if (!table_) return;
    // Header bands reach past the last column, where no cell repaints.
    table_->viewport()->update();
    table_->updatePinnedHeader();
    std::shared_ptr<const GroupIndex> index = model_->sharedIndex();
    std::shared_ptr<const ListViewModel::RowSet> selection = list_.sharedSelection();
    const uint64_t serial = ++mappingSerial_;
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
            return self && self->mappingSerial_ == serial && self->model_->sharedIndex() == index;
        });
}

void GroupedCoordinator::applyWantedSelection(const GroupedRowRanges& ranges, bool scroll) {
    if (!table_) return;
    QItemSelectionModel* selection = table_->selectionModel();
    applyingSelection_ = true;
    selectTableRows(*table_, ranges);
    if (!ranges.empty() && !model_->rowID(selection->currentIndex().row()))
        selection->setCurrentIndex(model_->index(ranges.front().first, 0),
                                   QItemSelectionModel::NoUpdate);
    applyingSelection_ = false;
    if (scroll) scrollToFirstRange(*table_, ranges);
}

void GroupedCoordinator::selectionChangedByUser() {
    if (applyingSelection_ || !table_) return;
    if (preview_.isControlling() && PreviewWindow::shared().isVisible()) {
        QPointer<GroupedCoordinator> self(this);
        selectedTargets([self](RowTargets targets) {
            if (!self || !self->preview_.isControlling()) return;
            self->previewTargets_ = std::move(targets);
            self->preview_.reload();
        });
    }
    std::shared_ptr<const GroupIndex> index = model_->sharedIndex();
    const uint64_t serial = ++mappingSerial_;
    QPointer<GroupedCoordinator> self(this);
    handSelectionToList(
        this, list_, table_->selectedRowRanges(), kSelectionOnPoolAbove,
        [index](const GroupedRowRanges& ranges) { return groupedIDsOf(*index, ranges); },
        [self, serial, index] {
            return self && self->mappingSerial_ == serial && self->model_->sharedIndex() == index;
        });
}

std::vector<RowID> GroupedCoordinator::checkTargets(int row) const {
    if (!table_) return {};
    return tableCheckTargets(*table_, *model_, row);
}

QMimeData* GroupedCoordinator::beginDrag(std::vector<int>& rows) {
    return beginRecordDrag(*model_, list_.listID(), folderAccess_, dragAccess_, rows);
}

void GroupedCoordinator::endDrag() {
    endRecordDrag(dragAccess_);
}

}  // namespace kel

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
#include "app/table/ScopedAccess.h"
#include "app/table/ValueFormatter.h"
#include "app/table/widgets/CellPainters.h"
#include "app/table/widgets/PreviewWindow.h"
#include "app/table/widgets/RowViewHooks.h"
#include "app/window/Posting.h"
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
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragOnly);
    table->setDefaultDropAction(Qt::CopyAction);
    table->setAccessibleName(QStringLiteral("Files in groups"));
    QHeaderView* rows = table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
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
    const bool waiting = pending_.has_value();
    pending_ = std::move(inputs);
    if (waiting) return;
    QMetaObject::invokeMethod(
        this, [this] { applyPending(); }, Qt::QueuedConnection);
}

void GroupedCoordinator::applyPending() {
    if (!pending_ || !table_) {
        pending_.reset();
        return;
    }
    GroupedInputs inputs = std::move(*pending_);
    pending_.reset();
    ++applyCount_;

    const bool unitChanged = !appliedSizeUnit_ || *appliedSizeUnit_ != inputs.sizeUnit;
    appliedSizeUnit_ = inputs.sizeUnit;
    ValueFormatter::shared().setSizeUnit(inputs.sizeUnit);

    QHeaderView* header = table_->horizontalHeader();
    const int shownBefore = header->count() - header->hiddenSectionCount();
    columns_->apply(inputs.layout, inputs.sort);
    const int shownAfter = header->count() - header->hiddenSectionCount();

    bool rowsChanged = unitChanged || shownBefore != shownAfter;
    if (model_->cells().setShowsThumbnails(inputs.thumbnails)) {
        painters_->setShowThumbnails(inputs.thumbnails);
        table_->applyRowHeight(model_->cells().showsThumbnails());
        rowsChanged = true;
    }
    table_->applyArtworkWidth(model_->cells().artworkColumnWidth());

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
    const int lastColumn = model_->columnCount() - 1;
    applyingSelection_ = true;
    if (table_->selectedRowRanges() != ranges) {
        QItemSelection wanted;
        for (const auto& [first, last] : ranges)
            wanted.select(model_->index(first, 0), model_->index(last, lastColumn));
        selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    }
    if (!ranges.empty() && !model_->rowID(selection->currentIndex().row()))
        selection->setCurrentIndex(model_->index(ranges.front().first, 0),
                                   QItemSelectionModel::NoUpdate);
    applyingSelection_ = false;
    if (scroll && model_->rowCount() > 0) {
        const int row = ranges.empty() ? 0 : ranges.front().first;
        table_->scrollTo(model_->index(row, std::max(table_->columnAt(0), 0)));
        if (ranges.empty()) table_->verticalScrollBar()->setValue(0);
    }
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
    GroupedRowRanges ranges = table_->selectedRowRanges();
    std::shared_ptr<const GroupIndex> index = model_->sharedIndex();
    size_t total = 0;
    for (const auto& [first, last] : ranges) total += size_t(last - first + 1);
    const uint64_t serial = ++mappingSerial_;
    QPointer<ListViewModel> list(&list_);
    auto apply = [list](ListViewModel::RowSet set) {
        if (!list) return;
        list->setSelection(std::move(set));
        if (!list->selectedFolders().empty()) list->setSelectedFolders({});
    };
    if (total <= kSelectionOnPoolAbove) {
        apply(groupedIDsOf(*index, ranges));
        return;
    }
    QPointer<GroupedCoordinator> self(this);
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [index, ranges = std::move(ranges)] { return groupedIDsOf(*index, ranges); },
        [apply](BackgroundResult<ListViewModel::RowSet> result) {
            if (result.value) apply(std::move(*result.value));
        },
        [self, serial, index] {
            return self && self->mappingSerial_ == serial && self->model_->sharedIndex() == index;
        });
}

std::vector<RowID> GroupedCoordinator::checkTargets(int row) const {
    const std::optional<RowID> own = model_->rowID(row);
    if (!table_ || !own) return {};
    if (!table_->selectionModel()->isRowSelected(row, {})) return {*own};
    std::vector<RowID> targets;
    for (const auto& [first, last] : table_->selectedRowRanges())
        for (int r = first; r <= last; ++r)
            if (std::optional<RowID> id = model_->rowID(r)) targets.push_back(*id);
    return targets;
}

QMimeData* GroupedCoordinator::beginDrag(std::vector<int>& rows) {
    if (dragAccess_) dragAccess_->stop();
    dragAccess_.reset();
    std::vector<FileRecord> records = model_->cachedRecords(rows);
    if (records.empty()) return nullptr;
    std::vector<FilePath> urls;
    std::vector<std::optional<FilePath>> roots;
    std::vector<RowID> ids;
    QModelIndexList indexes;
    for (const FileRecord& record : records) {
        urls.push_back(record.url);
        roots.push_back(record.scanRoot.empty() ? std::nullopt
                                                : std::optional<FilePath>(record.scanRoot));
        ids.push_back(RowID(list_.listID(), uint32_t(record.id)));
    }
    for (int row : rows) indexes.append(model_->index(row, 0));
    if (folderAccess_) dragAccess_ = std::make_unique<ScopedAccess>(urls, roots, *folderAccess_);
    beginRowDrag(RowDrag{list_.listID(), std::move(ids)});
    return model_->mimeData(indexes);
}

void GroupedCoordinator::endDrag() {
    if (dragAccess_) {
        dragAccess_->stop();
        dragAccess_.reset();
    }
    endRowDrag();
}

}  // namespace kel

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
#include "app/table/DebugProbe.h"
#include "app/table/RowActions.h"
#include "app/table/ScopedAccess.h"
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

std::optional<int> gridRowOf(const std::vector<RowID>& ids, std::optional<RowID> id) {
    if (!id) return std::nullopt;
    auto it = std::find(ids.begin(), ids.end(), *id);
    if (it == ids.end()) return std::nullopt;
    return int(it - ids.begin());
}

}  // namespace

GridCoordinator::SpecKey GridCoordinator::SpecKey::of(const ViewSpec& spec) {
    return SpecKey{spec.scope, spec.filter,       spec.nameSearch,
                   spec.sort,  spec.foldersFirst, spec.includeFolderRows};
}

GridCoordinator::GridCoordinator(ListViewModel& list, ColumnLayoutStore& columns,
                                 FolderAccess* folderAccess, RowSource::Reads reads,
                                 QObject* parent)
    : QObject(parent),
      list_(list),
      columnStore_(columns),
      folderAccess_(folderAccess),
      model_(std::make_unique<FileTableModel>(list, folderAccess, std::move(reads))),
      columns_(new TableColumnsController(columns, TableColumnsMode::list, this)) {
    QPointer<ListViewModel> weakList(&list);
    columns_->setOnSort([weakList](const std::vector<QuerySort>& sort) {
        if (weakList) weakList->applyUserSort(sort);
    });
}

GridCoordinator::~GridCoordinator() {
    teardown();
}

GridTableView* GridCoordinator::makeTable(QWidget* parent) {
    auto* table = new GridTableView(parent);
    table_ = table;
    table->setModel(model_.get());
    setUpRecordTable(*table, QStringLiteral("Files"));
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

    painters_ = new CellPainters(table);
    std::vector<std::string> identifiers;
    for (int section = 0; section < kTableSectionCount; ++section)
        identifiers.emplace_back(identifierOfSection(section));
    painters_->apply(identifiers);
    painters_->setThumbnailArrived(
        [this](const std::string& path) { model_->thumbnailArrived(path); });

    model_->setVisibleRows([this] { return visibleRows(); });
    model_->source().isRowShown = [this](int row) {
        const auto [lower, upper] = visibleRows();
        return row >= lower && row < upper;
    };
    model_->checkTargets = [this](int row) { return checkTargets(row); };
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (table_)
            model_->source().didScroll(value, table_->verticalHeader()->defaultSectionSize());
    });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChangedByUser(); });
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentChangedByUser(current); });
    table->beginDrag = [this](std::vector<int>& rows) { return beginDrag(rows); };
    table->endDrag = [this] { endDrag(); };

    columns_->apply(columnStore_.currentLayout(), list_.sort());
    table->applyArtworkWidth(model_->cells().artworkColumnWidth());
    DebugProbe::shared().grid = this;
    return table;
}

void GridCoordinator::selectedTargets(std::function<void(RowTargets)> done) {
    if (!table_ || !rowActions_) return done({});
    rowActions_->targetsOfRows(model_->source().sharedIDs(), table_->selectedRowRanges(),
                               std::move(done));
}

void GridCoordinator::togglePreview() {
    QPointer<GridCoordinator> self(this);
    selectedTargets([self](RowTargets targets) {
        if (!self || !self->table_) return;
        self->previewTargets_ = std::move(targets);
        PreviewWindow::toggle(self->preview_, self->table_->window());
    });
}

void GridCoordinator::setRowActions(RowActions* actions) {
    rowActions_ = actions;
    if (!table_ || !actions) return;
    QPointer<GridCoordinator> self(this);
    PreviewWindow::attach(
        preview_, [this] { return previewTargets_; }, folderAccess_);
    actions->togglePreview = [self] {
        if (self) self->togglePreview();
    };
    PreviewPanelHooks::shared().table = {table_.data(), [self] {
                                             if (self) self->togglePreview();
                                         }};
    auto selected = [self](RowActions::TargetsDone done) {
        if (self) self->selectedTargets(std::move(done));
    };
    RowViewHooks hooks =
        makeRowViewHooks(actions, table_.data(), selected, [self](int row) -> std::optional<RowID> {
            if (!self) return std::nullopt;
            const std::vector<RowID>& ids = self->model_->source().ids();
            if (row < 0 || row >= int(ids.size())) return std::nullopt;
            return ids[size_t(row)];
        });
    table_->keyHandler = std::move(hooks.keyHandler);
    table_->rowMenu = std::move(hooks.rowMenu);
    table_->activate = std::move(hooks.activate);
}

void GridCoordinator::teardown() {
    if (preview_.isControlling()) {
        PreviewWindow& window = PreviewWindow::shared();
        if (window.controller() == &preview_) window.hide();
        preview_.endControl();
    }
    columns_->detach();
    model_->cells().stop();
    if (dragAccess_) {
        dragAccess_->stop();
        dragAccess_.reset();
    }
    if (DebugProbe::shared().grid == this) DebugProbe::shared().grid = nullptr;
}

std::pair<int, int> GridCoordinator::visibleRows() const {
    return table_ ? table_->visibleRowRange() : std::pair{0, 0};
}

void GridCoordinator::schedulePending(GridInputs inputs) {
    pending_.schedule(this, std::move(inputs), [this] { applyPending(); });
}

void GridCoordinator::applyPending() {
    std::optional<GridInputs> pending = pending_.take();
    if (!pending || !table_) return;
    const GridInputs& inputs = *pending;
    ++applyCount_;
    const bool rowsChanged = look_.apply(*table_, *model_, *columns_, *painters_, inputs.layout,
                                         inputs.sort, inputs.sizeUnit, inputs.thumbnails);
    if (inputs.version == appliedVersion_) {
        if (rowsChanged) {
            const auto [lower, upper] = visibleRows();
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
    const bool scroll = appliedSpecKey_ && *appliedSpecKey_ != key;
    appliedSpecKey_ = key;

    std::shared_ptr<const ListViewModel::RowSet> selection = list_.sharedSelection();
    const std::optional<RowID> current = currentID_;
    const uint64_t serial = ++mappingSerial_;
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
                appliedMappingSerial_ = serial;
                if (result.value)
                    applyWantedSelection(result.value->ranges, result.value->current, scroll);
            },
            [self, serial, version] {
                return self && self->mappingSerial_ == serial && self->appliedVersion_ == version;
            });
    }
    if (DebugProbe::shared().onGridApplied)
        DebugProbe::shared().onGridApplied(version, int64_t(ids->size()),
                                           double(clock.nsecsElapsed()) / 1e9);
}

void GridCoordinator::applyWantedSelection(const RowRanges& ranges, std::optional<int> currentRow,
                                           bool scroll) {
    if (!table_) return;
    QItemSelectionModel* selection = table_->selectionModel();
    applyingSelection_ = true;
    selectTableRows(*table_, ranges);
    if (currentRow && selection->currentIndex().row() != *currentRow) {
        const int column = std::max(selection->currentIndex().column(), 0);
        selection->setCurrentIndex(model_->index(*currentRow, column),
                                   QItemSelectionModel::NoUpdate);
    }
    applyingSelection_ = false;
    if (scroll) scrollToFirstRange(*table_, ranges);
}

void GridCoordinator::selectionChangedByUser() {
    if (applyingSelection_ || !table_) return;
    if (preview_.isControlling() && PreviewWindow::shared().isVisible()) {
        QPointer<GridCoordinator> self(this);
        selectedTargets([self](RowTargets targets) {
            if (!self || !self->preview_.isControlling()) return;
            self->previewTargets_ = std::move(targets);
            self->preview_.reload();
        });
    }
    RowSource::Ids ids = model_->source().sharedIDs();
    const uint64_t serial = ++mappingSerial_;
    QPointer<GridCoordinator> self(this);
    handSelectionToList(
        this, list_, table_->selectedRowRanges(), kSelectionOnPoolAbove,
        [ids](const RowRanges& ranges) { return gridIDsOf(*ids, ranges); },
        [self, serial, ids] {
            return self && self->mappingSerial_ == serial &&
                   self->model_->source().sharedIDs() == ids;
        },
        [self, serial] {
            if (self) self->appliedMappingSerial_ = serial;
        });
}

void GridCoordinator::currentChangedByUser(const QModelIndex& current) {
    if (applyingSelection_ || !current.isValid()) return;
    const std::vector<RowID>& ids = model_->source().ids();
    if (current.row() < int(ids.size())) currentID_ = ids[size_t(current.row())];
}

std::vector<RowID> GridCoordinator::checkTargets(int row) const {
    if (!table_) return {};
    return tableCheckTargets(*table_, *model_, row);
}

QMimeData* GridCoordinator::beginDrag(std::vector<int>& rows) {
    return beginRecordDrag(*model_, list_.listID(), folderAccess_, dragAccess_, rows);
}

void GridCoordinator::endDrag() {
    endRecordDrag(dragAccess_);
}

}  // namespace kel

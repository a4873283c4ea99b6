/*
 * Connects a record table's view with its model, columns, cell painters, row actions and preview.
 * bindTable() comes first and wires the view to the model; setRowActions() then adds keys, menu,
 * activation and preview, which need the table. Afterwards applyLook() and applySelection() push
 * state into the view, while user selections flow back out and update an open preview.
 * teardownTable() ends the preview's control, detaches the columns and stops any file access a
 * drag still holds.
 */
#include "app/table/widgets/RecordTableCoordinator.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <string>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/TableColumnPlan.h"
#include "app/list/widgets/TableColumnsController.h"
#include "app/model/ScopedAccess.h"
#include "app/table/RecordTableModel.h"
#include "app/table/widgets/CellPainters.h"
#include "app/table/widgets/GridTableView.h"
#include "app/table/widgets/PreviewWindow.h"
#include "app/table/widgets/RowViewHooks.h"
#include "app/values/ValueFormatter.h"
#include "platform/Preferences.h"

namespace kel {

RecordTableCoordinator::RecordTableCoordinator(
    ListViewModel& list, ColumnLayoutStore& columns, FolderAccess* folderAccess,
    PreviewPanelHooks::Layout PreviewPanelHooks::*previewSlot, QObject* parent)
    : QObject(parent),
      list_(list),
      columnStore_(columns),
      folderAccess_(folderAccess),
      columns_(new TableColumnsController(columns, TableColumnsMode::list, this)),
      previewSlot_(previewSlot) {}

RecordTableCoordinator::~RecordTableCoordinator() = default;

void RecordTableCoordinator::bindTable(GridTableView& table, CellPainters* painters,
                                       const QString& accessibleName) {
    table_ = &table;
    painters_ = painters;
    RecordTableModel& model = records();
    setUpRecordTable(table, accessibleName);
    table.applyRowHeight(model.cells().showsThumbnails());

    columns_->attach(&table);
    columns_->setFillsLastColumn(true);
    QPointer<TableColumnsController> controller(columns_);
    // The model keeps this function, so it holds a guarded pointer: once the column controller is
    // gone, headers come back empty instead of reading a dead object.
    model.header = [controller](int section, Qt::Orientation orientation, int role) {
        return controller ? controller->headerData(section, orientation, role) : QVariant();
    };
    // Titles come from the column controller, not from the model's data, so the view asks for them
    // again only if the model announces the change.
    connect(columns_, &TableColumnsController::headerTitlesChanged, &model,
            [&model](int first, int last) {
                emit model.headerDataChanged(Qt::Horizontal, first, last);
            });

    // Built in section order, so the identifier at place n belongs to section n.
    std::vector<std::string> identifiers;
    for (int section = 0; section < kTableSectionCount; ++section)
        identifiers.emplace_back(identifierOfSection(section));
    painters_->apply(identifiers);
    // An arrived thumbnail goes back to the model by path, not by row, as rows may have moved
    // since the request.
    painters_->setThumbnailArrived(
        [&model](const std::string& path) { model.thumbnailArrived(path); });

    model.setVisibleRows([this] { return visibleRows(); });
    model.checkTargets = [this](int row) { return checkTargets(row); };
    connect(table.verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The scroll value goes to the data source together with the row height in force at that
        // moment, since applyRowHeight() can change it.
        if (table_)
            records().source().didScroll(value, table_->verticalHeader()->defaultSectionSize());
    });
    // Fires for selections made in code as well; applyingSelection_ is what tells them apart.
    connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChangedByUser(); });
    // Activation, the row menu and the keys are set with the row actions.
    table.beginDrag = [this](std::vector<int>& rows) { return beginDrag(rows); };
    table.endDrag = [this] { endDrag(); };

    columns_->apply(columnStore_.currentLayout(), list_.sort());
    table.applyArtworkWidth(model.cells().artworkColumnWidth());
}

void RecordTableCoordinator::togglePreview() {
    if (!table_) return;
    // The targets are read into previewTargets_, the same member that the function given to
    // attach() returns, so the controller sees the new selection.
    PreviewWindow::toggleSelection(
        this, table_, preview_, previewTargets_,
        [this](RowActions::TargetsDone done) { selectedTargets(std::move(done)); });
}

void RecordTableCoordinator::setRowActions(RowActions* actions) {
    rowActions_ = actions;
    // Without a table, or with null actions, only the pointer is stored and nothing is hooked up.
    if (!table_ || !actions) return;
    // The actions, the shared hooks and the table's handlers may all outlive this object, so their
    // functions go through a guarded pointer and do nothing once it is gone.
    QPointer<RecordTableCoordinator> self(this);
    PreviewWindow::attach(
        preview_, [this] { return previewTargets_; }, folderAccess_);
    actions->togglePreview = [self] {
        if (self) self->togglePreview();
    };
    // previewSlot_ is a pointer to member that names which of the shared registrations this table
    // fills. Assigning it replaces the toggle stored there, possibly the very one now running.
    PreviewPanelHooks::shared().*previewSlot_ = {table_.data(), [self] {
                                                     if (self) self->togglePreview();
                                                 }};
    rowActionsGiven(*actions);
    auto selected = [self](RowActions::RowsDone done) {
        if (self) self->selectedRows(std::move(done));
    };
    RowViewHooks hooks =
        makeRowViewHooks(actions, table_.data(), selected, [self](int row) -> std::optional<RowID> {
            if (!self) return std::nullopt;
            return self->rowIDAt(row);
        });
    table_->keyHandler = std::move(hooks.keyHandler);
    table_->rowMenu = std::move(hooks.rowMenu);
    table_->activate = std::move(hooks.activate);
}

void RecordTableCoordinator::teardownTable() {
    // Hides the window if it shows this table's items and ends control.
    PreviewWindow::release(preview_);
    columns_->detach();
    // A drag that has not ended still holds access to its files, so it is stopped here.
    if (dragAccess_) {
        dragAccess_->stop();
        dragAccess_.reset();
    }
}

RecordTableLookInputs RecordTableLookInputs::current(const ColumnLayoutStore& columns,
                                                     const ListViewModel& list,
                                                     const Preferences& preferences) {
    RecordTableLookInputs inputs;
    inputs.layout = columns.currentLayout();
    inputs.sort = list.sort();
    inputs.sizeUnit = ValueFormatter::sizeUnitSetting(preferences);
    // A preference that was never set counts as off.
    inputs.thumbnails =
        preferences.contains("ShowThumbnails") && preferences.boolean("ShowThumbnails");
    return inputs;
}

bool RecordTableCoordinator::applyLook(const RecordTableLookInputs& inputs) {
    ++applyCount_;
    // The table and the painters are dereferenced without a check, so bindTable() must have run
    // and the table must still exist.
    return look_.apply(*table_, records(), *columns_, *painters_, inputs.layout, inputs.sort,
                       inputs.sizeUnit, inputs.thumbnails);
}

void RecordTableCoordinator::applySelection(
    const TableRowRanges& ranges, bool scroll,
    const std::function<void(QItemSelectionModel&)>& setCurrent) {
    if (!table_) return;
    // Selecting rows and setting the current one both emit signals at once, while the flag is up,
    // so userChangedSelection() does not take them for the user's own.
    applyingSelection_ = true;
    selectTableRows(*table_, ranges);
    // `setCurrent` is called unconditionally and must not be empty; an empty std::function throws.
    setCurrent(*table_->selectionModel());
    applyingSelection_ = false;
    if (scroll) scrollToFirstRange(*table_, ranges);
}

bool RecordTableCoordinator::userChangedSelection() {
    // False tells the caller that the change came from applySelection(), or that no table is left;
    // only a user's change moves the preview.
    if (applyingSelection_ || !table_) return false;
    PreviewWindow::followSelection(
        this, preview_, previewTargets_,
        [this](RowActions::TargetsDone done) { selectedTargets(std::move(done)); });
    return true;
}

std::pair<int, int> RecordTableCoordinator::visibleRows() const {
    // Without a table the range is 0, 0.
    return table_ ? table_->visibleRowRange() : std::pair{0, 0};
}

std::vector<RowID> RecordTableCoordinator::checkTargets(int row) {
    if (!table_) return {};
    return tableCheckTargets(*table_, records(), row);
}

QMimeData* RecordTableCoordinator::beginDrag(std::vector<int>& rows) {
    // dragAccess_ is passed by reference here and again in endDrag(), so both ends of a drag work
    // on the same access. `rows` is passed on by reference too, so the callee can change the
    // caller's list.
    return beginRecordDrag(records(), list_.listID(), folderAccess_, dragAccess_, rows);
}

void RecordTableCoordinator::endDrag() {
    endRecordDrag(dragAccess_);
}

}  // namespace kel

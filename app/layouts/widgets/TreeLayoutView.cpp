/*
 * Connects the tree model, its outline and the column controller to the open list and to the row
 * commands. List and column changes flow to the model through updateInputs, while selection flows
 * back through selectionChangedByUser, which ignores changes the model makes itself. Preview,
 * menu, keys, double click and drag all turn outline indexes into row targets by asking the model
 * for each node's target. Callbacks that can outlive the view hold a guarded pointer to it.
 */
#include "app/layouts/widgets/TreeLayoutView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "app/layouts/widgets/TreeCells.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/TableColumnPlan.h"
#include "app/list/widgets/TableColumnsController.h"
#include "app/model/AppModel.h"
#include "app/model/ScopedAccess.h"
#include "app/table/DebugProbe.h"
#include "app/table/widgets/BarCell.h"
#include "app/table/widgets/CheckCell.h"
#include "app/table/widgets/PathCell.h"
#include "app/table/widgets/PreviewPanel.h"
#include "app/table/widgets/PreviewWindow.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/table/widgets/RowViewHooks.h"
#include "app/values/ValueFormatter.h"
#include "app/window/RowDrag.h"
#include "app/window/widgets/WindowViews.h"
#include "platform/Preferences.h"

namespace kel {

TreeLayoutView::TreeLayoutView(ListViewModel& list, ColumnLayoutStore& columns,
                               Preferences& preferences, FolderAccess* folderAccess,
                               TreeModel::Services services, QWidget* parent)
    : QWidget(parent),
      list_(list),
      columnStore_(columns),
      preferences_(preferences),
      folderAccess_(folderAccess),
      model_(std::make_unique<TreeModel>(list, folderAccess, std::move(services))) {
    setObjectName(QStringLiteral("treeLayout"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    outline_ = new TreeOutlineView(this);
    outline_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(outline_);

    columns_ = new TableColumnsController(columns, TableColumnsMode::tree, this);
    // The controller keeps this callback, so it holds a guarded pointer; a header click after the
    // list is gone does nothing.
    QPointer<ListViewModel> weakList(&list);
    columns_->setOnSort([weakList](const std::vector<QuerySort>& sort) {
        if (weakList) weakList->applyUserSort(sort);
    });
    QPointer<TableColumnsController> controller(columns_);
    // Header texts belong to the controller, not the model. The hook is set before the outline
    // gets the model, so the first header query already finds it, and it yields an empty value
    // once the controller is gone.
    model_->header = [controller](int section, Qt::Orientation orientation, int role) {
        return controller ? controller->headerData(section, orientation, role) : QVariant();
    };
    // Views listen to their model for header changes, so the controller's signal is passed on as
    // the model's own.
    connect(columns_, &TableColumnsController::headerTitlesChanged, model_.get(),
            [this](int first, int last) {
                emit model_->headerDataChanged(Qt::Horizontal, first, last);
            });
    outline_->setTreeModel(model_.get());
    columns_->attach(outline_);
    columns_->setFillsLastColumn(true);
    outline_->header()->setDefaultSectionSize(120);
    outline_->header()->setMinimumSectionSize(1);
    // The result tells the model whether the number of visible columns changed: going from 5 to 6
    // gives true, while swapping one shown column for another gives false.
    model_->applyColumns = [this](const ColumnLayout& columnLayout,
                                  const std::vector<QuerySort>& sort) {
        QHeaderView* header = outline_->header();
        const int before = header->count() - header->hiddenSectionCount();
        columns_->apply(columnLayout, sort);
        return before != header->count() - header->hiddenSectionCount();
    };
    model_->checkTargets = [this](const QModelIndex& index) { return checkTargets(index); };
    // Painters are set by section number, so hiding or moving columns afterwards does not disturb
    // them.
    applyPainters();
    columns_->apply(columns.currentLayout(), list.sort());

    // This has to follow setTreeModel, because setting a model gives a view a new selection model
    // and a connection to the earlier one would not see later selections.
    connect(outline_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChangedByUser(); });
    outline_->beginDrag = [this](const QModelIndexList& rows) { return beginDrag(rows); };
    outline_->endDrag = [this] { endDrag(); };

    connect(&list, &ListViewModel::versionChanged, this, &TreeLayoutView::updateInputs);
    connect(&list, &ListViewModel::sortChanged, this, &TreeLayoutView::updateInputs);
    connect(&columns, &ColumnLayoutStore::currentLayoutChanged, this,
            &TreeLayoutView::updateInputs);
    // A reveal request goes straight to the model and does not pass through the pending inputs.
    connect(&list, &ListViewModel::revealRequestChanged, model_.get(), &TreeModel::revealRequested);
    updateInputs();
    DebugProbe::shared().tree = model_.get();
}

// The columns are detached and the model torn down while the outline still exists. The outline is
// then deleted by hand, since as a child widget it would otherwise go only after model_, a member,
// had been destroyed.
TreeLayoutView::~TreeLayoutView() {
    columns_->detach();
    model_->teardown();
    // Another tree view may have registered its model since, so the probe is cleared only if it
    // still points at this one.
    if (DebugProbe::shared().tree == model_.get()) DebugProbe::shared().tree = nullptr;
    PreviewWindow::release(preview_);
    // A view can be closed in the middle of a drag, before endDrag runs; the access is then ended
    // here.
    if (dragAccess_) {
        dragAccess_->stop();
        dragAccess_.reset();
    }
    // The outline goes before the model it shows.
    delete outline_;
}

// Returns null without an app or a list. The row actions are created with the view as an argument,
// so the view has to exist first.
QWidget* TreeLayoutView::make(const LayoutInputs& inputs, QWidget* parent) {
    if (!inputs.app || !inputs.list) return nullptr;
    auto* view = new TreeLayoutView(*inputs.list, inputs.app->columns(), inputs.app->preferences(),
                                    &inputs.app->folderAccess(), {}, parent);
    view->setRowActions(makeRowActions(*inputs.app, *inputs.list, view, RowActionHooks::shared()));
    return view;
}

// The outline is the parent of all six painters and deletes them with itself; item views do not
// take ownership of delegates. One text painter is shared by every section without a special one,
// and is also set as the default.
void TreeLayoutView::applyPainters() {
    auto* text = new TreeTextCell(outline_);
    auto* name = new TreeNameCell(outline_);
    auto* check = new CheckCell(outline_);
    auto* path = new PathCell(outline_);
    auto* bar = new BarCell(ValueFormatter::shared(), outline_);
    auto* kinds = new KindMixCell(ValueFormatter::shared(), outline_);
    for (int section = 0; section < kTableSectionCount; ++section) {
        const std::string_view id = identifierOfSection(section);
        QAbstractItemDelegate* painter = text;
        if (id == kCheckedColumn)
            painter = check;
        else if (id == "name")
            painter = name;
        else if (id == "path")
            painter = path;
        else if (id == kShareOfParentColumn)
            painter = bar;
        else if (id == kKindMixColumn)
            painter = kinds;
        outline_->setItemDelegateForColumn(section, painter);
    }
    outline_->setItemDelegate(text);
}

TreeInputs TreeLayoutView::currentInputs() const {
    return {list_.version(), columnStore_.currentLayout(), list_.sort(),
            ValueFormatter::sizeUnitSetting(preferences_)};
}

void TreeLayoutView::updateInputs() {
    model_->schedulePending(currentInputs());
}

// A node for which the model has no target is left out, so the result can be shorter than the
// selection.
RowTargets TreeLayoutView::selectedTargets() const {
    RowTargets targets;
    for (const QModelIndex& row : outline_->selectedRowsInOrder())
        if (std::optional<RowTarget> target = model_->target(model_->node(row)))
            targets.push_back(std::move(*target));
    return targets;
}

void TreeLayoutView::togglePreview() {
    // The targets are stored before the toggle because the preview's callback returns
    // previewTargets_, not the live selection.
    previewTargets_ = selectedTargets();
    PreviewWindow::toggle(preview_, window());
}

// Passing null stores it and leaves the hooks already installed as they are. They stay harmless
// for activation, which checks rowActions_ at the time of the click.
void TreeLayoutView::setRowActions(RowActions* actions) {
    rowActions_ = actions;
    if (!actions) return;
    QPointer<TreeLayoutView> self(this);
    PreviewWindow::attach(
        preview_, [this] { return previewTargets_; }, folderAccess_);
    actions->togglePreview = [self] {
        if (self) self->togglePreview();
    };
    // The hook object is shared, so the tree view that set its actions last is the one it refers
    // to.
    PreviewPanelHooks::shared().tree = {outline_, [self] {
                                            if (self) self->togglePreview();
                                        }};
    actions->didRemoveRows = [self](const std::vector<RowID>& ids) {
        if (self) self->model_->source().removeFromCache(ids);
    };
    actions->didChangeChecks = [self] {
        if (self) self->outline_->refreshShownRows();
    };
    // The tree's targets are its nodes, already read; folders without a
    // row of their own are among them.
    auto selected = [self](RowActions::RowsDone done) {
        // The answer is given within the call, without waiting for a read; if the view is gone it
        // is an empty set.
        done(RowTargetPages(self ? self->selectedTargets() : RowTargets{}));
    };
    // The outline's rows are indexes, not view rows: a double click opens
    // the node's own target below.
    RowViewHooks hooks = makeRowViewHooks(actions, outline_, selected,
                                          [](int) -> std::optional<RowID> { return std::nullopt; });
    outline_->keyHandler = std::move(hooks.keyHandler);
    outline_->rowMenu = std::move(hooks.rowMenu);
    outline_->activate = [self](const QModelIndex& index) {
        if (!self || !self->rowActions_) return;
        if (std::optional<RowTarget> target = self->model_->target(self->model_->node(index)))
            self->rowActions_->activate(*target);
    };
}

void TreeLayoutView::selectionChangedByUser() {
    // The model also changes the selection, for instance when it puts it back after an update.
    // Writing that to the list would echo the model's own work as a user's choice.
    if (model_->applyingSelection()) return;
    ListViewModel::RowSet rows;
    ListViewModel::FolderSet folders;
    for (const QModelIndex& index : outline_->selectedRows()) {
        const TreeNode* item = model_->node(index);
        if (!item) continue;
        // The two tests are independent: a folder that has a row of its own goes into both sets,
        // one without a row only into the folders.
        if (std::optional<RowID> row = item->rowID()) rows.insert(*row);
        if (item->isFolder()) folders.insert(item->key.folderID());
    }
    list_.setSelection(std::move(rows));
    list_.setSelectedFolders(std::move(folders));
    // An open preview follows the selection, but only while this view controls the shared window.
    // The targets are renewed before the reload, which reads them through the callback.
    if (preview_.isControlling() && PreviewWindow::shared().isVisible()) {
        previewTargets_ = selectedTargets();
        preview_.reload();
    }
}

// With rows A, B and C selected, a click on B's box acts on all three, while a click on an
// unselected D acts on D alone and leaves the selection as it is.
QModelIndexList TreeLayoutView::checkTargets(const QModelIndex& index) const {
    QItemSelectionModel* selection = outline_->selectionModel();
    if (!selection || !selection->isRowSelected(index.row(), index.parent())) return {index};
    return outline_->selectedRows();
}

QMimeData* TreeLayoutView::beginDrag(const QModelIndexList& rows) {
    // Access left over from an earlier drag is stopped first, so at most one is held at a time.
    if (dragAccess_) dragAccess_->stop();
    dragAccess_.reset();
    RowTargets targets;
    for (const QModelIndex& row : rows)
        if (std::optional<RowTarget> target = model_->target(model_->node(row)))
            targets.push_back(std::move(*target));
    // Returning here means that neither file access nor a row drag has been started, so there is
    // nothing to undo.
    if (targets.empty()) return nullptr;
    // The access is kept in a member because it has to last beyond this function, until endDrag or
    // the destructor stops it.
    if (rowActions_) dragAccess_ = rowActions_->scopedAccess(targets);
    std::vector<RowID> ids;
    // Folders without a row carry no id. They are skipped here but remain in the mime data, which
    // is built from all the dragged rows, so the id list can be empty in a valid drag.
    for (const RowTarget& target : targets)
        if (target.rowID) ids.push_back(*target.rowID);
    beginRowDrag(RowDrag{list_.listID(), std::move(ids)});
    return model_->mimeData(rows);
}

// Access is optional, as no row actions may be set, but the row drag is ended in either case.
void TreeLayoutView::endDrag() {
    if (dragAccess_) {
        dragAccess_->stop();
        dragAccess_.reset();
    }
    endRowDrag();
}

}  // namespace kel

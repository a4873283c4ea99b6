/*
 * Connects a tree view to the application's sidebar state in both directions. User selection and
 * expansion are written to the AppModel, and the model's signals bring changes back; syncing_ is
 * set while the view is being updated, so its own signals aren't taken for the user's. Clicks,
 * keys, menus, renames and drops are translated into calls on the SidebarController, whose signals
 * in turn open the rename field and repaint the drop outlines. A timer turns the spinners while a
 * scan is active.
 */
#include "app/window/widgets/SidebarView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

#include "app/values/SmartFilter.h"
#include "app/window/RowDrag.h"
#include "app/window/WindowDrop.h"
#include "app/window/widgets/MenuBuilder.h"
#include "app/window/widgets/RenameField.h"
#include "app/window/widgets/SidebarDelegate.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

using Kind = SidebarModel::RowKind;

}  // namespace

SidebarView::SidebarView(AppModel& app, Prompts& prompts, SidebarHooks hooks, QWidget* parent)
    : QTreeView(parent), app_(app) {
    setObjectName("sidebar");
    setAccessibleName(QStringLiteral("Sidebar"));
    controller_ = new SidebarController(app, prompts, std::move(hooks), this);
    model_ = new SidebarModel(app, this);
    delegate_ = new SidebarDelegate(this);
    delegate_->setEditorFactory([this](QWidget* parent, const QModelIndex&) -> QWidget* {
        // The field's callbacks hold a guarded pointer, so one that still reports while the view
        // is being torn down finds null instead of a deleted controller.
        QPointer<SidebarController> controller(controller_);
        auto* field = new RenameField(
            QString::fromStdString(controller_->draftName()),
            [controller](bool commit) {
                if (controller) controller->finishRename(commit);
            },
            parent);
        // textEdited comes from the user's typing alone, unlike textChanged, so text set by code
        // doesn't alter the draft.
        connect(field, &QLineEdit::textEdited, controller_, [controller](const QString& text) {
            if (controller) controller->setDraftName(text.toStdString());
        });
        return field;
    });
    // Has to precede the connection to selectionModel() below: setting a model gives the view a
    // new selection model, and a connection to the former one would go quiet.
    setModel(model_);
    setItemDelegate(delegate_);
    header()->hide();
    setFrameShape(QFrame::NoFrame);
    setRootIsDecorated(true);
    setIndentation(kIndentation);
    // Rows differ in height by kind; with uniform heights the tree would measure one row and use
    // it for all.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Clicks and keys never open an editor by themselves; renamingChanged() opens it when the
    // controller starts a rename.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // paintEvent() draws the drop outlines in place of the view's own indicator.
    setDropIndicatorShown(false);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);

    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = indexAt(position);
        if (QMenu* menu = makeContextMenu(index, this)) {
            // popup() returns while the menu is still open, so the menu deletes itself on closing
            // rather than gathering as children of the view.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(viewport()->mapToGlobal(position));
        }
    });
    connect(this, &QAbstractItemView::clicked, this, &SidebarView::toolClicked);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarView::selectionFollowsView);
    // Expansion made by applyExpansion() is skipped through syncing_; only the user's is stored.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (const TrackedFolderSummary* folder = model_->folderAt(index); folder && !syncing_)
            app_.setFolderExpanded(folder->id(), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const TrackedFolderSummary* folder = model_->folderAt(index); folder && !syncing_)
            app_.setFolderExpanded(folder->id(), false);
    });
    connect(&app_, &AppModel::sidebarSelectionChanged, this, &SidebarView::applySelection);
    connect(&app_, &AppModel::expandedFoldersChanged, this, &SidebarView::applyExpansion);
    // Rows that come or go may hold the selection or a folder's expansion.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, signal, this, [this] {
            applyExpansion();
            applySelection();
            placeSmartFiltersHeader();
        });
    connect(&app_, &AppModel::openListChanged, this, &SidebarView::watchSavableFilter);
    connect(controller_, &SidebarController::renamingChanged, this, &SidebarView::renamingChanged);
    // The outlines are painted on the viewport, so that is what needs the update; qOverload picks
    // the version without arguments.
    connect(controller_, &SidebarController::dropTargetChanged, viewport(),
            qOverload<>(&QWidget::update));

    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, &SidebarView::turnSpinner);
    connect(&app_, &AppModel::activeScanChanged, this, &SidebarView::spinWhileScanning);
    // The signals above report later changes only, so the current state is applied once by hand.
    // The header's button is made before watchSavableFilter() sets whether it is enabled.
    spinWhileScanning();
    applyExpansion();
    applySelection();
    placeSmartFiltersHeader();
    watchSavableFilter();
}

// The width at which the longest built-in smart filter name shows whole, with one level of
// indentation. Names of 80 and 100 px give 146 px from rowWidth(), plus kIndentation.
int SidebarView::idealWidth(const QFont& font) {
    int widest = 0;
    for (SmartFilter::BuiltIn builtIn : SmartFilter::allBuiltIns) {
        const std::string_view name = SmartFilter::builtInName(builtIn);
        widest =
            std::max(widest, SidebarDelegate::rowWidth(
                                 QString::fromUtf8(name.data(), qsizetype(name.size())), font));
    }
    return kIndentation + widest;
}

// Runs again whenever rows come or go, because a widget set on a row is lost when that row is
// removed. It returns early if there is no header row or the row still carries its button.
void SidebarView::placeSmartFiltersHeader() {
    const QModelIndex header = model_->smartFiltersHeaderIndex();
    if (!header.isValid() || (saveFilter_ && indexWidget(header))) return;
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 4, 0);
    row->addStretch(1);
    saveFilter_ = new QToolButton(holder);
    saveFilter_->setObjectName("saveSmartFilter");
    saveFilter_->setAutoRaise(true);
    saveFilter_->setIcon(symbolIcon("plus"));
    saveFilter_->setIconSize(QSize(12, 12));
    saveFilter_->setToolTip("Save the current filter and search as a smart filter");
    saveFilter_->setAccessibleName("Save smart filter");
    saveFilter_->setEnabled(controller_->canSaveSmartFilter());
    row->addWidget(saveFilter_, 0, Qt::AlignBottom);
    connect(saveFilter_, &QToolButton::clicked, controller_,
            &SidebarController::askToSaveSmartFilter);
    // The view takes ownership of the holder, which was created without a parent, and keeps it on
    // the row.
    setIndexWidget(header, holder);
}

// Moves the two connections from the list that was open to the one open now, so changes in the
// former list no longer affect the button. On the first call the handles are empty and
// disconnecting them does nothing.
void SidebarView::watchSavableFilter() {
    disconnect(savableFilterConnection_);
    disconnect(savableSearchConnection_);
    auto follow = [this] {
        // The button exists only once the header row has been given one.
        if (saveFilter_) saveFilter_->setEnabled(controller_->canSaveSmartFilter());
    };
    if (ListViewModel* list = app_.openList()) {
        savableFilterConnection_ = connect(list, &ListViewModel::filterChanged, this, follow);
        savableSearchConnection_ = connect(list, &ListViewModel::searchTextChanged, this, follow);
    }
    // Run at once as well, since opening or closing a list changes the answer without either
    // signal, and with no list open nothing else would update the button.
    follow();
}

SidebarView::~SidebarView() = default;

// Null when no rename is shown. The persistent index turns invalid if its row is removed, so a
// stale row is never looked up.
RenameField* SidebarView::renameField() const {
    if (!renameIndex_.isValid()) return nullptr;
    return qobject_cast<RenameField*>(indexWidget(renameIndex_));
}

// Brings the view to the application's selection; no item, or one without a row, clears it.
void SidebarView::applySelection() {
    const std::optional<SidebarItem>& item = app_.sidebarSelection();
    const QModelIndex index = item ? model_->indexOf(*item) : QModelIndex();
    const QModelIndexList selected = selectionModel()->selectedRows();
    // Already right, which is the usual case when the user's own click comes back through the
    // model's signal.
    if (index.isValid() && selected.size() == 1 && selected.front() == index) return;
    // The selection calls below emit selectionChanged synchronously, and selectionFollowsView()
    // ignores it while this is set.
    syncing_ = true;
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clearSelection();
    }
    syncing_ = false;
}

void SidebarView::selectionFollowsView() {
    if (syncing_) return;
    const QModelIndexList selected = selectionModel()->selectedRows();
    // An emptied selection isn't passed on. When the selected row goes away the application keeps
    // its choice, and applySelection() can select it again once the row is back.
    if (selected.isEmpty()) return;
    if (std::optional<SidebarItem> item = model_->itemAt(selected.front()))
        app_.setSidebarSelection(*item);
}

// Expands and collapses folders to match the stored set. It looks at top-level rows only, and
// syncing_ keeps the resulting signals from being stored as the user's doing.
void SidebarView::applyExpansion() {
    const std::set<TrackedFolderID>& expanded = app_.expandedFolders();
    syncing_ = true;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        if (const TrackedFolderSummary* folder = model_->folderAt(index)) {
            const bool wanted = expanded.count(folder->id()) > 0;
            if (isExpanded(index) != wanted) setExpanded(index, wanted);
        }
    }
    syncing_ = false;
}

// Closes the former field before opening one for the list now being renamed, so at most one is
// shown. With no rename in progress it just closes.
void SidebarView::renamingChanged() {
    if (renameIndex_.isValid()) {
        // Released later by the view: the field may be reporting right now.
        closePersistentEditor(renameIndex_);
        renameIndex_ = QPersistentModelIndex();
    }
    if (const std::optional<ListID>& list = controller_->renaming()) {
        const QModelIndex index = model_->listIndex(*list);
        if (!index.isValid()) return;
        // Stored before the editor opens, because renameField() finds the field through this
        // index.
        renameIndex_ = index;
        scrollTo(index);
        openPersistentEditor(index);
        if (RenameField* field = renameField()) field->setFocus(Qt::OtherFocusReason);
    }
}

void SidebarView::spinWhileScanning() {
    if (app_.activeScan())
        spinner_.start();
    else
        spinner_.stop();
    // Rows change between icon and spinner at both ends of a scan, so everything visible is
    // painted once.
    viewport()->update();
}

void SidebarView::turnSpinner() {
    // Wraps from 11 to 0, the range the delegate expects; at 80 ms a step, a full turn takes 960
    // ms.
    spinnerPhase_ = (spinnerPhase_ + 1) % 12;
    delegate_->setSpinnerPhase(spinnerPhase_);
    // Only the rows that show the spinner are painted again: every row's
    // texts, each turn, would take the main thread from the window's other
    // work while a scan runs.
    QAbstractItemModel* rows = model();
    for (int top = 0; top < rows->rowCount(); ++top) {
        const QModelIndex parent = rows->index(top, 0);
        // Child -1 stands for the top-level row itself, so one loop covers the parent and its
        // children. A child in a collapsed folder has an empty rectangle, and updating that does
        // nothing.
        for (int child = -1; child < rows->rowCount(parent); ++child) {
            const QModelIndex row = child < 0 ? parent : rows->index(child, 0, parent);
            if (row.data(SidebarModel::SpinnerRole).toBool()) viewport()->update(visualRect(row));
        }
    }
}

// Reached through the view's clicked signal, which needs both press and release handled by the
// base class; mousePressEvent() lets these two kinds through for that reason.
void SidebarView::toolClicked(const QModelIndex& index) {
    switch (model_->kindAt(index)) {
        case Kind::toolVerify:
            controller_->activateTool(SidebarController::Tool::verifyFiles);
            return;
        case Kind::toolSchedules:
            controller_->activateTool(SidebarController::Tool::schedules);
            return;
        default:
            return;
    }
}

void SidebarView::mousePressEvent(QMouseEvent* event) {
    // The unselectable rows keep the selection where it is.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (model_->kindAt(index) == Kind::smartFilter) {
        // A smart filter row is a button: it acts when the click ends on it.
        if (event->button() == Qt::LeftButton && (model_->flags(index) & Qt::ItemIsEnabled))
            pressedFilter_ = index;
        // The base class isn't called, so the press neither selects the row nor moves the current
        // index. A disabled row or another mouse button is swallowed without being remembered.
        event->accept();
        return;
    }
    // Of the other unselectable rows, the two tools go to the base class so that clicked is
    // emitted; the rest stop here.
    if (index.isValid() && !(model_->flags(index) & Qt::ItemIsSelectable)) {
        if (model_->kindAt(index) == Kind::toolVerify ||
            model_->kindAt(index) == Kind::toolSchedules)
            QTreeView::mousePressEvent(event);
        return;
    }
    QTreeView::mousePressEvent(event);
}

// Completes a smart filter press. Any other release goes to the base class, which pairs it with
// the press it saw.
void SidebarView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedFilter_.isValid()) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    const QModelIndex pressed = pressedFilter_;
    // Cleared before anything can return, so a press that ends elsewhere is cancelled and can't be
    // completed by a later release.
    pressedFilter_ = QPersistentModelIndex();
    event->accept();
    // The release must be on the row where the press began: pressing one filter and letting go
    // over its neighbour toggles neither.
    if (event->button() != Qt::LeftButton || indexAt(event->position().toPoint()) != pressed)
        return;
    if (const SmartFilter* filter = model_->smartFilterAt(pressed))
        controller_->toggleSmartFilter(filter->id);
}

void SidebarView::keyPressEvent(QKeyEvent* event) {
    // Space or Return on a smart filter row is its click.
    const QModelIndex current = currentIndex();
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter;
    if (press && model_->kindAt(current) == Kind::smartFilter) {
        if (const SmartFilter* filter = model_->smartFilterAt(current);
            filter && (model_->flags(current) & Qt::ItemIsEnabled))
            controller_->toggleSmartFilter(filter->id);
        // Accepted for a disabled filter too, so the key doesn't fall through to the tree's own
        // handling.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Returns a new menu, or null for rows that have none and for rows whose data can't be found. The
// caller has to show and dispose of it; `parent` is handed to the builder.
QMenu* SidebarView::makeContextMenu(const QModelIndex& index, QWidget* parent) {
    switch (model_->kindAt(index)) {
        case Kind::smartFilter:
            if (const SmartFilter* filter = model_->smartFilterAt(index))
                return buildMenu(controller_->smartFilterMenu(*filter), parent);
            return nullptr;
        case Kind::list:
            if (const KelvaneInfo* list = model_->listAt(index))
                return buildMenu(controller_->listMenu(*list), parent);
            return nullptr;
        case Kind::folder:
            if (const TrackedFolderSummary* folder = model_->folderAt(index))
                return buildMenu(controller_->folderMenu(folder->folder), parent);
            return nullptr;
        // A scan's menu also needs the folder it belongs to, which is read from the parent row;
        // without both there is no menu.
        case Kind::scan: {
            const KelvaneInfo* scan = model_->listAt(index);
            const TrackedFolderSummary* folder = model_->folderAt(index.parent());
            if (scan && folder)
                return buildMenu(controller_->scanMenu(*scan, folder->folder), parent);
            return nullptr;
        }
        default:
            return nullptr;
    }
}

// Narrows drop targets to list rows. The kind is tested first because listAt() serves scan rows as
// well, and those don't count here.
std::optional<ListID> SidebarView::listRowAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    if (model_->kindAt(index) != Kind::list) return std::nullopt;
    const KelvaneInfo* list = model_->listAt(index);
    return list ? std::optional<ListID>(list->id) : std::nullopt;
}

void SidebarView::dragEnterEvent(QDragEnterEvent* event) {
    const std::vector<FilePath> paths = droppedLocalPaths(event->mimeData());
    controller_->setDropTargeted(true);
    // A drag of the application's own rows is let in even without file paths. Ignoring the enter
    // event would keep the move events away, and it is dragMoveEvent() that decides for each
    // position.
    if (rowDragInProgress() || !paths.empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarView::dragMoveEvent(QDragMoveEvent* event) {
    const std::vector<FilePath> paths = droppedLocalPaths(event->mimeData());
    const QPoint position = event->position().toPoint();
    const std::optional<ListID> row = listRowAt(position);
    // Keeps at most one row marked. Moving from list A to list B unmarks A before B is marked, and
    // moving off the lists unmarks A because an empty optional differs from it.
    if (const std::optional<ListID>& marked = controller_->dropTargetList();
        marked && marked != row)
        controller_->setRowDropTargeted(*marked, false);
    bool accepted;
    if (row) {
        controller_->setRowDropTargeted(*row, true);
        accepted = controller_->rowAcceptsDrop(*row, paths);
    } else {
        // Away from the list rows only dropped files are welcome; the application's own dragged
        // rows need a list to land on.
        accepted = !rowDragInProgress() && !paths.empty();
    }
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarView::dragLeaveEvent(QDragLeaveEvent* event) {
    controller_->setDropTargeted(false);
    if (const std::optional<ListID>& marked = controller_->dropTargetList())
        controller_->setRowDropTargeted(*marked, false);
    event->accept();
}

void SidebarView::dropEvent(QDropEvent* event) {
    const std::vector<FilePath> paths = droppedLocalPaths(event->mimeData());
    const std::optional<ListID> row = listRowAt(event->position().toPoint());
    // A drop ends the drag without a leave event, so both marks are cleared here, before the
    // controller acts on the paths.
    controller_->setDropTargeted(false);
    if (const std::optional<ListID>& marked = controller_->dropTargetList())
        controller_->setRowDropTargeted(*marked, false);
    // The controller's answer decides the event, so the drag's source learns whether the drop was
    // really taken.
    const bool accepted =
        row ? controller_->acceptRowDrop(*row, paths) : controller_->acceptDrop(paths);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The rows are painted first and the outlines over them. The sidebar and one list row can be
// outlined at the same time.
void SidebarView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    const bool sidebar = controller_->dropTargeted();
    const std::optional<ListID>& row = controller_->dropTargetList();
    if (!sidebar && !row) return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke lies inside the outline's edge: its centre 1 px in.
    if (sidebar) painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(5, 5, -5, -5), 8, 8);
    if (row) {
        // A row the tree doesn't show gives an invalid rectangle and gets no outline. Otherwise
        // the outline runs 2 px outside the row, so a 36 px row is framed at a height of 40.
        const QRect rect = visualRect(model_->listIndex(*row));
        if (rect.isValid()) painter.drawRoundedRect(QRectF(rect).adjusted(-2, -2, 2, 2), 5, 5);
    }
}

}  // namespace kel

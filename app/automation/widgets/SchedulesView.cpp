/*
 * Builds the window with the schedule list, the detail pane and the login bar, and keeps them in
 * step with a SchedulesModel. User actions go into the model, and its signals come back to the
 * refresh methods, which read the model's state again rather than carry it along. Refreshes that
 * set a control block its signals, so that an update is not taken for a user's choice. The detail
 * pane holds either one editor or the empty state, and is rebuilt only when the selected schedule
 * changes or the empty state needs new colours.
 */
#include "app/automation/widgets/SchedulesView.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/automation/ScheduleEditorModel.h"
#include "app/automation/widgets/ScheduleEditor.h"
#include "app/automation/widgets/ScheduleListModel.h"
#include "app/automation/widgets/ScheduleLook.h"
#include "app/model/AppModel.h"
#include "app/model/FolderAccess.h"
#include "app/verify/widgets/VerifyStyle.h"
#include "app/window/Prompts.h"
#include "app/window/widgets/DialogPrompts.h"

namespace kel {
namespace {

// At the minimum window width of 720 this leaves 490 for the divider and the detail.
constexpr int kListWidth = 230;

// A plain frame line is painted in its foreground role, so it follows a palette change without any
// code in changeEvent.
QFrame* divider(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace

// The order matters: services are completed first because the model is made from them, the widgets
// are built next, and only then are the signals connected and the refresh methods run, since those
// use both the model and the widgets.
SchedulesView::SchedulesView(ScheduleRunner& runner, AppModel& app, std::optional<Uuid> selection,
                             Services services, QWidget* parent)
    : QWidget(parent), app_(app), services_(std::move(services)) {
    setObjectName(QStringLiteral("schedulesView"));
    setMinimumSize(720, 480);
    if (!services_.prompts) {
        ownPrompts_ = std::make_unique<DialogPrompts>(this);
        // Stored back into the services because each new editor is handed the same prompts from
        // there.
        services_.prompts = ownPrompts_.get();
    }
    prompts_ = services_.prompts;
    if (!services_.folders) services_.folders = libraryFoldersOf(app_);
    model_ =
        std::make_unique<SchedulesModel>(runner, services_.folders, selection, services_.login);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    auto* column = new QWidget(this);
    column->setFixedWidth(kListWidth);
    buildList(column);
    panes->addWidget(column);
    panes->addWidget(divider(QFrame::VLine, this));
    // This container stays for the life of the window; refreshDetail swaps only what is inside its
    // layout.
    detailWidget_ = new QWidget(this);
    detail_ = new QVBoxLayout(detailWidget_);
    detail_->setContentsMargins(0, 0, 0, 0);
    panes->addWidget(detailWidget_, 1);
    stack->addLayout(panes, 1);
    stack->addWidget(divider(QFrame::HLine, this));
    auto* bar = new QWidget(this);
    buildLoginBar(bar);
    stack->addWidget(bar);

    connect(model_.get(), &SchedulesModel::rowsChanged, this, &SchedulesView::refreshRows);
    connect(model_.get(), &SchedulesModel::selectionChanged, this, [this] {
        refreshSelection();
        refreshDetail();
    });
    connect(model_.get(), &SchedulesModel::firstScanChanged, this,
            &SchedulesView::refreshFirstScan);
    connect(&model_->login(), &LoginItemSwitch::changed, this, &SchedulesView::refreshLogin);
    // Goes straight to the model, which is also the receiver, so the connection ends with it.
    connect(&app_, &AppModel::foldersChanged, model_.get(), &SchedulesModel::foldersChanged);
    // Signals report only later changes, so the first state is pulled in by hand.
    refreshRows();
    refreshSelection();
    refreshDetail();
    refreshFirstScan();
    refreshLogin();
}

// Members are destroyed after this body, and child widgets later still, in the base class. Left to
// that, the editor would outlive the window's own prompts, to which it holds a pointer. With no
// editor shown the pointer is null and the delete does nothing.
SchedulesView::~SchedulesView() {
    // The editor's model reaches the runner; it goes before the window's.
    delete editor_;
}

// Builds the left column: the list, the add and delete buttons, and the first-scan status line.
// The lambdas use the model only when they run.
void SchedulesView::buildList(QWidget* column) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rows_ = new ScheduleListModel(this);
    list_ = new QListView(column);
    list_->setObjectName(QStringLiteral("scheduleList"));
    list_->setAccessibleName(QStringLiteral("Schedules"));
    list_->setModel(rows_);
    list_->setItemDelegate(new ScheduleRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view may measure one row and use that for the rest, because the delegate's size hint
    // depends on the font and not on the row. A row height that varied by content would break
    // this.
    list_->setUniformItemSizes(true);
    layout->addWidget(list_, 1);
    // Follows the current row, so arrow keys select a schedule just as a click does. Selections
    // made by refreshSelection do not arrive here, as it blocks the selection model's signals.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Clearing the current row gives an invalid index, whose row of -1 must not reach
                // the lookup below.
                if (!current.isValid()) return;
                model_->select(rows_->rows()[size_t(current.row())].id);
            });
    layout->addWidget(divider(QFrame::HLine, column));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->setSpacing(0);
    add_ = new QToolButton(column);
    add_->setObjectName(QStringLiteral("addSchedule"));
    add_->setIcon(scheduleIcon("plus"));
    add_->setAutoRaise(true);
    add_->setFixedSize(24, 20);
    // The button has no action of its own: a press opens the menu at once.
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    add_->setToolTip(QStringLiteral("New schedule for a folder"));
    add_->setAccessibleName(QStringLiteral("New schedule for a folder"));
    auto* addMenu = new QMenu(add_);
    // Filled at each opening, so the menu lists the library folders as they are then.
    connect(addMenu, &QMenu::aboutToShow, this, [this, addMenu] { fillNewScheduleMenu(addMenu); });
    add_->setMenu(addMenu);
    delete_ = new QToolButton(column);
    delete_->setObjectName(QStringLiteral("deleteSchedule"));
    delete_->setIcon(scheduleIcon("minus"));
    delete_->setAutoRaise(true);
    delete_->setFixedSize(24, 20);
    delete_->setToolTip(QStringLiteral("Delete this schedule (its reports stay)"));
    delete_->setAccessibleName(QStringLiteral("Delete this schedule (its reports stay)"));
    connect(delete_, &QToolButton::clicked, this, &SchedulesView::askDelete);
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    firstScan_ = new QWidget(column);
    auto* status = new QHBoxLayout(firstScan_);
    status->setContentsMargins(8, 0, 8, 8);
    status->setSpacing(6);
    firstScanProgress_ = new QProgressBar(firstScan_);
    // An empty range makes the bar a busy indicator with no percentage.
    firstScanProgress_->setRange(0, 0);
    firstScanProgress_->setTextVisible(false);
    firstScanProgress_->setFixedSize(16, 16);
    firstScanText_ = new QLabel(firstScan_);
    firstScanText_->setWordWrap(true);
    firstScanText_->setFont(verifyFont(font(), VerifyTextStyle::caption));
    status->addWidget(firstScanProgress_, 0, Qt::AlignTop);
    status->addWidget(firstScanText_, 1);
    layout->addWidget(firstScan_);
}

void SchedulesView::buildLoginBar(QWidget* bar) {
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(10);
    login_ = new QCheckBox(QStringLiteral("Open Kelvane at &login"), bar);
    login_->setToolTip(QString::fromUtf8(LoginItemSwitch::kHelp));
    layout->addWidget(login_);
    layout->addStretch(1);
    loginMessage_ = new QLabel(bar);
    loginMessage_->setObjectName(QStringLiteral("loginMessage"));
    loginMessage_->setFont(verifyFont(font(), VerifyTextStyle::callout));
    loginMessage_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    loginMessage_->setWordWrap(true);
    layout->addWidget(loginMessage_, 2);
    // Reports user clicks only, because refreshLogin sets the box with its signals blocked.
    connect(login_, &QCheckBox::toggled, this,
            [this](bool on) { model_->login().setOpenAtLogin(on); });
}

// The menu's actions run once the menu has finished with the key or click
// that chose them: adding a schedule rebuilds the detail, and with it the
// "New Schedule" button that owns the menu.
void SchedulesView::fillNewScheduleMenu(QMenu* menu) {
    // Deletes the actions of the last opening; without it the entries would pile up each time the
    // menu is shown.
    menu->clear();
    const std::vector<LibraryFolder> folders = model_->libraryFolders();
    if (!folders.empty()) {
        menu->addSection(QStringLiteral("Folders in your library"));
        for (const LibraryFolder& folder : folders) {
            // The id is copied for the lambdas, which run after this loop and its folder list are
            // gone.
            const int64_t id = folder.id;
            menu->addAction(qText(folder.name), this, [this, id] {
                // Queued with the view as context, so the call is dropped if the view is destroyed
                // before it runs.
                QMetaObject::invokeMethod(
                    this,
                    [this, id] {
                        // Set before the model is called, so that an editor built during the call
                        // already finds it.
                        focusNewEditor_ = true;
                        model_->chooseLibraryFolder(id);
                    },
                    Qt::QueuedConnection);
            });
        }
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("Choose a Folder\u2026"), this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                focusNewEditor_ = true;
                model_->chooseFolder(app_);
            },
            Qt::QueuedConnection);
    });
}

// Handles palette changes only. The colours of the symbol pixmap and the status texts were fixed
// when they were set, so they have to be made again.
void SchedulesView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The tinted symbols and texts, in the new palette's colours; an editor
    // redraws its own.
    if (!editor_) {
        // Without this refreshDetail would return early, since the selection has not changed.
        detailBuilt_ = false;
        refreshDetail();
    }
    refreshFirstScan();
    refreshLogin();
    // The delegate takes its colours from the palette at paint time, so a repaint is enough.
    list_->viewport()->update();
}

void SchedulesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Called on each show, and before the focus is chosen, so that rows it changes at once are
    // counted below.
    model_->appear();
    // The keyboard starts on the list, or on "New Schedule" when there is
    // nothing to list.
    if (editor_ || rows_->rowCount() > 0) {
        list_->setFocus(Qt::OtherFocusReason);
    } else if (auto* action =
                   detailWidget_->findChild<QPushButton*>(QStringLiteral("newSchedule"))) {
        action->setFocus(Qt::OtherFocusReason);
    }
}

// The selection is applied again after the rows: a reset drops the list's current row, and a newly
// selected schedule may have had no row until now.
void SchedulesView::refreshRows() {
    rows_->setRows(model_->rows());
    refreshSelection();
}

// Carries the model's selection into the list and updates the add and delete buttons. A selection
// without a row clears the list's selection.
void SchedulesView::refreshSelection() {
    const std::optional<Uuid>& selection = model_->selection();
    const std::optional<int> row = selection ? rows_->rowOf(*selection) : std::nullopt;
    // Without the block, setting the current row would call select() on the model again. It also
    // keeps the view from hearing of the change, hence the explicit viewport update below.
    const QSignalBlocker block(list_->selectionModel());
    if (row) {
        const QModelIndex index = rows_->index(*row);
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list_->scrollTo(index);
    } else {
        list_->selectionModel()->clearSelection();
        list_->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    list_->viewport()->update();
    delete_->setEnabled(model_->canDelete());
    add_->setEnabled(model_->canAddSchedules());
}

// Shows the editor of the selected schedule, or the empty state. An editor already showing that
// schedule is kept, so a repeated signal does not replace it or take the keyboard from a field in
// use.
void SchedulesView::refreshDetail() {
    const std::optional<Schedule> schedule = model_->selectedSchedule();
    const std::optional<Uuid> shownFor =
        schedule ? std::optional<Uuid>(schedule->id) : std::nullopt;
    // The flag tells "nothing built yet" from "built for no selection"; both have no id, and
    // without it the first empty state would be skipped.
    if (detailBuilt_ && shownFor == editorFor_) return;
    detailBuilt_ = true;
    editorFor_ = shownFor;
    // Cleared before the deletion below, so the member does not point to a deleted editor.
    editor_ = nullptr;
    // Taking an item out of a layout leaves its widget alive, so both are deleted. This happens at
    // once, which is why no control inside the detail may trigger it directly from its own
    // handler.
    while (QLayoutItem* item = detail_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (schedule) {
        AppModel* app = &app_;
        // Each editor gets its own model, built from the schedule as it is now. The callback keeps
        // a pointer to the application model, which must outlive the editor.
        auto model = std::make_unique<ScheduleEditorModel>(
            model_->runner(), services_.folders, *schedule,
            [app](const FilePath& folder) { app->folderAccess().remember({folder}); });
        editor_ = new ScheduleEditor(std::move(model),
                                     {services_.prompts, services_.desktop, &app_}, detailWidget_);
        detail_->addWidget(editor_);
        // A schedule just added from the menus is edited next.
        if (focusNewEditor_) editor_->focusReport();
        focusNewEditor_ = false;
        return;
    }
    // The empty state.
    auto* empty = new QWidget(detailWidget_);
    empty->setObjectName(QStringLiteral("schedulesEmpty"));
    auto* layout = new QVBoxLayout(empty);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* symbol = new QLabel(empty);
    symbol->setPixmap(scheduleSymbol(SchedulesModel::kScheduleSymbol, 40, devicePixelRatioF(),
                                     secondaryColor(palette())));
    symbol->setAlignment(Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Schedules"), empty);
    title->setFont(verifyFont(font(), VerifyTextStyle::title2Semibold));
    title->setAlignment(Qt::AlignHCenter);
    auto* description = new QLabel(
        QStringLiteral("Scan a folder every day, week or month, save a report of it, and get a "
                       "notification with what changed."),
        empty);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignHCenter);
    description->setFixedWidth(360);
    // Reserves the height the wrapped text needs at 360 wide, so that the layout cannot squeeze
    // its lines away.
    description->setMinimumHeight(description->heightForWidth(360));
    description->setForegroundRole(QPalette::PlaceholderText);
    auto* action = new QPushButton(QStringLiteral("New Schedule"), empty);
    action->setObjectName(QStringLiteral("newSchedule"));
    // Owned by the button, so it goes with the empty state at the next rebuild.
    auto* menu = new QMenu(action);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillNewScheduleMenu(menu); });
    action->setMenu(menu);
    action->setEnabled(model_->canAddSchedules());
    layout->addWidget(symbol);
    layout->addWidget(title);
    layout->addWidget(description, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(action, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    detail_->addWidget(empty);
}

// Shows the status line under the list: hidden for none, busy indicator and text while scanning,
// text alone in the warning colour after a failure. It also updates both ways of adding a
// schedule, as whether one can be added may change with the scan.
void SchedulesView::refreshFirstScan() {
    const SchedulesModel::FirstScanStatus status = model_->firstScanStatus();
    using Kind = SchedulesModel::FirstScanStatus::Kind;
    firstScan_->setVisible(status.kind != Kind::none);
    firstScanProgress_->setVisible(status.kind == Kind::scanning);
    firstScanText_->setText(qText(status.text));
    if (status.kind == Kind::failed) {
        setTextColor(firstScanText_, scheduleWarning(palette()));
    } else {
        setTextColor(firstScanText_, palette().color(QPalette::PlaceholderText));
    }
    add_->setEnabled(model_->canAddSchedules());
    // The lookup gives null while an editor is shown, because the button belongs to the empty
    // state.
    if (auto* action = detailWidget_->findChild<QPushButton*>(QStringLiteral("newSchedule")))
        action->setEnabled(model_->canAddSchedules());
}

void SchedulesView::refreshLogin() {
    LoginItemSwitch& login = model_->login();
    {
        // Otherwise setChecked would emit toggled and send the state straight back to the login
        // switch as a request.
        const QSignalBlocker block(login_);
        // The box shows what the switch reports and not what was clicked, so a request that did
        // not take effect is undone here.
        login_->setChecked(login.isOn());
    }
    loginMessage_->setText(qText(login.message()));
    if (login.loginError()) {
        setTextColor(loginMessage_, scheduleWarning(palette()));
    } else {
        setTextColor(loginMessage_, palette().color(QPalette::PlaceholderText));
    }
}

// Asks before deleting; with no confirmation from the model nothing happens.
void SchedulesView::askDelete() {
    const std::optional<SchedulesModel::DeleteConfirmation> confirmation =
        model_->deleteConfirmation();
    if (!confirmation || !prompts_) return;
    Confirmation question;
    question.message = confirmation->title;
    question.informativeText = confirmation->message;
    question.confirmButton = confirmation->button;
    question.destructive = true;
    // The answer may come after the window has closed; the guarded pointer is then null and the
    // answer is ignored.
    QPointer<SchedulesView> self(this);
    // The id is fixed when the question is asked, so a yes deletes the schedule named in it even
    // if the selection has moved since.
    const Uuid id = confirmation->schedule;
    prompts_->confirm(question, [self, id](bool confirmed) {
        if (self && confirmed) self->model_->confirmDelete(id);
    });
}

}  // namespace kel

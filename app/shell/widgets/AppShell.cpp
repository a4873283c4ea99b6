#include "app/shell/widgets/AppShell.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStandardPaths>

#include "app/automation/ScheduleRunner.h"
#include "app/automation/widgets/SchedulesView.h"
#include "app/duplicates/widgets/DuplicatesScreen.h"
#include "app/export/ExportController.h"
#include "app/export/widgets/ExportCommandActions.h"
#include "app/filters/widgets/FilterBar.h"
#include "app/filters/widgets/RuleBuilderDialog.h"
#include "app/history/CompareMenu.h"
#include "app/history/ScanAgainWithMenu.h"
#include "app/history/widgets/HistorySheets.h"
#include "app/history/widgets/HistoryViews.h"
#include "app/insights/widgets/InsightsView.h"
#include "app/inspector/widgets/InspectorPane.h"
#include "app/layouts/widgets/GalleryView.h"
#include "app/layouts/widgets/GroupedLayoutView.h"
#include "app/layouts/widgets/TreeLayoutView.h"
#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "app/onboarding/IntroNotifier.h"
#include "app/onboarding/widgets/IntroView.h"
#include "app/shell/LoginItem.h"
#include "app/shell/ReviewPrompter.h"
#include "app/shell/Updater.h"
#include "app/shell/WhatsNew.h"
#include "app/shell/widgets/MainContent.h"
#include "app/shell/widgets/ShellIcons.h"
#include "app/table/RowActions.h"
#include "app/table/widgets/FileGridView.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/widgets/VerifyView.h"
#include "app/window/ChooseFoldersToScan.h"
#include "app/window/OpenFailure.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/ListLayoutView.h"
#include "app/window/widgets/SystemDesktop.h"

namespace kel {

namespace {

// Runs a standard edit slot ("cut", "copy", "paste", "selectAll") on the
// focused control when it has one; other controls ignore the command.
void sendToFocus(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

// The row actions the checked-rows bar acts through: one per open list,
// made on first use and gone with the list, so a confirmation or a job still
// running when the menu closes finishes with it.
RowActions& checkedRowActionsOf(AppModel& app, ListViewModel& list) {
    static const QString name = QStringLiteral("checkedRowActions");
    if (auto* made = list.findChild<RowActions*>(name, Qt::FindDirectChildrenOnly)) return *made;
    RowActions* made = makeRowActions(app, list, &list);
    made->setObjectName(name);
    return *made;
}

CheckedRowHooks checkedRowHooks() {
    CheckedRowHooks hooks;
    hooks.newListFromChecked = [](AppModel& app, ListViewModel& list, std::vector<RowID> rows) {
        checkedRowActionsOf(app, list).newListFromItems(std::move(rows), std::nullopt, true);
    };
    hooks.removeChecked = [](AppModel& app, ListViewModel& list) {
        checkedRowActionsOf(app, list).removeChecked();
    };
    hooks.moveCheckedToBin = [](AppModel& app, ListViewModel& list) {
        checkedRowActionsOf(app, list).moveCheckedToBin();
    };
    hooks.exportChecked = [](AppModel& app, ListViewModel& list) {
        app.exports().presentExportSheet(list, ExportRowScope::checked);
    };
    return hooks;
}

// The Window menu's list of the application's windows on screen, the
// active one checked; choosing one brings it to the front.
MenuModel openWindowsMenu() {
    MenuModel menu;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isWindow() || !widget->isVisible() || widget->windowTitle().isEmpty() ||
            (widget->windowFlags() & Qt::Popup) == Qt::Popup)
            continue;
        QPointer<QWidget> window(widget);
        MenuEntry entry = MenuEntry::action(widget->windowTitle().toStdString(), [window] {
            if (!window) return;
            if (window->isMinimized()) window->showNormal();
            window->raise();
            window->activateWindow();
        });
        entry.checkable = true;
        entry.checked = widget == QApplication::activeWindow();
        menu.push_back(std::move(entry));
    }
    return menu;
}

}  // namespace

AppShell::AppShell(AppModel& model, std::vector<SettingsTab> settingsTabs)
    : model_(model), settingsTabs_(std::move(settingsTabs)), main_(new MainWindow) {
    WindowViews views;
    views.table = &FileGridView::make;
    views.grouped = &GroupedLayoutView::make;
    views.tree = &TreeLayoutView::make;
    views.gallery = &GalleryView::make;
    views.insights = InsightsView::factory([this] { showSettings(); });
    views.filterBar = [](AppModel& app, ListViewModel& list, QWidget* parent) -> QWidget* {
        return new FilterBar(app, list, parent);
    };
    views.installFilterSheets = installRuleBuilder;
    // The history sheets ask and act through the window's own seams.
    views.installHistorySheets = [this](AppModel& app, QWidget* window) {
        if (Prompts* prompts = promptsOf(main_->centralWidget()))
            installHistorySheets(app, *prompts, *desktop_, window);
    };
    views.inspector = &makeInspectorPane;
    views.duplicates = &DuplicatesScreen::make;
    views.checkedRowActions = checkedRowHooks();
    views.openSettings = [this] { showSettings(); };
    installHistoryViews(views, model_);
    // The sidebar's "Verify Files" row and a folder's "Verify Files…".
    views.sidebarHooks.openVerifyWindow = [this](AppModel& app, std::optional<ListID> list) {
        if (auxiliary_) auxiliary_->openVerifyWindow(app, list);
    };
    // The sidebar's "Schedules" row and a folder's "Schedule…".
    views.sidebarHooks.openSchedulesWindow = [this](AppModel& app) {
        if (auxiliary_) auxiliary_->openSchedulesWindow(std::nullopt, app);
    };
    views.sidebarHooks.openSchedulesWindowForFolder = [this](AppModel& app,
                                                             TrackedFolderID folder) {
        if (auxiliary_) auxiliary_->openSchedulesWindowForFolder(folder, app);
    };
    main_->setContent(makeMainContent(model_, std::move(views)));
    desktop_ = std::make_unique<SystemDesktop>();
    // An item that couldn't be opened is said over the window that asked
    // for it (Schedules, Verify Files), else over the main window.
    SystemDesktop::setOpenFailureReporter([this](const FilePath& item, const std::string& reason) {
        QWidget* anchor = QApplication::activeWindow();
        if (!anchor || !anchor->isVisible()) anchor = main_;
        Desktop* desktop = desktop_.get();
        DialogPrompts(anchor).alert(openFailureAlert(item, reason), [desktop, item](AlertAnswer a) {
            if (desktop) answerOpenFailure(a, item, *desktop);
        });
    });
    auxiliary_ = new AuxiliaryWindows(
        model_.preferences(), *desktop_, [this]() -> QWidget* { return main_; }, this);
    auxiliary_->setVerifyFactories(
        [](AppModel& app, std::optional<ListID> list) -> std::unique_ptr<VerifySession> {
            return std::make_unique<VerifyModel>(app, list);
        },
        [this](VerifySession& session, AppModel& app) -> QWidget* {
            VerifyView::Services services;
            services.pool = &app.jobs();
            return new VerifyView(static_cast<VerifyModel&>(session), *desktop_, services);
        });
    installSchedulesWindow();
    auxiliary_->setIntroFactory([](std::function<void()> close) -> QWidget* {
        return makeIntroView(std::move(close), shellIcon("kelvane"));
    });
    // The tour's "Choose a Folder…" asks after its window was told to close;
    // the folder panel opens on a later turn, over the main window.
    connect(&IntroNotifier::shared(), &IntroNotifier::chooseFolder, this,
            [this] { postTo(this, [this] { appCommandHooks().chooseFoldersToScan(); }); });
    buildMenus();
    restoreMainFrame();
    launchExtras_ = new LaunchExtras(
        model_.preferences(), WhatsNew::currentVersion(),
        [this](LaunchWindow window) {
            if (window == LaunchWindow::intro)
                auxiliary_->openIntroWindow();
            else if (window == LaunchWindow::whatsNew)
                auxiliary_->showWhatsNew();
        },
        this);
    // Nothing asks for reviews here: a raised flag is put down at once.
    ReviewPrompter& reviews = ReviewPrompter::shared();
    connect(&reviews, &ReviewPrompter::wantsReviewChanged, this, [&reviews](bool wants) {
        if (wants && reviews.wantsReview()) reviews.setWantsReview(false);
    });
    // It keeps the count of successful exports all the same.
    model_.exports().setRecordSuccessfulExport([&reviews] { reviews.recordSuccessfulExport(); });
}

AppShell::~AppShell() {
    SystemDesktop::setOpenFailureReporter({});
    // The menus' handlers reach the windows below; they go first.
    for (CommandSection* section : sections_) delete section;
    sections_.clear();
    delete about_;
    delete auxiliary_;
    auxiliary_ = nullptr;
    delete settings_;
    delete main_;
}

void AppShell::installSchedulesWindow() {
    // Without the program's runner (some tests) the window opens empty.
    ScheduleRunner* runner = ScheduleRunner::shared();
    if (!runner) return;
    schedules_ = std::make_unique<RunnerScheduleDirectory>(*runner);
    QPointer<ScheduleRunner> kept(runner);
    auxiliary_->setSchedules(
        schedules_.get(), [this, kept](std::optional<Uuid> selection, AppModel& app) -> QWidget* {
            if (!kept) return nullptr;
            SchedulesView::Services services;
            services.desktop = desktop_.get();
            services.login = {
                [] { return LoginItem::forUser().isEnabled(); },
                [] { return !QStandardPaths::findExecutable("kelvane-app").isEmpty(); },
                [](bool on) {
                    return on ? LoginItem::forUser().enable() : LoginItem::forUser().disable();
                }};
            return new SchedulesView(*kept, app, selection, std::move(services));
        });
}

QAction* AppShell::makeAction(const QString& text, std::vector<QKeySequence> keys) {
    auto* action = new QAction(text, this);
    QList<QKeySequence> shortcuts;
    for (const QKeySequence& key : keys) {
        if (!key.isEmpty() && !shortcuts.contains(key)) shortcuts.append(key);
    }
    action->setShortcuts(shortcuts);
    return action;
}

AppCommandHooks AppShell::appCommandHooks() {
    AppCommandHooks hooks;
    hooks.reopenMainWindow = [this] { reopenMainWindow(); };
    hooks.chooseFoldersToScan = [this] {
        if (Prompts* prompts = promptsOf(main_->centralWidget()))
            chooseFoldersToScan(model_, *prompts);
    };
    hooks.openSchedulesWindow = [this] {
        if (auxiliary_) auxiliary_->openSchedulesWindow(std::nullopt, model_);
    };
    hooks.openVerifyWindow = [this](std::optional<ListID> list) {
        if (auxiliary_) auxiliary_->openVerifyWindow(model_, list);
    };
    hooks.makeRowActions = [](AppModel& app, ListViewModel& list, QObject* parent) {
        return makeRowActions(app, list, parent);
    };
    hooks.inspectorChanged = [this](bool shown) {
        if (ContentView* content = contentViewOf(main_->centralWidget()))
            content->setInspectorShown(shown);
    };
    hooks.thumbnailsChanged = [this](bool) {
        for (ListLayoutView* view : main_->findChildren<ListLayoutView*>()) view->showLayout();
    };
    hooks.compareMenu = &compareMenu;
    hooks.scanAgainWithMenu = &scanAgainWithMenu;
    return hooks;
}

ExtrasHooks AppShell::extrasHooks() {
    ExtrasHooks hooks;
    hooks.openIntroWindow = [this] { auxiliary_->openIntroWindow(); };
    hooks.showWhatsNew = [this] { auxiliary_->showWhatsNew(); };
    hooks.openMoreAppsWindow = [this] { auxiliary_->openMoreAppsWindow(); };
    hooks.showAbout = [this] { showAbout(); };
    hooks.checkForUpdates = [] { Updater::shared().checkNow(); };
    hooks.canCheckForUpdates = [] { return Updater::shared().canCheckForUpdates(); };
    hooks.hasOtherApps = [this] { return !auxiliary_->otherApps().apps.empty(); };
    hooks.openLink = [this](const QUrl& url) {
        desktop_->openLink(url.toString(QUrl::FullyEncoded).toStdString());
    };
    return hooks;
}

CommandSection* AppShell::addSection(QMenu* menu, std::function<MenuModel()> build) {
    auto* section = new CommandSection(menu, std::move(build), this);
    sections_.push_back(section);
    // Opening the menu reads what the model's signals don't carry (the
    // toolbar's inspector switch, the windows open).
    connect(menu, &QMenu::aboutToShow, section, &CommandSection::refresh);
    return section;
}

void AppShell::buildMenus() {
    // Ctrl+W and Ctrl+, are what users of this desktop expect whatever the
    // platform theme's standard bindings are.
    closeWindow_ = makeAction("Close Window", {QKeySequence(Qt::CTRL | Qt::Key_W)});
    connect(closeWindow_, &QAction::triggered, this, [] {
        if (QWidget* window = QApplication::activeWindow()) window->close();
    });
    quit_ = makeAction("Quit", {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence::Quit});
    connect(quit_, &QAction::triggered, this, &AppShell::quit);
    settingsAction_ = makeAction("Settings\u2026", {QKeySequence(Qt::CTRL | Qt::Key_Comma)});
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Preferences)) {
        QList<QKeySequence> keys = settingsAction_->shortcuts();
        if (!keys.contains(key)) keys.append(key);
        settingsAction_->setShortcuts(keys);
    }
    settingsAction_->setMenuRole(QAction::PreferencesRole);
    connect(settingsAction_, &QAction::triggered, this, &AppShell::showSettings);

    commands_ = new AppCommands(model_, appCommandHooks(), this);
    AppCommands* commands = commands_;
    QMenuBar* bar = main_->menuBar();

    QMenu* file = bar->addMenu("&File");
    addSection(file, [commands] { return commands->fileGroup(); });
    file->addSeparator();
    addExportCommands(model_, *file, main_);
    file->addSeparator();
    file->addAction(closeWindow_);
    file->addSeparator();
    file->addAction(quit_);

    QMenu* edit = bar->addMenu("&Edit");
    QAction* undo = main_->undoStack().createUndoAction(this, "Undo");
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = main_->undoStack().createRedoAction(this, "Redo");
    redo->setShortcuts(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    // Removing rows from a list goes on this stack.
    RowActionHooks::shared().undoStack = &main_->undoStack();
    gateUndoWhileScanning(model_, main_->undoStack(), undo, redo);
    edit->addSeparator();
    struct EditItem {
        const char* text;
        QKeySequence::StandardKey key;
        const char* slot;
    };
    for (const EditItem& item :
         {EditItem{"Cut", QKeySequence::Cut, "cut"}, EditItem{"Copy", QKeySequence::Copy, "copy"},
          EditItem{"Paste", QKeySequence::Paste, "paste"},
          EditItem{"Select All", QKeySequence::SelectAll, "selectAll"}}) {
        QAction* action = edit->addAction(item.text);
        // The focused control handles its own keys; the menu item is for
        // the mouse, so its shortcut is shown but never steals the key.
        action->setShortcut(item.key);
        action->setShortcutContext(Qt::WidgetShortcut);
        const char* slot = item.slot;
        connect(action, &QAction::triggered, this, [slot] { sendToFocus(slot); });
    }
    addSection(edit, [commands] { return commands->editGroup(); });
    edit->addSeparator();
    edit->addAction(settingsAction_);

    QMenu* view = bar->addMenu("&View");
    addSection(view, [commands] { return commands->viewGroup(); });
    QAction* fullScreen = view->addAction("Full Screen");
    // F11 on this desktop: the portable FullScreen key differs by desktop and
    // on some is Ctrl+Shift+F, which is Filter Rules here.
    fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    connect(fullScreen, &QAction::triggered, this,
            [this] { main_->setWindowState(main_->windowState() ^ Qt::WindowFullScreen); });

    QMenu* go = bar->addMenu("&Go");
    addSection(go, [commands] { return commands->goMenu(); });

    QMenu* window = bar->addMenu("&Window");
    reopenAction_ =
        addSection(window, [commands] { return commands->windowGroup(); })->actions().front();
    addSection(window, [] { return openWindowsMenu(); });
    window->addSeparator();
    QAction* minimize = window->addAction("Minimize");
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimize, &QAction::triggered, this, [] {
        if (QWidget* active = QApplication::activeWindow()) active->showMinimized();
    });

    QMenu* help = bar->addMenu("&Help");
    CommandSection* helpSection =
        addSection(help, [hooks = extrasHooks()] { return helpMenu(hooks); });
    connect(&Updater::shared(), &Updater::canCheckForUpdatesChanged, helpSection,
            &CommandSection::refresh);

    connect(commands_, &AppCommands::changed, this, [this] {
        for (CommandSection* section : sections_) section->refresh();
    });
    // The window-wide keys work in the tour and the other auxiliary windows
    // as in Settings and About: Ctrl+W is the keyboard's way to close them.
    auxiliary_->setWindowActions({closeWindow_, quit_, reopenAction_});
}

void AppShell::showAbout() {
    if (!about_) {
        about_ = new AboutWindow(BuildIdentity::current(), *desktop_, main_);
        about_->setAttribute(Qt::WA_DeleteOnClose);
        about_->addActions({closeWindow_, quit_, reopenAction_});
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void AppShell::reopenMainWindow() {
    if (main_->isMinimized()) {
        main_->showNormal();
    } else {
        main_->show();
    }
    main_->raise();
    main_->activateWindow();
}

void AppShell::showSettings() {
    if (!settings_) {
        settings_ = new SettingsWindow(model_.preferences(), settingsTabs_);
        // The window-wide keys work here as well as in the main window.
        settings_->addActions({closeWindow_, quit_, reopenAction_});
    }
    // A window already open switches to the tab asked for as well.
    settings_->selectStoredTab();
    if (!settings_->isVisible()) settings_->placeOver(main_);
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

void AppShell::startLaunchExtras(bool atLogin) {
    if (atLogin || main_->isVisible()) {
        launchExtras_->start();
        return;
    }
    main_->installEventFilter(this);
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_ && event->type() == QEvent::Show) {
        main_->removeEventFilter(this);
        launchExtras_->start();
    }
    return QObject::eventFilter(watched, event);
}

// The main window's size and place and the widths of its columns, kept
// between runs. Qt's restoreGeometry brings a frame saved on a screen that
// is gone (or larger) back onto the available area.
void AppShell::restoreMainFrame() {
    if (std::optional<std::string> frame = model_.preferences().data(kMainFrameKey))
        main_->restoreGeometry(QByteArray::fromStdString(*frame));
    if (std::optional<std::string> split = model_.preferences().data(kMainSplitKey))
        if (auto* splitter = main_->findChild<QSplitter*>("split"))
            splitter->restoreState(QByteArray::fromStdString(*split));
}

void AppShell::saveMainFrame() {
    model_.preferences().set(kMainFrameKey,
                             PreferenceValue::data(main_->saveGeometry().toStdString()));
    if (auto* splitter = main_->findChild<QSplitter*>("split"))
        model_.preferences().set(kMainSplitKey,
                                 PreferenceValue::data(splitter->saveState().toStdString()));
}

void AppShell::quit() {
    saveMainFrame();
    // A running export, copy or print ends now: the model waits for its
    // jobs as it goes.
    model_.exports().cancel();
    main_->allowClose();
    QApplication::closeAllWindows();
    QApplication::exit(0);
}

}  // namespace kel

/*
 * Turns the application's state into menu entries: every group is a plain read that can be
 * repeated whenever `changed` is emitted. Signals of the app model and of the open list are joined
 * into that one signal, and the list's connections move along when another list opens. Handlers
 * run long after the read, so those that act on the open list hold a weak pointer to it and do
 * nothing once it is closed or replaced. Work on rows goes through a RowActions object made for
 * each command, whose lifetime depends on the kind of command.
 */
#include "app/shell/AppCommands.h"

#include "app/list/EnclosingFolder.h"
#include "app/model/LocaleNumber.h"
#include "app/table/RowActions.h"

namespace kel {

namespace {

// The reader and the setter of each switch share its key; a changed key would lose the saved
// choice.
const char* const kThumbnailsKey = "ShowThumbnails";
const char* const kInspectorKey = "ShowInspector";

MenuEntry appCommandItem(std::string title, std::string shortcut, bool enabled,
                         std::function<void()> run) {
    MenuEntry entry = MenuEntry::action(std::move(title), std::move(run), enabled);
    entry.shortcut = std::move(shortcut);
    return entry;
}

// `on` is the state when the menu was read. The entry does not flip anything itself; `run` has to
// change the state.
MenuEntry appCommandToggle(std::string title, std::string shortcut, bool enabled, bool on,
                           std::function<void()> run) {
    MenuEntry entry =
        appCommandItem(std::move(title), std::move(shortcut), enabled, std::move(run));
    entry.checkable = true;
    entry.checked = on;
    return entry;
}

// View ▸ "as Table", "as Tree", "as Grouped", "as Gallery", "as Insights".
std::string layoutMenuTitle(ListViewModel::Layout layout) {
    // No default case, so a compiler can warn about a layout added without a title. The return
    // after the switch covers a value outside the enum.
    switch (layout) {
        case ListViewModel::Layout::list:
            return "as Table";
        case ListViewModel::Layout::tree:
            return "as Tree";
        case ListViewModel::Layout::grouped:
            return "as Grouped";
        case ListViewModel::Layout::gallery:
            return "as Gallery";
        case ListViewModel::Layout::insights:
            return "as Insights";
    }
    return {};
}

// "New List from Checked…" with no count, "New List from 1,234 Checked…"
// with one.
std::string checkedTitle(const std::string& head, size_t count, const std::string& tail) {
    // `head` and `tail` bring their own spaces: "Remove ", 1234 and " from List" give "Remove
    // 1,234 Checked from List", and a count of 0 gives "Remove Checked from List".
    if (count == 0) return head + "Checked" + tail;
    return head + localeGroupedNumber(int64_t(count)) + " Checked" + tail;
}

}  // namespace

AppCommands::AppCommands(AppModel& app, AppCommandHooks hooks, QObject* parent)
    : QObject(parent), app_(app), hooks_(std::move(hooks)) {
    // The connections move to the new list before `changed` goes out, so no change of that list is
    // missed after the menus are read again.
    connect(&app_, &AppModel::openListChanged, this, [this] {
        followOpenList();
        emit changed();
    });
    connect(&app_, &AppModel::listsChanged, this, &AppCommands::changed);
    connect(&app_, &AppModel::foldersChanged, this, &AppCommands::changed);
    // A list may be open already, and no signal will announce it.
    followOpenList();
}

// Drops the old list's connections first, otherwise a list no longer open would keep refreshing
// the menus. Disconnecting an empty connection does nothing, so the first call is fine; with no
// open list it ends there.
void AppCommands::followOpenList() {
    for (QMetaObject::Connection& connection : listConnections_) disconnect(connection);
    ListViewModel* list = app_.openList();
    if (!list) return;
    int i = 0;
    // Everything the entries' titles, checkmarks or enabled states may depend on. Each signal
    // takes one slot of listConnections_, so a signal added here needs room there.
    for (auto signal : {&ListViewModel::checkedChanged, &ListViewModel::isScanningChanged,
                        &ListViewModel::isReadOnlyChanged, &ListViewModel::versionChanged,
                        &ListViewModel::scopeChanged, &ListViewModel::scopeFolderChanged,
                        &ListViewModel::foldersFirstChanged, &ListViewModel::orderedIDsChanged,
                        &ListViewModel::infoChanged, &ListViewModel::layoutChanged})
        listConnections_[i++] = connect(list, signal, this, &AppCommands::changed);
}

// Gives the list only while it exists and is still the open one. A command from a menu read
// earlier must not act on a list that has since been replaced.
ListViewModel* AppCommands::current(const QPointer<ListViewModel>& list) const {
    if (!list || app_.openList() != list.data()) return nullptr;
    return list.data();
}

// Makes a RowActions for one command and runs `act` on it. With `endsWithJobs` the object goes
// once its jobs are done; without it, it is left alive for commands that still wait for an answer
// or a result.
void AppCommands::withRowActions(const QPointer<ListViewModel>& list, bool endsWithJobs,
                                 const std::function<void(RowActions&)>& act) const {
    ListViewModel* open = current(list);
    if (!open || !hooks_.makeRowActions) return;
    RowActions* actions = hooks_.makeRowActions(app_, *open, open);
    if (!actions) return;
    // Connected before `act`, so a job that finishes during it is not missed. The object is
    // deleted later, not at once, because it is still emitting the signal.
    if (endsWithJobs)
        connect(actions, &RowActions::jobFinished, actions, [actions] {
            if (actions->pendingJobs() == 0) actions->deleteLater();
        });
    act(*actions);
    // If no job was started, jobFinished never comes and the object has to be released here. A
    // second deleteLater() does no harm.
    if (endsWithJobs && actions->pendingJobs() == 0) actions->deleteLater();
}

// A preference that was never set counts as off.
bool AppCommands::thumbnails() const {
    const Preferences& preferences = app_.preferences();
    return preferences.contains(kThumbnailsKey) && preferences.boolean(kThumbnailsKey);
}

bool AppCommands::inspector() const {
    const Preferences& preferences = app_.preferences();
    return preferences.contains(kInspectorKey) && preferences.boolean(kInspectorKey);
}

// The value is stored before the hook and the signal, so whoever reads the state in response sees
// the new one.
void AppCommands::setThumbnails(bool shown) {
    app_.preferences().set(kThumbnailsKey, PreferenceValue(shown));
    if (hooks_.thumbnailsChanged) hooks_.thumbnailsChanged(shown);
    emit changed();
}

// Keeps the same order as setThumbnails(): store, hook, signal.
void AppCommands::setInspector(bool shown) {
    app_.preferences().set(kInspectorKey, PreferenceValue(shown));
    if (hooks_.inspectorChanged) hooks_.inspectorChanged(shown);
    emit changed();
}

// ---- Window ----

MenuModel AppCommands::windowGroup() const {
    // The hooks are copied into the handlers, which then do not need this object. Without its hook
    // the first entry stays and does nothing, while Schedules is left out.
    auto reopen = hooks_.reopenMainWindow;
    auto schedules = hooks_.openSchedulesWindow;
    MenuModel menu{appCommandItem("Kelvane", "Ctrl+0", true, [reopen] {
        if (reopen) reopen();
    })};
    if (schedules)
        menu.push_back(appCommandItem("Schedules", "", true, [schedules] { schedules(); }));
    menu.push_back(MenuEntry::separator());
    return menu;
}

// ---- File ----

std::optional<MenuEntry> AppCommands::scanAgainWithEntry(const ListViewModel& list) const {
    // There is no entry without the hook, for an older scan, for a list of no tracked folder, or
    // when that folder is not among those loaded.
    if (!hooks_.scanAgainWithMenu || app_.isOlderScan(list.listID())) return std::nullopt;
    const std::optional<KelvaneInfo> info = app_.listInfo(list.listID());
    if (!info || !info->trackedFolderID) return std::nullopt;
    for (const TrackedFolderSummary& summary : app_.folders())
        if (summary.folder.id == *info->trackedFolderID)
            return hooks_.scanAgainWithMenu(app_, summary.folder);
    return std::nullopt;
}

MenuModel AppCommands::fileGroup() const {
    ListViewModel* list = app_.openList();
    QPointer<ListViewModel> weak(list);
    AppModel* app = &app_;
    MenuModel menu;
    auto choose = hooks_.chooseFoldersToScan;
    menu.push_back(appCommandItem("Choose Folder\u2026", "Ctrl+O", true, [choose] {
        if (choose) choose();
    }));
    menu.push_back(MenuEntry::separator());
    // Enabled as of this read; the handler checks the open list again when it runs.
    const bool canRescan = list && app_.canRescan(list->listID());
    menu.push_back(appCommandItem("Scan Again", "Ctrl+R", canRescan, [this, weak, app] {
        if (ListViewModel* open = current(weak)) app->scanAgain(open->listID());
    }));
    if (list)
        if (std::optional<MenuEntry> scanAgainWith = scanAgainWithEntry(*list))
            menu.push_back(std::move(*scanAgainWith));
    // Copied by value and empty with no open list. Verify and Compare are offered either way and
    // get the empty id then.
    std::optional<ListID> listID;
    if (list) listID = list->listID();
    auto verify = hooks_.openVerifyWindow;
    menu.push_back(appCommandItem("Verify Files\u2026", "Ctrl+Alt+V", true, [verify, listID] {
        if (verify) verify(listID);
    }));
    if (hooks_.compareMenu) menu.push_back(hooks_.compareMenu(app_, listID));
    menu.push_back(MenuEntry::separator());
    // Off while a scan is running and when the current view has no rows.
    const bool hasRows = list && !list->isScanning() && !list->orderedIDs().empty();
    MenuEntry currentView =
        appCommandItem("New List from Current View\u2026", "", hasRows, [this, weak] {
            withRowActions(weak, false, [](RowActions& actions) {
                // Reads the rows and the filter when the command is chosen, so the new list
                // follows the view of that moment, in its order, and not the one the menu was read
                // from.
                ListViewModel& open = actions.list();
                FileQuery query;
                query.filter = open.filter();
                actions.newListFromItems(open.orderedIDs(), query, false);
            });
        });
    currentView.toolTip = kCurrentViewHelp;
    menu.push_back(std::move(currentView));
    return menu;
}

// ---- View ----

MenuModel AppCommands::viewGroup() const {
    ListViewModel* list = app_.openList();
    QPointer<ListViewModel> weak(list);
    AppModel* app = &app_;
    // The switches' handlers run later, when chosen, not during this read.
    AppCommands* self = const_cast<AppCommands*>(this);
    MenuModel menu;
    // The five layouts, as a file manager's views are reached: Ctrl+1 to
    // Ctrl+5. A choice is remembered as the toolbar's picker remembers it.
    int key = 1;
    // The shortcut follows the position in allLayouts, so the first gets Ctrl+1; reordering them
    // would change the keys.
    for (ListViewModel::Layout layout : ListViewModel::allLayouts) {
        menu.push_back(appCommandToggle(
            layoutMenuTitle(layout), "Ctrl+" + std::to_string(key++), list != nullptr,
            list && list->layout() == layout, [this, weak, app, layout] {
                // The preference is written only when the layout was really applied to the open
                // list.
                if (ListViewModel* open = current(weak)) {
                    open->setLayout(layout);
                    app->preferences().set("LastLayout",
                                           std::string(ListViewModel::layoutRawValue(layout)));
                }
            }));
    }
    menu.push_back(MenuEntry::separator());
    menu.push_back(appCommandToggle("Folders First", "", list != nullptr,
                                    list && list->foldersFirst(), [this, weak] {
                                        // Flips the state found when chosen, not the one shown
                                        // when the menu was read.
                                        if (ListViewModel* open = current(weak))
                                            open->setFoldersFirst(!open->foldersFirst());
                                    }));
    // Thumbnails and the inspector are preferences of the application, so they can be switched
    // with no list open.
    menu.push_back(appCommandToggle("Show Thumbnails", "", true, thumbnails(),
                                    [self] { self->setThumbnails(!self->thumbnails()); }));
    menu.push_back(appCommandToggle("Show Inspector", "Ctrl+Alt+I", true, inspector(),
                                    [self] { self->setInspector(!self->inspector()); }));
    menu.push_back(MenuEntry::separator());
    menu.push_back(
        appCommandItem("Filter Rules\u2026", "Ctrl+Shift+F", list != nullptr, [this, weak, app] {
            if (current(weak)) app->setRuleBuilder(RuleBuilderTarget::openList());
        }));
    menu.push_back(MenuEntry::separator());
    return menu;
}

// ---- Edit ----

MenuModel AppCommands::editGroup() const {
    ListViewModel* list = app_.openList();
    QPointer<ListViewModel> weak(list);
    // Zero with no open list, so this one number sets the titles and also turns off the entries
    // that need checked rows.
    const size_t n = list ? list->checked().size() : 0;
    const bool scanning = list && list->isScanning();
    // Guards the entries that take rows out of the list. Making a new list from checked rows only
    // has to wait for a scan, so it works on a read-only list too.
    const bool locked = scanning || (list && list->isReadOnly());
    MenuModel menu;
    menu.push_back(MenuEntry::separator());
    menu.push_back(appCommandItem("Check All", "", list != nullptr, [this, weak] {
        withRowActions(weak, true, [](RowActions& actions) { actions.checkAll(); });
    }));
    // Sets an empty selection on the list directly, with no RowActions and no job to wait for.
    menu.push_back(appCommandItem("Uncheck All", "", n >= 1, [this, weak] {
        if (ListViewModel* open = current(weak)) open->setChecked({});
    }));
    menu.push_back(appCommandItem(
        checkedTitle("New List from ", n, "\u2026"), "", n >= 1 && !scanning, [this, weak] {
            // The ids come through a callback that may run after this handler has returned, so the
            // object must not be released with its jobs. The weak pointer covers the case that it
            // goes away before the ids arrive.
            withRowActions(weak, false, [](RowActions& actions) {
                QPointer<RowActions> self(&actions);
                actions.checkedIDs([self](std::vector<RowID> ids) {
                    if (self) self->newListFromItems(std::move(ids), std::nullopt, true);
                });
            });
        }));
    menu.push_back(appCommandItem(
        checkedTitle("Remove ", n, " from List"), "", n >= 1 && !locked, [this, weak] {
            // Removing runs as jobs and needs nothing afterwards, so the object may go with the
            // last of them.
            withRowActions(weak, true, [](RowActions& actions) { actions.removeChecked(); });
        }));
    menu.push_back(appCommandItem(
        checkedTitle("Move ", n, " to Trash\u2026"), "", n >= 1 && !locked, [this, weak] {
            // The confirmation outlives the read of the targets, so this
            // one stays with its list.
            withRowActions(weak, false, [](RowActions& actions) { actions.moveCheckedToBin(); });
        }));
    return menu;
}

// ---- Go ----

MenuModel AppCommands::goMenu() const {
    ListViewModel* list = app_.openList();
    QPointer<ListViewModel> weak(list);
    // Both entries lead out of a folder scope, so they are off while the whole list is shown.
    const bool scoped = list && list->scope().has_value();
    MenuModel menu;
    // Two shortcuts in one string, separated by a semicolon; whatever reads the entry has to split
    // them.
    menu.push_back(appCommandItem("Enclosing Folder", "Ctrl+Up; Alt+Up", scoped, [this, weak] {
        if (ListViewModel* open = current(weak)) goToEnclosingFolder(*open);
    }));
    menu.push_back(appCommandItem("Top of List", "", scoped, [this, weak] {
        // An empty scope stands for the whole list, so this leaves any depth in one step.
        if (ListViewModel* open = current(weak)) open->setScope(std::nullopt);
    }));
    return menu;
}

}  // namespace kel

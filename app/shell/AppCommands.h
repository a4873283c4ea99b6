// The application's own items of the menu bar, as menu models: scanning
// and verifying in the File menu, the view switches and the rule builder in
// the View menu, the check-mark operations on the open list in the Edit
// menu, folder navigation in "Go" and the main window in the Window menu.
// The widgets turn each group into QActions (CommandSection.h) and build it
// again whenever changed() fires, so the titles, shortcuts and enablement
// here are the menus' and tests read them without a display.
//
// Every group is evaluated from the model of the moment: the open list,
// its checks, scan and read-only state, version, scope and folders first,
// and the lists and tracked folders. Handlers act on the list that was open
// when the group was built and do nothing once another one is open (or
// none). Each row operation makes a fresh RowActions through
// `makeRowActions` (the program's gives it the main window's undo stack).
//
// Threading: main thread. The model outlives the commands.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include "app/model/AppModel.h"
#include "app/window/MenuModel.h"

namespace kel {

class RowActions;

struct AppCommandHooks {
    // Shows the main window again (Window ▸ Kelvane).
    std::function<void()> reopenMainWindow;
    // The Schedules window (Window ▸ Schedules); empty: left out.
    std::function<void()> openSchedulesWindow;
    // The open panel for folders and files to scan.
    std::function<void()> chooseFoldersToScan;
    // The Verify Files window, for the open list or for none.
    std::function<void(std::optional<ListID>)> openVerifyWindow;
    // A RowActions for one command on `list`, owned by `parent`.
    std::function<RowActions*(AppModel&, ListViewModel&, QObject* parent)> makeRowActions;
    // The submenus other screens own; empty: left out.
    std::function<MenuEntry(AppModel&, std::optional<ListID>)> compareMenu;
    std::function<MenuEntry(AppModel&, const TrackedFolder&)> scanAgainWithMenu;
    // Told after "ShowInspector" or "ShowThumbnails" was switched, so the
    // window shows it.
    std::function<void(bool shown)> inspectorChanged;
    std::function<void(bool shown)> thumbnailsChanged;
};

class AppCommands : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kCurrentViewHelp =
        "A saved list of the rows shown now, with the folder, filters and search applied";

    AppCommands(AppModel& app, AppCommandHooks hooks, QObject* parent = nullptr);

    // Window menu, before the list of windows: "Kelvane", "Schedules" (when
    // the hook is given) and a separator.
    MenuModel windowGroup() const;
    // File menu, first: Choose Folder… to New List from Current View….
    MenuModel fileGroup() const;
    // View menu, first: the layouts ("as Table" … "as Insights", Ctrl+1 …
    // Ctrl+5, the open list's checked), the toggles and Filter Rules….
    MenuModel viewGroup() const;
    // Edit menu, after the clipboard items: the checked-row operations.
    MenuModel editGroup() const;
    // The menu "Go".
    MenuModel goMenu() const;

    // The preferences "ShowThumbnails" and "ShowInspector" (false when
    // unset).
    bool thumbnails() const;
    bool inspector() const;
    void setThumbnails(bool shown);
    void setInspector(bool shown);

  signals:
    // Something a title, shortcut, check or enablement reads changed.
    void changed();

  private:
    void followOpenList();
    // The open list when it is still `list`.
    ListViewModel* current(const QPointer<ListViewModel>& list) const;
    // Runs `act` on a fresh RowActions for `list` while it is the open
    // list. One whose work ends in background jobs goes with its last
    // job; one that may still be answering a prompt lives with its list.
    void withRowActions(const QPointer<ListViewModel>& list, bool endsWithJobs,
                        const std::function<void(RowActions&)>& act) const;
    std::optional<MenuEntry> scanAgainWithEntry(const ListViewModel& list) const;

    AppModel& app_;
    AppCommandHooks hooks_;
    QMetaObject::Connection listConnections_[10];
};

}  // namespace kel

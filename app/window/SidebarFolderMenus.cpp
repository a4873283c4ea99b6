// The context menus of the Folders section's folder and scan rows.
#include <QPointer>

#include "app/window/SidebarController.h"

namespace kel {

// The actions run after this has returned, so they capture by value: an id or a copy of the folder
// in place of the reference, and a QPointer that turns null if the controller is destroyed first.
// What is enabled or checked is settled once, when the menu is built.
MenuModel SidebarController::folderMenu(const TrackedFolder& folder) {
    assertMainThread();
    QPointer<SidebarController> self(this);
    const TrackedFolderID id = folder.id;
    const ScanController* running = app_.activeScan();
    std::optional<ListID> newestFinished;
    // The scans are read as newest first, so the first finished one found is the newest finished.
    // With a running scan above two finished ones the second entry is taken; with none finished
    // the value stays empty and the hooks get no list.
    for (const KelvaneInfo& scan : app_.folderScans(id)) {
        if (scan.state == KelvaneInfo::State::finished) {
            newestFinished = scan.id;
            break;
        }
    }
    MenuModel menu;
    menu.push_back(MenuEntry::action(
        "Scan Again",
        [self, id] {
            if (self) self->app_.scanFolderAgain(id);
        },
        running == nullptr));
    if (hooks_.scanAgainWithMenu) menu.push_back(hooks_.scanAgainWithMenu(app_, folder));
    if (hooks_.compareMenu) menu.push_back(hooks_.compareMenu(app_, newestFinished));
    menu.push_back(MenuEntry::action("Verify Files\u2026", [self, newestFinished] {
        if (self && self->hooks_.openVerifyWindow)
            self->hooks_.openVerifyWindow(self->app_, newestFinished);
    }));
    menu.push_back(MenuEntry::action("Schedule\u2026", [self, id] {
        if (self && self->hooks_.openSchedulesWindowForFolder)
            self->hooks_.openSchedulesWindowForFolder(self->app_, id);
    }));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::action("Rename\u2026", [self, folder] {
        if (self) self->folderDialogs_->setRenaming(folder);
    }));
    std::vector<MenuEntry> keepLast;
    for (int64_t count : kRetentionChoices) {
        // A folder with a retention of 5 has only "5 Scans" checked; one of 4, which is not among
        // the choices, has none checked.
        const bool marked = count == folder.retention;
        MenuEntry toggle =
            MenuEntry::action(std::to_string(count) + " Scans", [self, count, folder, marked] {
                // Turning the marked one off does nothing.
                if (self && !marked) self->chooseRetention(count, folder);
            });
        toggle.checkable = true;
        toggle.checked = marked;
        keepLast.push_back(std::move(toggle));
    }
    menu.push_back(MenuEntry::submenu("Keep Last", std::move(keepLast)));
    menu.push_back(MenuEntry::action("Show in File Manager", [self, id] {
        if (self) self->app_.revealFolder(id);
    }));
    menu.push_back(MenuEntry::separator());
    // Disabled only while the running scan belongs to this folder. A scan of another folder, or
    // one without a tracked folder, leaves it enabled.
    MenuEntry remove = MenuEntry::action(
        "Remove Folder\u2026",
        [self, folder] {
            if (self) self->folderDialogs_->setStopping(folder);
        },
        !(running && running->trackedFolderID() == id));
    remove.destructive = true;
    menu.push_back(std::move(remove));
    return menu;
}

MenuModel SidebarController::scanMenu(const KelvaneInfo& scan, const TrackedFolder& folder) {
    assertMainThread();
    QPointer<SidebarController> self(this);
    const TrackedFolderID id = folder.id;
    const ScanController* running = app_.activeScan();
    const std::vector<KelvaneInfo> scans = app_.folderScans(id);
    // Scan Again scans the whole folder, not the one scan, so it is enabled on the top row only.
    // An empty history makes this false before front() is reached.
    const bool newest = !scans.empty() && scans.front().id == scan.id;
    MenuModel menu;
    if (hooks_.compareMenu) menu.push_back(hooks_.compareMenu(app_, scan.id));
    menu.push_back(MenuEntry::action(
        "Scan Again",
        [self, id] {
            if (self) self->app_.scanFolderAgain(id);
        },
        newest && running == nullptr));
    if (newest && hooks_.scanAgainWithMenu) menu.push_back(hooks_.scanAgainWithMenu(app_, folder));
    menu.push_back(MenuEntry::separator());
    // Taken together with the label, so the item does what it said when shown, even if the list's
    // state changes while the menu is open.
    const bool saved = scan.isSaved;
    const ListID list = scan.id;
    MenuEntry save =
        MenuEntry::action(saved ? "Remove from Saved" : "Save Scan", [self, list, saved] {
            if (self) self->app_.setListSaved(list, !saved);
        });
    save.toolTip = "Saved scans are kept whatever the folder's Keep Last setting.";
    menu.push_back(std::move(save));
    menu.push_back(MenuEntry::action("Show in File Manager", [self, id] {
        if (self) self->app_.revealFolder(id);
    }));
    menu.push_back(MenuEntry::separator());
    MenuEntry remove = MenuEntry::action(
        "Delete Scan\u2026",
        [self, scan] {
            if (self) self->folderDialogs_->setDeletingSnapshot(scan);
        },
        !(running && running->listID() == scan.id));
    remove.destructive = true;
    menu.push_back(std::move(remove));
    return menu;
}

void SidebarController::chooseRetention(int64_t count, const TrackedFolder& folder) {
    assertMainThread();
    // Asks first which scans the new count would drop. When there are none the setting is stored
    // at once; otherwise nothing is stored here.
    const std::vector<KelvaneInfo> going = app_.scansBeyondRetention(count, folder.id);
    if (going.empty()) {
        app_.setFolderRetention(count, folder.id);
        return;
    }
    // The question needs the count chosen and the number of scans lost: choosing 3 when two scans
    // would go hands over 3 and 2.
    folderDialogs_->setRetentionChange(RetentionChange{folder, count, int64_t(going.size())});
}

}  // namespace kel

// What the sidebar reaches of the screens above the window, which this
// target may not link: the Verify Files and schedules windows of the
// application shell, and the Compare and Scan Again With submenus of the
// history screens. The program fills them as those land; an empty hook does
// nothing, an empty submenu hook leaves its submenu out.
//
// Threading: main thread.
#pragma once

#include <functional>
#include <optional>

#include "app/model/AppModel.h"
#include "app/window/MenuModel.h"

namespace kel {

struct SidebarHooks {
    // The Verify Files window with the list as its checksum source (none:
    // no source); only brought to the front when it is open.
    std::function<void(AppModel&, std::optional<ListID>)> openVerifyWindow;
    // The schedules window, with no schedule shown first.
    std::function<void(AppModel&)> openSchedulesWindow;
    // The schedules window showing the folder's schedule.
    std::function<void(AppModel&, TrackedFolderID)> openSchedulesWindowForFolder;
    // "Compare" for the list its comparisons start from (none: no list).
    std::function<MenuEntry(AppModel&, std::optional<ListID>)> compareMenu;
    // "Scan Again With" for a tracked folder.
    std::function<MenuEntry(AppModel&, const TrackedFolder&)> scanAgainWithMenu;
};

}  // namespace kel

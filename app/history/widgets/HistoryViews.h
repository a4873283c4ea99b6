// Puts the history views into the main window's slots: the changes screen
// and the toolbar's export menu of its changes, the snapshot title,
// the older-scan and change-notice bars, the scan coverage button (whose
// "Scan Settings…" calls the views' openSettings, so set that first), and
// the sidebar's Compare and Scan Again With menus. The menu bar takes the
// same two menus from compareMenu and scanAgainWithMenu (CompareMenu.h,
// ScanAgainWithMenu.h).
//
// Threading: main thread. The model outlives the window.
#pragma once

#include "app/model/AppModel.h"
#include "app/window/widgets/WindowViews.h"

namespace kel {

void installHistoryViews(WindowViews& views, AppModel& app);

}  // namespace kel

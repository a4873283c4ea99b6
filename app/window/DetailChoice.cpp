/*
 * Derives the detail screen from the model's current state, and the sidebar entry to select once
 * the duplicates screen is done.
 */
#include "app/window/DetailChoice.h"

namespace kel {

DetailScreen detailScreen(bool comparisonOpen, bool listOpen,
                          const std::optional<SidebarItem>& selection) {
    if (comparisonOpen) return DetailScreen::changes;
    if (listOpen) {
        // This entry counts only while a list is open; without one the welcome screen shows.
        if (selection && selection->kind == SidebarItem::Kind::duplicates)
            return DetailScreen::duplicates;
        return DetailScreen::list;
    }
    return DetailScreen::welcome;
}

DetailScreen detailScreen(const AppModel& app) {
    return detailScreen(app.comparison() != nullptr, app.openList() != nullptr,
                        app.sidebarSelection());
}

SidebarItem duplicatesDoneSelection(const AppModel& app, const ListViewModel& list) {
    const std::optional<KelvaneInfo>& info = list.info();
    // A list without info or without a tracked folder falls through to its own entry.
    if (info && info->trackedFolderID && !app.isOlderScan(list.listID()))
        return SidebarItem::folder(*info->trackedFolderID);
    return SidebarItem::list(list.listID());
}

}  // namespace kel

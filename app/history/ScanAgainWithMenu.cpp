/*
 * Builds the menu as a snapshot: presets, checks and the enabled state are read once, so later
 * changes need a newly built menu.
 */
#include "app/history/ScanAgainWithMenu.h"

#include <QPointer>

namespace kel {

MenuEntry scanAgainWithMenu(AppModel& app, const TrackedFolder& folder) {
    QPointer<AppModel> weak(&app);
    const TrackedFolderID id = folder.id;
    MenuEntry menu = MenuEntry::submenu(ScanAgainWithTitles::kMenu, {});
    menu.toolTip = ScanAgainWithTitles::kToolTip;
    menu.enabled = app.activeScan() == nullptr;
    for (const ScanPreset& preset : app.profiles().presets()) {
        // Identifier and preset are captured by value, because the handler can outlive this call's
        // references.
        MenuEntry item = MenuEntry::action(preset.name, [weak, id, preset] {
            if (weak) weak->rescanFolderWithProfile(id, preset);
        });
        item.checkable = true;
        item.checked = preset.name == folder.profile.name;
        menu.children.push_back(std::move(item));
    }
    return menu;
}

}  // namespace kel

/*
 * Turns a list into three menu items by asking the application model one yes-or-no question for
 * each and handing the answer to compareItem, which takes both the title and the enabled state
 * from it. The first item's question and action are hasPreviousScan and compareWithPreviousScan,
 * which can also be called on their own. The other two only set a value on the model.
 */
#include "app/history/CompareMenu.h"

#include <QPointer>

namespace kel {

namespace {

MenuEntry compareItem(const char* title, const char* missing, bool enabled,
                      std::function<void()> run) {
    return MenuEntry::action(enabled ? title : missing, std::move(run), enabled);
}

int64_t finishedScanCount(const AppModel& app, TrackedFolderID folder) {
    int64_t count = 0;
    for (const KelvaneInfo& scan : app.folderScans(folder))
        if (scan.state == KelvaneInfo::State::finished) ++count;
    return count;
}

}  // namespace

bool hasPreviousScan(const AppModel& app, ListID list) {
    const std::optional<KelvaneInfo> info = app.listInfo(list);
    // The state is tested first, so a list that isn't finished is turned down without asking for
    // its previous scan.
    return info && info->state == KelvaneInfo::State::finished && app.previousScan(list);
}

void compareWithPreviousScan(AppModel& app, ListID list) {
    if (std::optional<KelvaneInfo> previous = app.previousScan(list))
        app.openComparison(previous->id, list);
}

MenuEntry compareMenu(AppModel& app, std::optional<ListID> list) {
    using T = CompareMenuTitles;
    QPointer<AppModel> weak(&app);
    std::optional<KelvaneInfo> info;
    if (list) info = app.listInfo(*list);
    // Empty without a list, for a list the model doesn't know and for one without a tracked
    // folder; twoScans is then false.
    const std::optional<TrackedFolderID> folder = info ? info->trackedFolderID : std::nullopt;
    const bool previous = list && hasPreviousScan(app, *list);
    const bool twoScans = folder && finishedScanCount(app, *folder) >= 2;
    const bool otherFolders = list && !app.listsOfOtherFolders(*list).empty();

    MenuEntry menu = MenuEntry::submenu(T::kMenu, {});
    menu.enabled = list.has_value();
    menu.children.push_back(compareItem(T::kPrevious, T::kPreviousMissing, previous, [weak, list] {
        if (weak && list) compareWithPreviousScan(*weak, *list);
    }));
    menu.children.push_back(
        compareItem(T::kTwoScans, T::kTwoScansMissing, twoScans, [weak, folder] {
            if (weak && folder) weak->setComparePickerFolder(folder);
        }));
    menu.children.push_back(
        compareItem(T::kOtherFolder, T::kOtherFolderMissing, otherFolders, [weak, list] {
            if (weak && list) weak->setCompareWithSheet(list);
        }));
    return menu;
}

}  // namespace kel

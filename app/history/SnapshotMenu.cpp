#include "app/history/SnapshotMenu.h"

#include <QPointer>

#include "app/history/CompareMenu.h"
#include "app/history/ScanAgainWithMenu.h"
#include "app/model/LocaleNumber.h"
#include "app/window/ListTitle.h"

namespace kel {

std::string snapshotItemLabel(const KelvaneInfo& scan, bool latest, const Calendar& calendar,
                              std::string_view locale) {
    std::string label = scanDateText(scan.finished.value_or(scan.created), calendar, locale);
    label += ", ";
    label += scan.rowCount == 1 ? "1 item" : localeGroupedNumber(scan.rowCount) + " items";
    if (latest) label += " (latest)";
    if (scan.state == KelvaneInfo::State::cancelled) label += ", stopped";
    return label;
}

std::string snapshotAccessibleName(const std::string& subtitle, size_t scans) {
    return subtitle + ", " + localeGroupedNumber(int64_t(scans)) + " scans";
}

void showSnapshot(AppModel& app, const KelvaneInfo& scan, bool latest) {
    if (latest && scan.trackedFolderID) {
        app.setSidebarSelection(SidebarItem::folder(*scan.trackedFolderID));
        return;
    }
    if (scan.trackedFolderID) app.setFolderExpanded(*scan.trackedFolderID, true);
    app.setSidebarSelection(SidebarItem::list(scan.id));
}

MenuModel snapshotMenu(AppModel& app, ListID listID, const std::optional<KelvaneInfo>& info,
                       const std::vector<KelvaneInfo>& snapshots) {
    using T = SnapshotMenuTitles;
    QPointer<AppModel> weak(&app);
    MenuModel menu;
    for (size_t i = 0; i < snapshots.size(); ++i) {
        const KelvaneInfo& scan = snapshots[i];
        const bool latest = i == 0;
        const bool open = scan.id == listID;
        MenuEntry item =
            MenuEntry::action(snapshotItemLabel(scan, latest), [weak, scan, latest, open] {
                if (weak && !open) showSnapshot(*weak, scan, latest);
            });
        item.checkable = true;
        item.checked = open;
        menu.push_back(std::move(item));
    }
    menu.push_back(MenuEntry::separator());
    if (!info || !info->trackedFolderID) return menu;
    const TrackedFolderID folder = *info->trackedFolderID;
    if (std::optional<TrackedFolderSummary> summary = app.folderSummary(folder);
        summary && !app.isOlderScan(listID)) {
        menu.push_back(scanAgainWithMenu(app, summary->folder));
        menu.push_back(MenuEntry::separator());
    }
    menu.push_back(MenuEntry::action(
        T::kCompareWithPrevious,
        [weak, listID] {
            if (weak) compareWithPreviousScan(*weak, listID);
        },
        info->state == KelvaneInfo::State::finished && app.previousScan(listID)));
    menu.push_back(MenuEntry::action(T::kCompareTwoScans, [weak, folder] {
        if (weak) weak->setComparePickerFolder(folder);
    }));
    return menu;
}

}  // namespace kel

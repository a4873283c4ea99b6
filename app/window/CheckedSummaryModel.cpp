#include "app/window/CheckedSummaryModel.h"

#include <QPointer>

#include <algorithm>

#include "app/model/LocaleNumber.h"

namespace kel {

std::string checkedCountText(size_t count) {
    return localeGroupedNumber(int64_t(count)) + " checked";
}

std::vector<RowID> sortedRowIDs(const ListViewModel::RowSet& rows) {
    std::vector<RowID> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(),
              [](RowID a, RowID b) { return a.rawValue < b.rawValue; });
    return sorted;
}

MenuModel checkedMoreMenu(AppModel& app, ListViewModel& list, const CheckedRowHooks& hooks) {
    const bool scanning = list.isScanning();
    const bool changeable = !scanning && !list.isReadOnly();
    QPointer<AppModel> weakApp(&app);
    QPointer<ListViewModel> weakList(&list);
    MenuModel menu;
    menu.push_back(MenuEntry::action(
        kNewListFromCheckedTitle,
        [weakApp, weakList, run = hooks.newListFromChecked] {
            if (weakApp && weakList) run(*weakApp, *weakList, sortedRowIDs(weakList->checked()));
        },
        !scanning && bool(hooks.newListFromChecked)));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::action(
        kRemoveCheckedTitle,
        [weakApp, weakList, run = hooks.removeChecked] {
            if (weakApp && weakList) run(*weakApp, *weakList);
        },
        changeable && bool(hooks.removeChecked)));
    menu.push_back(MenuEntry::action(
        kMoveCheckedToBinTitle,
        [weakApp, weakList, run = hooks.moveCheckedToBin] {
            if (weakApp && weakList) run(*weakApp, *weakList);
        },
        changeable && bool(hooks.moveCheckedToBin)));
    return menu;
}

void exportChecked(AppModel& app, ListViewModel& list) {
    app.exports().presentExportSheet(list, ExportRowScope::checked);
}

void uncheckAll(ListViewModel& list) {
    list.setChecked({});
}

}  // namespace kel

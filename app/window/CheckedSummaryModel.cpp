/*
 * Words the number of checked rows, builds the menu of bulk actions on them and clears the checks.
 * Whether an item is enabled is settled once, when the menu is built, while its handler looks at
 * the app and the list again when it runs. Two handlers call their hook at once; the one for a new
 * list sorts the ids on a pool first.
 */
#include "app/window/CheckedSummaryModel.h"

#include <QPointer>

#include "app/model/LocaleNumber.h"
#include "app/model/Posting.h"

namespace kel {

std::string checkedCountText(size_t count) {
    return localeGroupedNumber(int64_t(count)) + " checked";
}

MenuModel checkedMoreMenu(AppModel& app, ListViewModel& list, const CheckedRowHooks& hooks) {
    const bool scanning = list.isScanning();
    const bool changeable = !scanning && !list.isReadOnly();
    // These turn null when their object is deleted, so an item chosen after the list has closed
    // does nothing.
    QPointer<AppModel> weakApp(&app);
    QPointer<ListViewModel> weakList(&list);
    MenuModel menu;
    menu.push_back(MenuEntry::action(
        kNewListFromCheckedTitle,
        [weakApp, weakList, run = hooks.newListFromChecked] {
            if (!weakApp || !weakList) return;
            // A million ids take longer to list and sort than a frame: the
            // pool reads the checks the list shares, then they are handed
            // on while the list is still open.
            runInBackground(
                ListViewModel::backgroundPool(), weakList.data(),
                [checked = weakList->sharedChecked()] {
                    return ListViewModel::sortedIDs(*checked);
                },
                [weakApp, weakList, run](BackgroundResult<std::vector<RowID>> sorted) {
                    // Checked a second time, because either object may have gone while the pool
                    // was sorting.
                    if (weakApp && weakList && sorted.value)
                        run(*weakApp, *weakList, std::move(*sorted.value));
                });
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

void uncheckAll(ListViewModel& list) {
    list.setChecked({});
}

}  // namespace kel

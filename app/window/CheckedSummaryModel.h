// What the status bar's checked-rows summary says and offers: "N checked"
// (the locale's grouping), "Export Checked…", the "More" menu with the
// bulk actions on the checked rows and "Uncheck All". The menu is built when
// it opens; during a scan every item is disabled, and on a read-only list
// (an older scan) only "New List from Checked…" is offered.
//
// The bulk actions themselves belong to the file table's row actions, and
// the export sheet to the export controller, which this target may not
// link: they come in through CheckedRowHooks, which the program fills. An
// empty hook leaves its item disabled.
//
// Threading: main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/window/MenuModel.h"

namespace kel {

inline constexpr const char* kCheckedHelp =
    "Mark files to export or copy later. Marks don't change your files.";
inline constexpr const char* kExportCheckedTitle = "Export Checked\u2026";
inline constexpr const char* kMoreTitle = "More";
inline constexpr const char* kMoreHelp =
    "Make a new list of the checked rows, remove them from this list, or move the files to the "
    "Trash";
inline constexpr const char* kUncheckAllTitle = "Uncheck All";
inline constexpr const char* kNewListFromCheckedTitle = "New List from Checked\u2026";
inline constexpr const char* kRemoveCheckedTitle = "Remove Checked from List";
inline constexpr const char* kMoveCheckedToBinTitle = "Move Checked to Trash\u2026";

// The row actions on the checked rows. Each is given the model and the
// list of the moment the menu item ran; the row actions read the checked
// rows' targets (off the main thread), ask what they ask, and report their
// own failures.
struct CheckedRowHooks {
    // A new saved list of these rows (the checked set's ids in ascending
    // order, so the same checks always make the same list; sorted off the
    // main thread, so the call comes a moment after the item is chosen),
    // the contents of checked folders counted in.
    std::function<void(AppModel&, ListViewModel&, std::vector<RowID> rows)> newListFromChecked;
    // Removes the checked rows from the stored list, undoably, without
    // asking.
    std::function<void(AppModel&, ListViewModel&)> removeChecked;
    // Asks, then moves the checked files to the Trash (noun "checked items").
    std::function<void(AppModel&, ListViewModel&)> moveCheckedToBin;
    // The export sheet for the checked rows; nothing while an export or
    // copy runs or one of the export sheets is shown.
    std::function<void(AppModel&, ListViewModel&)> exportChecked;
};

// "1,234 checked" in the user's locale.
std::string checkedCountText(size_t count);

// "New List from Checked…", a separator, "Remove Checked from List",
// "Move Checked to Trash…", with their enabled states for the list's state
// now; the handlers hold the list weakly.
MenuModel checkedMoreMenu(AppModel& app, ListViewModel& list, const CheckedRowHooks& hooks);

// Empties the checks of the whole list, not only of the rows in view.
void uncheckAll(ListViewModel& list);

}  // namespace kel

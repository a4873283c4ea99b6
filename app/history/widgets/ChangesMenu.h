// The context menu of the changes table and tree, filled for the changes
// at some indexes (ComparisonModel::menuChoice): for one change "Show in
// List", or "Show in Older Scan" when only the older scan has it; "Show in
// File Manager" for the changes the newer scan has, disabled without any;
// then "Copy Path" or "Copy Paths" (relative paths, one a line). No change
// leaves the menu empty.
//
// Which indexes: the selected rows when the click is on no row or on a
// selected one, else the clicked row alone (changesMenuRows).
//
// Threading: main thread. The menu's actions hold the comparison weakly.
#pragma once

#include <QModelIndexList>

#include <cstdint>
#include <vector>

class QMenu;

namespace kel {

class ComparisonModel;
class Desktop;

// Shows the change at `index` in its list (ComparisonModel::showInList) on
// the next pass of the event loop: showing ends the comparison and
// destroys the screen, whose view or menu is still handling the click.
void showChangeLater(ComparisonModel& comparison, int64_t index);

void fillChangesMenu(QMenu& menu, ComparisonModel& comparison, Desktop& desktop,
                     const std::vector<int64_t>& indexes);

// The rows a context menu is for: `clicked` alone when it is a row that is
// not among `selected`, else `selected`.
QModelIndexList changesMenuRows(const QModelIndex& clicked, const QModelIndexList& selected);

}  // namespace kel

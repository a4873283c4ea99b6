// What the main window's detail column shows, decided anew on every change
// of the comparison, the open list or the sidebar selection; the first
// match wins: an open comparison's changes, the open list's duplicates
// when the selection is that entry, the open list, else the welcome screen.
// A running scan has no screen of its own: its list is the open list.
//
// Threading: main thread.
#pragma once

#include <optional>

#include "app/model/AppModel.h"

namespace kel {

enum class DetailScreen { changes, duplicates, list, welcome };

DetailScreen detailScreen(bool comparisonOpen, bool listOpen,
                          const std::optional<SidebarItem>& selection);
DetailScreen detailScreen(const AppModel& app);

// Where the duplicates screen's "Done" leads: the tracked folder when the
// list is its newest scan, else the list itself.
SidebarItem duplicatesDoneSelection(const AppModel& app, const ListViewModel& list);

}  // namespace kel

// The rows of a file's history in the inspector, one per scan of its
// tracked folder, newest first: the status symbol of each, its title (when
// the scan finished, else began), its detail line and tool tip, and what
// clicking it does.
//
// Threading: main thread (the shared formatter and the application model).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/TimePoint.h"
#include "store/history/FileVersions.h"

namespace kel {

class AppModel;
class ValueFormatter;

// "circle.dashed" without a row in the scan; else by the change since the
// scan before: "plus.circle" added, "pencil.circle" modified,
// "arrow.right.circle" moved, "questionmark.circle" unknown, "circle"
// otherwise.
std::string_view historySymbol(const FileVersion& version);

// relativeDateTimeText of the scan's finish, else its start.
std::string historyTitle(const FileVersion& version, TimePoint now, const Calendar& calendar);

// The second line of a row. Without a record: "Removed", "Unknown: its
// folder couldn't be read" or "Not in this scan". Otherwise the size (with
// "(+…)" when it differs from the previous version's) and the change word,
// joined by ", "; then "\nat " and the path below the scan's root when the
// file lay elsewhere than `currentPath` in that scan.
std::string historyDetailText(const FileVersion& version, const FileVersion* previous,
                              const std::string& currentPath, const ValueFormatter& formatter);

// "Not in this scan" without a row, else "Show the file in this scan".
std::string historyHelp(const FileVersion& version);

// Opens the version's scan with the file selected alone: nothing for a
// version without a row or the inspected row itself; a scan of a tracked
// folder unfolds that folder in the sidebar and selects the folder when
// the scan is its newest, else the scan's
// list; once that list is open its selection becomes the row and it
// refreshes.
void showFileVersion(AppModel& app, const FileVersion& version, RowID current);

}  // namespace kel

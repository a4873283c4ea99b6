// The number of rows at each folder's newest and oldest date, kept beside
// the folder's totals so that taking one row out can tell whether a date
// extreme is left without rereading the folder's rows.
//
// Table folder_extreme (folder_id INTEGER PRIMARY KEY, newest REAL,
// newest_rows INTEGER NOT NULL, oldest REAL, oldest_rows INTEGER NOT NULL):
// for one folder's whole subtree, the dates the counts are of (as its
// totals held them when they were written) and how many file rows have
// each. A folder without a row, or whose row's dates differ from its
// totals' dates, has counts nobody may trust; the totals are then made
// again from the rows, as before the counts were kept.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

#include "store/db/Connection.h"
#include "store/folders/FolderTotals.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

inline constexpr std::string_view kFolderExtremeTable = "folder_extreme";
inline constexpr std::string_view kCreateFolderExtremeSQL =
    "CREATE TABLE IF NOT EXISTS folder_extreme (folder_id INTEGER PRIMARY KEY, newest REAL, "
    "newest_rows INTEGER NOT NULL, oldest REAL, oldest_rows INTEGER NOT NULL)";

// Whether the library keeps the counts at all.
bool keepsFolderExtremes(db::Connection& c);

// Keeps the counts of `totals` for the folder when it knows them, else
// forgets the folder's counts. The table must exist.
void keepFolderExtremes(db::Connection& c, int64_t folder, const FolderAccumulator& totals);

// The kept counts of a folder as a read of its row found them: `row` holds
// the folder's newest_modified and oldest_modified at `totalsColumn` and
// `totalsColumn` + 1, and the table's newest, newest_rows, oldest,
// oldest_rows from `keptColumn` on (NULLs when there is no row). Sets the
// accumulator's dates and counts; extremeRowsKnown false when they can't
// be trusted.
void readFolderExtremes(const db::Row& row, int totalsColumn, int keptColumn,
                        FolderAccumulator& into);

// Counts again, from the list's rows, every folder's rows at its newest
// and oldest date, and keeps them.
void storeFolderExtremes(db::Connection& c, ListID list);

// Gives each folder's own totals in `direct` (as the grouped query made
// them) the counts of its rows at its newest and oldest date, from one
// read of the list's rows.
void countDirectExtremes(db::Connection& c, ListID list,
                         std::unordered_map<int64_t, FolderAccumulator>& direct);

// Forgets the counts of every folder of the list.
void forgetFolderExtremes(db::Connection& c, ListID list);

// The file rows directly in `folder` (not below it) whose date is stored
// as the real `date`.
int64_t directRowsAtDate(db::Connection& c, ListID list, int64_t folder, double date);

}  // namespace kel

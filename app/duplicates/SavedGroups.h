// The duplicate sets a list's stored duplicate-group column makes: what an
// earlier search wrote (and what a move to the Trash left), read back when
// the list's duplicates screen opens.
//
// Every file row carrying a number (a whole number, or a decimal rounded
// half away from zero) joins the set of that number; folder rows never do.
// A set's file size is the size of the first row met with its number (0
// without one). A member carries its record number, its path, its
// modification date when the row has one, and the file its row was scanned
// as (volume and inode), so hard links to one file are known as such, as
// after a search. Only numbers held by more than one row make a set; sets
// come by number, their members by path as the search orders them, and
// their digests are empty.
//
// Threading: blocks on the store's read; any thread. Store errors pass
// through.
#pragma once

#include <optional>
#include <vector>

#include "analysis/duplicates/DuplicateReport.h"
#include "model/FileRecord.h"
#include "store/FileStore.h"

namespace kel {

std::vector<DuplicateGroup> readSavedGroups(FileStore& store, ListID list);

// The member a record makes (readSavedGroups' rule), for tests and tools.
DuplicateGroup::Member savedGroupMember(const FileRecord& record);

// The file identity of a scanned record as a member's: the volume (its
// UUID hashed; 0 for a volume without one) and the inode. None when the
// record has none.
std::optional<DuplicateGroup::FileIdentity> memberFile(const std::optional<FileIdentity>& identity);

}  // namespace kel

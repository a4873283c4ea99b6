// The per-list index that finds a file of a folder's snapshot by its file
// number and volume: a partial index on file(inode, vol) over the list's
// row range, named like the list's other per-list indexes ("file_ident_L"
// followed by the list's number) so that deleting the list drops it.
//
// Only snapshots of tracked folders get one, once their rows are complete
// (a finished or cancelled scan): a scan still writing would pay for every
// row twice. A lookup uses it only when its WHERE clause repeats the
// index's range condition literally (listRangeCondition).
//
// Threading: every function runs inside the caller's write.
#pragma once

#include <string>

#include "store/db/Connection.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

std::string identityIndexName(ListID list);

// Creates the list's index when missing.
void createIdentityIndex(db::Connection& c, ListID list);

// Creates it when the list is a snapshot of a tracked folder whose rows are
// complete; does nothing for any other list or one that does not exist.
void indexSnapshotIdentities(db::Connection& c, ListID list);

// Every such snapshot of the library (existing libraries, once).
void indexAllSnapshotIdentities(db::Connection& c);

}  // namespace kel

// The icon of a change's row as the file icons read it (RowArtwork): a
// folder entry, and a scanned directory that is not a package, are
// folders; otherwise the row's record (the target's, else the base's)
// gives the path and extension, and without a read row the entry's path
// alone does.
//
// Threading: any thread; pure.
#pragma once

#include "app/table/FileTableRoles.h"
#include "store/diff/ChangeRows.h"

namespace kel {

RowArtwork changeArtwork(const ChangeRow* row, const ChangeEntry& entry);

}  // namespace kel

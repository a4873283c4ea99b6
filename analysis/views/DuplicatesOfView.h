// The duplicate search over a view of a stored list, and the writing of a
// report's group numbers into the list's duplicate-group column.
//
// findDuplicates() blocks its caller for the candidate read and the
// search (whose reads run on the finder's pool); annotate() blocks for one
// read and one write. Store errors pass through unchanged.
#pragma once

#include "analysis/duplicates/DuplicateFinder.h"
#include "store/types/StoreTypes.h"
#include "store/views/ViewSpec.h"

namespace kel {

class FileStore;

// The finder's search over the view's plain files whose size above 0 some
// other such file of the view shares (single-size files are never read),
// with the view's count of plain files above 0 bytes as the files
// considered; the SHA-256 a scan stored is handed over, for the files that
// haven't changed since. Passes on the finder's CancellationError.
DuplicateReport findDuplicates(const DuplicateFinder& finder, FileStore& store,
                               const ViewSpec& view,
                               const DuplicateFinder::ProgressCallback& progress = {},
                               const CancellationToken& cancel = {});

// Writes the report's group numbers into the view's list in one write: each
// member's row gets its group's number (a later group wins), and every row
// of the view that carried a number and is in no group loses it. Rows
// outside the view keep theirs. Nothing is written when the read fails; a
// member whose record number can't be a row refuses the whole write
// (FileStoreError::invalidRecordID).
void annotate(const DuplicateReport& report, FileStore& store, const ViewSpec& view);

}  // namespace kel

// The inspector's reads of the library and the disk. Each runs on a pool
// thread with the store (or the path) it is given and only produces a
// value; InspectorModel applies it on the main thread.
//
// Records are read with only the columns a step needs: `size` for a
// multiple selection, `name` and `size` for a folder's largest items, `date`
// for the copies of a file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/inspector/InspectorDetails.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

class FileStore;

// When a file's copies are read: with the rest of its details, or in a
// read of their own afterwards (the file then comes with copiesPending set
// when it has a duplicate group).
enum class CopiesRead { withFile, later };

// What the selection of `key` shows. Never throws: a store failure of any
// step gives InspectorEmpty, a failed history only an empty history.
//   - one tree folder, with at most one row: that folder;
//   - one row and no folder: the row's folder when it is a plain folder the
//     list's hierarchy holds, else the file with its copies and history;
//   - otherwise the sums of the rows and folders (a row whose record is
//     gone counts as nothing).
InspectorContent loadInspectorContent(FileStore& store, const InspectorKey& key,
                                      bool scanCalculatedSize,
                                      CopiesRead copies = CopiesRead::withFile);

// Whether `key` is a selection of several items whatever its records hold
// (at least two rows and tree folders, other than one tree folder with one
// row): its count is known before anything is read.
bool isMultipleSelection(const InspectorKey& key);

// The sums of the rows and tree folders of `key`, as loadInspectorContent
// gives them for a multiple selection. Throws the store's error, and
// CancellationError soon after `cancel` is cancelled.
MultipleDetails loadMultipleTotals(FileStore& store, const InspectorKey& key,
                                   const CancellationToken& cancel);

// A folder's details. Throws the store's error (also for a folder that
// doesn't exist). `onDisk` comes from the folder's own row when the scan
// calculated folder sizes.
FolderDetails loadFolderDetails(FileStore& store, FolderID folder, bool scanCalculatedSize);

struct SiblingsLoad {
    std::vector<InspectorSibling> siblings;
    int64_t otherCopies = 0;
};
// The other rows of `list` in the record's duplicate group: the first
// FileDetails::kMaximumSiblings of the group in path order without the
// record itself, and how many other rows the group has in all. None when
// the record has no group number. Throws the store's error.
SiblingsLoad loadSiblings(FileStore& store, const FileRecord& record, ListID list);

// The file's versions across the scans of its tracked folder, oldest scan
// first; empty for a plain list, a folder with fewer than two scans, and
// on any failure.
std::vector<FileVersion> loadHistory(FileStore& store, RowID row);

// The bytes and files below the folder at `path` on disk. Nothing when the
// path is not a folder that can be listed (gone, a file, a link, no
// permission): a folder that can't be listed would otherwise measure as
// empty. Subfolders that can't be listed count as empty. Throws
// CancellationError soon after `cancel` is cancelled.
std::optional<DiskSize> measureFolderOnDisk(const FilePath& path, const CancellationToken& cancel);

}  // namespace kel

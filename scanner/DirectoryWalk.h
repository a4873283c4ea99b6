// The walk of one scan root: finds everything the scan will list under it,
// before any metadata is read. It applies the profile (subfolders, folders,
// packages, hidden entries, the kind filter), guards against directory
// cycles such as bind mounts of an ancestor, lists folders that failed for
// a passing reason again (after 20, 40 and 60 ms), records the folders that
// stay unreadable, fills the scan structure's folder list and reports
// throttled progress. A folder at the path bound (model/PathBound.h) is
// listed but not entered: it counts among the unreadable folders, as
// "too deeply nested".
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/Cancellation.h"
#include "model/FileKind.h"
#include "model/FilePath.h"
#include "model/ScanProfile.h"
#include "scanner/CollectedItem.h"
#include "scanner/ProgressThrottle.h"
#include "scanner/ScanRoot.h"

namespace kel {

// What the walk asks of file classification, by extension (without the dot)
// and directory flag.
struct WalkClassifier {
    bool (*isPackage)(std::string_view extension) = nullptr;  // null: no packages
    bool (*matchesKindFilter)(std::string_view extension, bool isDirectory, bool includeFolders,
                              KindFilter filter) = nullptr;
    FileKind (*kind)(std::string_view extension, bool isDirectory) = nullptr;
};

// Counts of the roots walked before this one, so progress counts the scan.
struct WalkTotals {
    int64_t examined = 0;
    int64_t items = 0;
    int64_t unreadableFolders = 0;
};

struct WalkRequest {
    ScanRoot root;
    int64_t rootIndex = 0;
    ScanProfile profile;
    WalkClassifier classifier;
    std::vector<ScannedFolder>* folders = nullptr;  // the structure's list, when wanted
    // With `folders`: called on the walk's thread with each folder right
    // after it is added there.
    std::function<void(const ScannedFolder&)> folderFound;
    ProgressThrottle* throttle = nullptr;               // shared with the rest of the scan
    std::function<void(const ScanProgress&)> progress;  // called when the throttle allows
    WalkTotals before;
    CancellationToken cancellation;
    // Tests only: an errno with which listing a folder fails, or 0.
    std::function<int(const FilePath&)> listingFault;
};

struct WalkResult {
    std::vector<CollectedItem> items;  // in listing order
    int64_t examined = 0;
    std::vector<FilePath> unreadableFolders;  // in the order found
};

// Walks one root. Throws CancellationError (checked every 64 entries);
// nothing else escapes: unreadable folders and failed reads are reported or
// treated as documented, never thrown.
WalkResult walkFolders(const WalkRequest& request);

// Whether a folder whose listing failed with `error` (an errno) may be
// listed again: permission, missing, not-a-folder, loop and too-long-name
// failures are permanent, anything else may pass.
bool isRetryableError(int error);

}  // namespace kel

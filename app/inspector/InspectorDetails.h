// What the inspector pane shows for the open list's selection: the details
// of one file, of one folder, the sums of several items, nothing, or that a
// load is running. Plain values, made on a pool thread by the loaders
// (InspectorLoads.h) and handed to the main thread whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "model/FileKind.h"
#include "model/FileRecord.h"
#include "model/TimePoint.h"
#include "store/history/FileVersions.h"
#include "store/types/StoreTypes.h"

namespace kel {

// The selection a load is made for. Two keys are equal only when all five
// fields are. The rows are the list's own selection object, shared rather
// than copied (a million selected rows would take the main thread tens of
// milliseconds to copy); the list replaces that object on every change.
struct InspectorKey {
    using RowSet = std::unordered_set<RowID>;

    ListID list;
    std::shared_ptr<const RowSet> rows = std::make_shared<const RowSet>();  // never null
    std::unordered_set<FolderID> folders;  // folders picked in the outline tree
    int64_t generation = 0;                // the list's data generation
    int64_t version = 0;                   // the list's view version

    // Rows compare by their contents; the same object is equal at once.
    bool operator==(const InspectorKey& o) const {
        return list == o.list && generation == o.generation && version == o.version &&
               folders == o.folders && (rows == o.rows || *rows == *o.rows);
    }
};

// Another row of the list in the inspected file's duplicate group.
struct InspectorSibling {
    RowID id;
    std::string path;  // lossy text of its path
    std::optional<TimePoint> modified;

    bool operator==(const InspectorSibling&) const = default;
};

// One direct child of a folder among its largest.
struct InspectorChild {
    std::string name;
    std::string path;
    int64_t bytes = 0;
    bool isFolder = false;

    bool operator==(const InspectorChild&) const = default;
};

// A folder's size on disk: from the scan, or measured on request.
struct DiskSize {
    int64_t bytes = 0;
    int64_t files = 0;

    bool operator==(const DiskSize&) const = default;
};

struct FileDetails {
    FileRecord record;
    RowID rowID;
    // The first copies of the group in path order (at most
    // kMaximumSiblings), the inspected file left out.
    std::vector<InspectorSibling> siblings;
    // How many other rows of the list share the group, however many
    // `siblings` holds.
    int64_t otherCopies = 0;
    // The file is in a duplicate group whose copies are still being read:
    // `siblings` and `otherCopies` are filled in when they arrive.
    bool copiesPending = false;
    // Oldest scan first; empty without a usable history.
    std::vector<FileVersion> history;

    static constexpr size_t kMaximumSiblings = 50;

    bool operator==(const FileDetails&) const = default;
};

struct FolderDetails {
    FolderNode folder;
    std::optional<FileRecord> record;  // the folder's own row, when listed
    // Files below the folder per kind, positive counts only, largest first.
    std::vector<std::pair<FileKind, int64_t>> kinds;
    // At most kMaximumLargest direct children, largest first.
    std::vector<InspectorChild> largest;
    std::optional<DiskSize> onDisk;
    bool scanCalculatedSize = false;

    static constexpr size_t kMaximumLargest = 6;

    bool operator==(const FolderDetails&) const = default;
};

struct MultipleDetails {
    int64_t files = 0;    // packages count as files
    int64_t folders = 0;  // folder rows and tree folders, each folder once
    int64_t bytes = 0;
    // Set while the sums are still being counted: how many items the
    // selection holds (its rows and tree folders), known at once. Files,
    // folders and bytes are then 0 and not shown.
    std::optional<int64_t> counting;

    bool operator==(const MultipleDetails&) const = default;
};

struct InspectorEmpty {
    bool operator==(const InspectorEmpty&) const = default;
};
struct InspectorLoading {
    bool operator==(const InspectorLoading&) const = default;
};

// The pane's content, in the order the cases are named: file, folder,
// multiple, empty, loading.
using InspectorContent =
    std::variant<FileDetails, FolderDetails, MultipleDetails, InspectorEmpty, InspectorLoading>;

}  // namespace kel

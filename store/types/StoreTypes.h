// Plain values the store hands to its callers: the record of one stored
// list, folder totals, folder nodes of the outline, outline entries, folders
// that hold rows of a view, and a view's totals. All compare by every field
// and hash the same fields.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/FileKind.h"
#include "model/FilePath.h"
#include "model/Json.h"
#include "model/ScanProfile.h"
#include "model/TimePoint.h"
#include "store/format/NameSortKey.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

// The record of one stored list (a row of the `list` table). A list being
// deleted never becomes one.
struct KelvaneInfo {
    enum class State : uint8_t { scanning = 0, finished = 1, cancelled = 2 };

    ListID id;
    std::string name;
    std::vector<FilePath> roots;  // in the order of their root indexes
    std::optional<ScanProfile> profile;
    // The query stored with the list, as its JSON; absent when none was
    // stored or the stored text is not JSON.
    std::optional<Json> query;
    std::optional<std::string> generator;
    TimePoint created;
    std::optional<TimePoint> finished;
    State state = State::scanning;
    bool isSaved = false;
    int64_t rowCount = 0;  // rows in `file`, folder rows included
    int64_t folderRowCount = 0;
    int64_t folderCount = 0;  // rows in `folder`
    int64_t totalBytes = 0;
    NameSortKey::Kind nameKeyKind = NameSortKey::Kind::v2;
    std::string nameKeyVersion;
    std::string nameKeyLocale;
    bool isIndexed = false;
    std::optional<TrackedFolderID> trackedFolderID;

    // Rows that are not folders.
    int64_t fileRowCount() const { return rowCount - folderRowCount; }

    bool operator==(const KelvaneInfo&) const = default;
    uint64_t hash() const;
};

std::string_view rawValue(KelvaneInfo::State state);

struct KindTotals {
    int64_t count = 0;
    int64_t bytes = 0;

    bool operator==(const KindTotals&) const = default;
};

// Totals of one folder: "direct" counts its immediate children, "total" its
// whole subtree.
struct FolderAggregates {
    int64_t directFiles = 0;
    int64_t totalFiles = 0;
    int64_t directFolders = 0;
    int64_t totalFolders = 0;
    int64_t directBytes = 0;
    int64_t totalBytes = 0;
    std::optional<TimePoint> newestModified;
    std::optional<TimePoint> oldestModified;
    std::optional<std::map<FileKind, KindTotals>> kindTotals;

    bool operator==(const FolderAggregates&) const = default;
    uint64_t hash() const;
};

// One folder of a list as the outline and the folder scope see it. Names
// and paths are the file system's bytes (lossyUtf8 shows them).
struct FolderNode {
    FolderID id;
    std::optional<FolderID> parentID;  // absent for a top folder
    std::optional<RowID> rowID;        // the folder's own row, when listed
    int64_t rootIndex = 0;
    std::string name;  // last path component, as bytes
    int64_t depth = 0;
    FilePath path;
    FilePath relativePath;  // relative to its scan root
    bool isPackage = false;
    bool isScanRoot = false;
    bool isDroppedFilesParent = false;
    std::optional<FolderAggregates> aggregates;

    bool operator==(const FolderNode&) const = default;
    uint64_t hash() const;
};

// One entry of the outline: a folder, or a row that is not a folder.
class TreeEntry {
  public:
    static TreeEntry folder(FolderNode node) { return TreeEntry(std::move(node)); }
    static TreeEntry file(RowID row) { return TreeEntry(row); }

    bool isFolder() const { return std::holds_alternative<FolderNode>(payload_); }
    const FolderNode* folderNode() const { return std::get_if<FolderNode>(&payload_); }
    std::optional<RowID> fileRow() const;

    bool operator==(const TreeEntry&) const = default;
    uint64_t hash() const;

  private:
    explicit TreeEntry(std::variant<FolderNode, RowID> p) : payload_(std::move(p)) {}
    std::variant<FolderNode, RowID> payload_;
};

// A folder that holds rows of a view.
struct FolderMatch {
    FolderNode folder;
    int64_t directMatches = 0;
    int64_t totalMatches = 0;
    int64_t totalMatchedBytes = 0;

    bool operator==(const FolderMatch&) const = default;
    uint64_t hash() const;
};

// The totals of a view.
struct ViewTotals {
    int64_t count = 0;
    int64_t folderRows = 0;
    int64_t bytes = 0;

    bool operator==(const ViewTotals&) const = default;
    uint64_t hash() const;
};

}  // namespace kel

/*
 * Reads from the store, or from the disk, what the inspector shows for a selection.
 * loadInspectorContent() chooses by the number of rows and tree folders: a single folder goes to
 * loadFolderDetails(), a single file to loadFile() with its copies and history, and anything
 * larger to loadMultipleTotals(). The loaders share no state and return plain values, so a caller
 * can also run one alone, such as loadSiblings() for copies left for later. Store errors pass
 * through most of them; loadInspectorContent() and loadHistory() turn any failure into an empty
 * result.
 */
#include "app/inspector/InspectorLoads.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "app/values/KindMix.h"
#include "metadata/FolderSizer.h"
#include "model/FileQuery.h"
#include "model/Hasher.h"
#include "model/QueryValue.h"
#include "store/FileStore.h"
#include "store/history/FileVersions.h"
#include "store/views/ViewSpec.h"

namespace kel {

namespace {

// At most this many file rows of a folder are read for its largest items.
constexpr size_t kInspectorFileChildren = 8;

ViewSpec inspectorView(ListID list) {
    ViewSpec view;
    view.list = list;
    view.foldersFirst = false;
    view.includeFolderRows = false;
    view.now = TimePoint::now();
    return view;
}

// A package is a directory on disk but is treated as a file throughout these loads.
bool isPlainFolder(const FileRecord& record) {
    return record.isDirectory && !record.isPackage;
}

int64_t totalBytesOf(const FolderNode& node) {
    return node.aggregates ? node.aggregates->totalBytes : 0;
}

std::optional<int64_t> duplicateGroupOf(const FileRecord& record) {
    std::optional<CellValue> cell = record.value(ColumnID::duplicateGroup);
    return cell ? cell->intValue() : std::nullopt;
}

FileDetails loadFile(FileStore& store, FileRecord record, RowID row, ListID list,
                     CopiesRead copies) {
    FileDetails details;
    // Only the flag is set here, and only for a file with a group number; without one there are no
    // copies to wait for.
    if (copies == CopiesRead::later) {
        details.copiesPending = duplicateGroupOf(record).has_value();
    } else {
        SiblingsLoad load = loadSiblings(store, record, list);
        details.siblings = std::move(load.siblings);
        details.otherCopies = load.otherCopies;
    }
    details.history = loadHistory(store, row);
    // Moved last, since the duplicate group is read from `record` above.
    details.record = std::move(record);
    details.rowID = row;
    return details;
}

}  // namespace

InspectorContent loadInspectorContent(FileStore& store, const InspectorKey& key,
                                      bool scanCalculatedSize, CopiesRead copies) {
    try {
        const size_t rows = key.rows->size(), folders = key.folders.size();
        // A tree folder wins over a single row selected beside it; the row is then not read at
        // all.
        if (folders == 1 && rows <= 1)
            return loadFolderDetails(store, *key.folders.begin(), scanCalculatedSize);
        if (rows == 1 && folders == 0) {
            const RowID row = *key.rows->begin();
            if (std::optional<FileRecord> record = store.views().record(row)) {
                if (isPlainFolder(*record)) {
                    // A folder row the hierarchy doesn't hold is shown as a file instead. If the
                    // record itself is gone, control goes on to the sums, which come out as zeros
                    // for that one row.
                    if (std::optional<FolderNode> node =
                            store.folders().folderAtPath(key.list, record->url))
                        return loadFolderDetails(store, node->id, scanCalculatedSize);
                }
                return loadFile(store, std::move(*record), row, key.list, copies);
            }
        }
        if (rows + folders == 0) return InspectorEmpty{};
        return loadMultipleTotals(store, key, {});
    } catch (...) {
        return InspectorEmpty{};
    }
}

bool isMultipleSelection(const InspectorKey& key) {
    const size_t rows = key.rows->size(), folders = key.folders.size();
    // Mirrors the branches of loadInspectorContent() and must change with them. Two rows, or one
    // row with two folders, are multiple; one row with one folder is not.
    return rows + folders >= 2 && !(folders == 1 && rows == 1);
}

namespace {

// Whether `path` lies strictly below one of `folders`.
bool liesInAny(const FilePath& path, const std::unordered_set<FilePath>& folders) {
    // Starts at the parent, so a path is never found to lie in itself. The cost grows with the
    // depth of the path, not with the number of folders selected.
    for (FilePath at = path.parent(); !at.empty(); at = at.parent()) {
        if (folders.contains(at)) return true;
        // The root is looked up before the walk stops, and the stop keeps the loop from depending
        // on what the root's parent is.
        if (at.isRoot()) break;
    }
    return false;
}

}  // namespace

// Bytes are counted without overlap, items are not. With folder /a of 100 bytes, /a/b of 40, file
// /a/x of 10 and file /c/y of 5 selected, the result is 2 files, 2 folders and 105 bytes.
MultipleDetails loadMultipleTotals(FileStore& store, const InspectorKey& key,
                                   const CancellationToken& cancel) {
    MultipleDetails sums;
    std::vector<RowID> rows(key.rows->begin(), key.rows->end());
    std::sort(rows.begin(), rows.end());
    cancel.throwIfCancelled();
    // The selected folders, as rows and as tree folders (one folder picked
    // both ways is one folder), with their totals; the selected files by
    // their folder, with their sizes and files (hashed identity; 0: none).
    std::unordered_map<FilePath, int64_t> folderBytes;
    std::unordered_set<FilePath> folderRows;
    struct Sized {
        int64_t bytes = 0;
        uint64_t file = 0;
    };
    std::unordered_map<FilePath, std::vector<Sized>> filesIn;
    store.views().forEachRecordByID(rows, {ColumnID::size}, [&](FileRecord&& record) {
        // Returning false ends the reading early; the check after the loop then turns that into
        // the cancellation error, so partial sums are never returned.
        if (cancel.isCancelled()) return false;
        if (isPlainFolder(record)) {
            folderRows.insert(std::move(record.url));
            return true;
        }
        sums.files += 1;
        Sized sized{record.size().value_or(0), 0};
        if (record.identity) {
            Hasher h;
            h.feed(record.identity->volumeUUID.value_or(std::string()));
            // Fed along with the text, so that a missing volume UUID is told apart from one that
            // is present.
            h.feed(record.identity->volumeUUID.has_value());
            h.feed(record.identity->fileID);
            h.feed(sized.bytes);
            // The lowest bit is set so that a hash is never 0, the mark for a file without
            // identity: 6 becomes 7.
            sized.file = h.value() | 1;
        }
        // Grouped by folder, so the walk up the ancestors is done once per folder and not for each
        // file.
        filesIn[record.url.parent()].push_back(sized);
        return true;
    });
    cancel.throwIfCancelled();
    for (const FilePath& path : folderRows) {
        cancel.throwIfCancelled();
        std::optional<FolderNode> node = store.folders().folderAtPath(key.list, path);
        folderBytes.emplace(path, node ? totalBytesOf(*node) : 0);
    }
    for (FolderID id : key.folders) {
        const FolderNode node = store.folders().folder(id);
        // emplace() leaves an existing entry alone, so a folder picked both as a row and in the
        // tree keeps one entry and is counted once.
        folderBytes.emplace(node.path, totalBytesOf(node));
    }
    cancel.throwIfCancelled();
    std::unordered_set<FilePath> folders;
    for (const auto& [path, bytes] : folderBytes) folders.insert(path);

    // A file counts once: a folder's total holds the files below it, so a
    // file or folder selected inside a selected folder adds nothing more,
    // and names of one file (hard links) selected together add it once.
    sums.folders = int64_t(folderBytes.size());
    for (const auto& [path, bytes] : folderBytes)
        if (!liesInAny(path, folders)) sums.bytes += bytes;
    std::unordered_set<uint64_t> counted;
    for (const auto& [parent, sized] : filesIn) {
        // Both tests are needed: liesInAny() starts above `parent` and would miss a file directly
        // inside a selected folder.
        if (folders.contains(parent) || liesInAny(parent, folders)) continue;
        for (const Sized& file : sized)
            if (file.file == 0 || counted.insert(file.file).second) sums.bytes += file.bytes;
    }
    cancel.throwIfCancelled();
    return sums;
}

FolderDetails loadFolderDetails(FileStore& store, FolderID id, bool scanCalculatedSize) {
    FolderDetails details;
    details.folder = store.folders().folder(id);
    details.scanCalculatedSize = scanCalculatedSize;
    const FolderNode& node = details.folder;
    if (node.rowID) details.record = store.views().record(*node.rowID);

    std::map<FileKind, int64_t> counts;
    // Kind totals stored with the folder save a query; without them the files below it are counted
    // through a view scoped to the folder.
    if (node.aggregates && node.aggregates->kindTotals) {
        for (const auto& [kind, totals] : *node.aggregates->kindTotals) counts[kind] = totals.count;
    } else {
        ViewSpec view = inspectorView(id.list());
        view.scope = id;
        counts = store.views().kindCounts(view);
    }
    details.kinds = KindMix::of(counts).counts;

    ViewSpec childView = inspectorView(id.list());
    childView.sort = {QuerySort{ColumnID::size, false}};
    std::vector<InspectorChild> children;
    std::vector<RowID> files;
    // The view sorts by size, largest first, so the first 8 file rows are the largest files. That
    // is enough to fill the 6 places even when the folder has no subfolders. Subfolders are all
    // collected, as they are sorted again with the files below.
    for (const TreeEntry& entry : store.views().treeChildren(childView, id)) {
        if (const FolderNode* child = entry.folderNode()) {
            children.push_back(
                {FilePath(child->name).text(), child->path.text(), totalBytesOf(*child), true});
        } else if (files.size() < kInspectorFileChildren) {
            files.push_back(*entry.fileRow());
        }
    }
    for (const FileRecord& file :
         store.views().recordsWithColumns(files, {ColumnID::name, ColumnID::size}))
        children.push_back({file.name(), file.path(), file.size().value_or(0), false});
    // Stable, so of equal sizes folders stay before files, in the store's
    // order.
    std::stable_sort(
        children.begin(), children.end(),
        [](const InspectorChild& a, const InspectorChild& b) { return a.bytes > b.bytes; });
    // Only ever shortens: resize() on a shorter list would pad it with blank entries.
    if (children.size() > FolderDetails::kMaximumLargest)
        children.resize(FolderDetails::kMaximumLargest);
    details.largest = std::move(children);

    if (scanCalculatedSize && details.record) {
        if (std::optional<int64_t> size = details.record->size()) {
            std::optional<CellValue> files = details.record->value(ColumnID::folderFilesCount);
            details.onDisk = DiskSize{*size, files ? files->intValue().value_or(0) : 0};
        }
    }
    return details;
}

// The count covers the whole group, the list only its first 50 rows. For a group of 60,
// `otherCopies` is 59, and `siblings` holds 49 copies when the record is among those first 50, or
// 50 when it comes later.
SiblingsLoad loadSiblings(FileStore& store, const FileRecord& record, ListID list) {
    SiblingsLoad load;
    const std::optional<int64_t> group = duplicateGroupOf(record);
    if (!group) return load;

    ViewSpec view = inspectorView(list);
    view.filter = QueryFilter::predicate(ColumnID::duplicateGroup, QueryOperator::equals,
                                         QueryValue::integer(*group));
    view.sort = {QuerySort{ColumnID::path, true}};
    view.includeFolderRows = true;
    const std::vector<RowID> members = store.views().viewIDs(view);
    for (RowID member : members)
        if (int64_t(member.record()) != record.id) load.otherCopies += 1;

    // Keeps the span within the members when the group is smaller than the limit.
    const size_t first = std::min(members.size(), FileDetails::kMaximumSiblings);
    const std::span<const RowID> shown(members.data(), first);
    for (const FileRecord& copy : store.views().recordsWithColumns(shown, {ColumnID::date})) {
        if (copy.id == record.id) continue;
        std::optional<CellValue> date = copy.value(ColumnID::date);
        load.siblings.push_back({RowID(list, uint32_t(copy.id)), copy.path(),
                                 date ? date->dateValue() : std::optional<TimePoint>()});
    }
    return load;
}

std::vector<FileVersion> loadHistory(FileStore& store, RowID row) {
    try {
        const KelvaneInfo info = store.lists().info(row.list());
        if (!info.trackedFolderID) return {};
        if (store.history().snapshots(*info.trackedFolderID).size() < 2) return {};
        return fileVersions(store.library(), row);
    } catch (...) {
        return {};
    }
}

std::optional<DiskSize> measureFolderOnDisk(const FilePath& path, const CancellationToken& cancel) {
    struct stat status {};
    // lstat() looks at a link itself, not its target, so a link to a folder is turned away here.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    // Opened only to find out whether the folder can be listed, then closed; the sizer does its
    // own reading.
    DIR* listing = ::opendir(path.c_str());
    if (!listing) return std::nullopt;
    ::closedir(listing);
    FolderSizer sizer(false);
    // Cancellation leaves as an exception, so an empty result from this function always means the
    // folder couldn't be opened.
    const FolderSizer::Result result = sizer.measure(path, cancel);
    return DiskSize{result.size, result.fileCount};
}

}  // namespace kel

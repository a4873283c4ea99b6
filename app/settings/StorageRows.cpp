/*
 * Turns a snapshot of folders and lists into the storage table's rows, and words the header, the
 * delete confirmation and the result. The flow starts with storageBytesPerRow(), whose average
 * goes into storageRows() to give each row its estimate. selectedStorageRows() then reduces the
 * table to what a delete would remove, and the delete texts work on that result. Row identifiers
 * tie the steps together: the selection holds them, so they must be built the same way for scans
 * and plain lists.
 */
#include "app/settings/StorageRows.h"

#include <algorithm>

#include "model/ByteCountText.h"

namespace kel {

namespace {

StorageRow scanRow(const KelvaneInfo& list, double perRow, const ScanDateText& scanName) {
    StorageRow row;
    row.id = "list." + std::to_string(list.id.rawValue);
    row.kind = StorageRow::Kind::list;
    row.target = list.id.rawValue;
    // A scan that has no finish date is named by its creation date.
    row.name = scanName(list.finished.value_or(list.created));
    if (list.isSaved) row.detail = "Saved scan";
    row.symbol = list.isSaved ? "star" : "clock";
    row.rows = list.rowCount;
    row.bytes = estimatedBytes(list.rowCount, perRow);
    return row;
}

StorageRow folderRow(const StorageFolder& folder, std::optional<ListID> running, double perRow,
                     const ScanDateText& scanName) {
    std::vector<StorageRow> scans;
    // When no scan is running, the empty optional differs from every identifier, so all scans are
    // kept.
    for (const KelvaneInfo& scan : folder.scans)
        if (scan.id != running) scans.push_back(scanRow(scan, perRow, scanName));
    StorageRow row;
    row.id = "folder." + std::to_string(folder.id.rawValue);
    row.kind = StorageRow::Kind::folder;
    row.target = folder.id.rawValue;
    row.name = folder.name;
    row.detail = std::to_string(scans.size()) + (scans.size() == 1 ? " scan" : " scans") + ", " +
                 folder.path;
    row.symbol = "folder";
    for (const StorageRow& scan : scans) row.rows += scan.rows;
    // Estimated from the summed row count rather than by adding the children's bytes, each of
    // which has lost its fraction. Three scans of 1 row at 1.5 bytes show 1 each, while the folder
    // shows 4 (4.5 cut down), not 3.
    row.bytes = estimatedBytes(row.rows, perRow);
    // Comes last because the scans are moved away here, and the count and the sum above still need
    // them.
    if (!scans.empty()) row.children = std::move(scans);
    return row;
}

StorageRow plainListRow(const KelvaneInfo& list, double perRow) {
    StorageRow row;
    row.id = "list." + std::to_string(list.id.rawValue);
    row.kind = StorageRow::Kind::list;
    row.target = list.id.rawValue;
    row.name = list.name;
    row.detail = list.isSaved ? "Saved list" : "Recent scan";
    row.symbol = list.isSaved ? "star" : "clock";
    row.rows = list.rowCount;
    row.bytes = estimatedBytes(list.rowCount, perRow);
    return row;
}

int64_t usedBytes(const StorageInfo& info) {
    return info.fileBytes + info.walBytes;
}

}  // namespace

// With a file of 1000 bytes, 200 of them free, and lists of 30 and 10 rows, the result is 800 / 40
// = 20 bytes per row.
double storageBytesPerRow(const std::vector<KelvaneInfo>& lists,
                          const std::optional<StorageInfo>& info) {
    int64_t total = 0;
    for (const KelvaneInfo& list : lists) total += list.rowCount;
    // A total below 1 is caught here, before it could become the divisor.
    if (!info || total < 1) return 0;
    // Held at 0 or more, so a free count larger than the file cannot produce negative estimates.
    const int64_t used = std::max<int64_t>(info->fileBytes - info->freeBytes, 0);
    return static_cast<double>(used) / static_cast<double>(total);
}

int64_t estimatedBytes(int64_t rows, double perRow) {
    return static_cast<int64_t>(static_cast<double>(rows) * perRow);
}

std::vector<StorageRow> storageRows(const StorageSnapshot& snapshot, double bytesPerRow,
                                    const ScanDateText& scanName) {
    std::vector<StorageRow> rows;
    rows.reserve(snapshot.folders.size() + snapshot.lists.size());
    for (const StorageFolder& folder : snapshot.folders)
        rows.push_back(folderRow(folder, snapshot.runningList, bytesPerRow, scanName));
    // The snapshot's lists include the scans of tracked folders, which already appear under their
    // folder; without the test they would be listed twice.
    for (const KelvaneInfo& list : snapshot.lists)
        if (!list.trackedFolderID && list.id != snapshot.runningList)
            rows.push_back(plainListRow(list, bytesPerRow));
    // Without a measurement all estimates are 0 and the order is by name alone. Rows equal in both
    // size and name keep the order they were added in, folders before lists, so the same snapshot
    // always gives the same table.
    std::stable_sort(rows.begin(), rows.end(), [](const StorageRow& a, const StorageRow& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.name < b.name;
    });
    return rows;
}

std::vector<StorageRow> selectedStorageRows(const std::vector<StorageRow>& rows,
                                            const std::set<std::string>& selection) {
    std::vector<StorageRow> selected;
    for (const StorageRow& row : rows) {
        if (selection.contains(row.id)) {
            selected.push_back(row);
            // The children of a selected folder are skipped even if selected themselves; otherwise
            // they would be counted twice in the title and queued for a second delete.
            continue;
        }
        if (!row.children) continue;
        for (const StorageRow& child : *row.children)
            if (selection.contains(child.id)) selected.push_back(child);
    }
    return selected;
}

std::string storageByteText(int64_t bytes) {
    return ByteCountText::forLocale(SizeUnit::automatic, "").string(bytes);
}

std::string storageDeleteTitle(const std::vector<StorageRow>& selected) {
    int64_t bytes = 0;
    for (const StorageRow& row : selected) bytes += row.bytes;
    // front() is read only when there is exactly one row, so an empty selection is allowed and
    // reads "0 items".
    const std::string naming = selected.size() == 1 ? "\u201C" + selected.front().name + "\u201D"
                                                    : std::to_string(selected.size()) + " items";
    return "Delete " + naming + " and free about " + storageByteText(bytes) + "?";
}

std::string storageDeleteMessage(const std::vector<StorageRow>& selected) {
    // A single folder still gets the plural, since its scans go with it.
    const bool one = selected.size() == 1 && selected.front().kind == StorageRow::Kind::list;
    return std::string(one ? "It is" : "They are") +
           " removed from your library and the space goes back to your computer. Files on disk "
           "are not changed.";
}

std::string storageHeaderTitle(const std::optional<StorageInfo>& info) {
    if (!info) return "Library uses \u2026";
    return "Library uses " + storageByteText(usedBytes(*info));
}

std::string storageHeaderNote(const std::optional<StorageInfo>& info) {
    // Free space of exactly 16 * 1024 * 1024 bytes still gets the estimate note; one byte more
    // brings the other sentence.
    if (!info || info->freeBytes <= kStorageFreeNoteThreshold)
        return "Sizes are estimates from each list\u2019s number of items.";
    return storageByteText(info->freeBytes) +
           " of it is free space left by deleted lists. Compact gives it back.";
}

// `before` must be file plus log, as usedBytes() adds them, or the difference means nothing. From
// 5000 to a file of 3000 with a log of 500, 1500 bytes were freed. A library that grew meanwhile
// gives a negative number and reads as nothing to free.
std::string storageFreedText(int64_t before, const StorageInfo& after) {
    const int64_t freed = before - usedBytes(after);
    if (freed < 1) return "Nothing more to free.";
    return "Freed " + storageByteText(freed) + ".";
}

}  // namespace kel

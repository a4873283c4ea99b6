// Folder totals that follow a few rows put back or taken out: each row's
// share is added to or taken from its folder and every folder above it, as
// stored, so that one row of a folder of a hundred thousand costs the same
// as one of a folder of ten. The newest and oldest dates follow through the
// kept number of rows at each; only a removal that takes the last row at
// one, or anything whose exact sums can't be moved, leaves the work to the
// computation from the folders' rows.
#include <unordered_map>
#include <unordered_set>

#include "store/folders/FolderExtremes.h"
#include "store/folders/FolderTotals.h"
#include "store/folders/Folders.h"
#include "store/format/ExactReal.h"

namespace kel {

namespace {

// One folder's stored totals, as they will be written back.
struct StoredFolder {
    std::optional<int64_t> parent;
    int64_t directFiles = 0;
    int64_t directBytes = 0;
    FolderAccumulator total;
};

enum class Found { folder, none, untrusted };

// Every sum within ±2^53 is exact as SQLite's real sums add it up, so a
// total moved by a share equals the total made again from the rows.
bool exact(int64_t bytes) {
    return bytes >= 0 && bytes <= kLargestExactReal;
}

Found loadFolder(db::Connection& c, ListID list, int64_t id,
                 std::unordered_map<int64_t, StoredFolder>& folders) {
    if (folders.count(id)) return Found::folder;
    db::StatementLease s = c.cached(
        "SELECT f.parent_id, f.direct_files, f.direct_bytes, f.total_files, f.total_bytes, "
        "f.kind_totals, f.newest_modified, f.oldest_modified, e.newest, e.newest_rows, e.oldest, "
        "e.oldest_rows FROM folder f LEFT JOIN folder_extreme e ON e.folder_id = f.id WHERE f.id = "
        "? AND f.list_id = ?");
    s->reset();
    s->bindAll(id, list.rawValue);
    if (!s->step()) return Found::none;
    const db::Row row = s->row();
    for (int column = 1; column <= 5; ++column)
        if (row.isNull(column)) return Found::untrusted;
    StoredFolder f;
    f.parent = row.optionalInt64(0);
    f.directFiles = row.int64(1);
    f.directBytes = row.int64(2);
    f.total.files = row.int64(3);
    f.total.bytes = row.int64(4);
    const DecodedKindTotals kinds = decodeKindTotals(row.blobView(5));
    f.total.kindFiles = kinds.files;
    f.total.kindBytes = kinds.bytes;
    readFolderExtremes(row, 6, 8, f.total);
    s->reset();
    if (!f.total.extremeRowsKnown || !exact(f.total.bytes)) return Found::untrusted;
    folders.emplace(id, std::move(f));
    return Found::folder;
}

// Moves one folder's subtree totals by one row's share; false when the
// removed row was the last at a date extreme, or was not counted there.
bool moveTotals(FolderAccumulator& t, const FolderRowShare& row, bool added) {
    const int64_t sign = added ? 1 : -1;
    t.files += sign;
    t.bytes += sign * row.bytes;
    t.kindFiles[row.kind] += sign;
    t.kindBytes[row.kind] += sign * row.bytes;
    if (!row.date) return true;
    const double date = *row.date;
    if (added) {
        FolderAccumulator one;
        one.newest = one.oldest = date;
        one.newestRows = one.oldestRows = 1;
        t.add(one);
        return true;
    }
    if (!t.newest || !t.oldest || date > *t.newest || date < *t.oldest) return false;
    if (date == *t.newest && --t.newestRows == 0) return false;
    if (date == *t.oldest && --t.oldestRows == 0) return false;
    return true;
}

}  // namespace

bool Folders::followFolderAggregates(db::Connection& c, ListID list,
                                     const std::vector<FolderRowShare>& rows, bool added) {
    if (!keepsFolderExtremes(c)) return false;
    std::unordered_map<int64_t, StoredFolder> folders;
    for (const FolderRowShare& row : rows) {
        if (row.bytes < 0 || row.kind >= kFileKindCount) return false;
        std::unordered_set<int64_t> seen;  // a damaged parent chain may loop
        bool first = true;
        for (std::optional<int64_t> id = row.folder; id; first = false) {
            if (!seen.insert(*id).second) return false;
            const Found found = loadFolder(c, list, *id, folders);
            if (found == Found::untrusted) return false;
            // Rows whose folder has no row add to no folder; a chain ends
            // at a parent that has none.
            if (found == Found::none) break;
            StoredFolder& f = folders.at(*id);
            if (first) {
                f.directFiles += added ? 1 : -1;
                f.directBytes += added ? row.bytes : -row.bytes;
            }
            if (!moveTotals(f.total, row, added)) return false;
            id = f.parent;
        }
    }
    for (const auto& [id, f] : folders) {
        if (f.directFiles < 0 || f.total.files < 0 || !exact(f.directBytes) ||
            !exact(f.total.bytes))
            return false;
        for (size_t k = 0; k < kFileKindCount; ++k)
            if (f.total.kindFiles[k] < 0 || !exact(f.total.kindBytes[k])) return false;
    }
    db::StatementLease update = c.cached(
        "UPDATE folder SET direct_files = ?, total_files = ?, direct_bytes = ?, total_bytes = ?, "
        "newest_modified = ?, oldest_modified = ?, kind_totals = ? WHERE id = ?");
    for (const auto& [id, f] : folders) {
        const std::string kinds = encodeKindTotals(f.total.kindFiles, f.total.kindBytes);
        update->reset();
        update->bindAll(f.directFiles, f.total.files, f.directBytes, f.total.bytes, f.total.newest,
                        f.total.oldest, db::Blob(std::string_view(kinds)), id);
        update->run();
        keepFolderExtremes(c, id, f.total);
    }
    update->reset();
    return true;
}

}  // namespace kel

// The store's operations on list rows: reading lists, renaming, keeping,
// and the ways a list goes away (at once, marked for the background purge,
// and the start-up clean-up), and the stored column types of a list.
#include <string>

#include "model/Json.h"
#include "model/TimePoint.h"
#include "store/FileStore.h"
#include "store/format/CellCodec.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

const std::string kListColumns =
    "SELECT id, name, roots, profile, query, generator, created, finished, state, saved, "
    "file_count,\n"
    "       folder_row_count, folder_count, total_bytes, name_key_kind, name_key_version, "
    "name_key_locale,\n"
    "       indexed, tracked_folder_id FROM list";

const std::string kDeletedState = std::to_string(kListStateDeleted);

// A required column that is NULL or of another type makes the row unreadable:
// the schema's constraints keep such rows out of a library written here.
void requireColumn(const db::Row& row, int column, db::StorageClass expected, const char* name) {
    db::StorageClass found = row.storageClass(column);
    bool ok = found == expected ||
              (expected == db::StorageClass::real && found == db::StorageClass::integer);
    if (!ok)
        throw db::DatabaseError::sqlite(
            SQLITE_MISMATCH, std::string("list row with an unreadable ") + name + " column");
}

template <class T>
std::optional<T> decodeOptionalJson(const std::optional<std::string>& text,
                                    T (*decode)(const Json&)) {
    if (!text) return std::nullopt;
    try {
        return decode(parseJson(*text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ScanProfile decodeProfile(const Json& value) {
    return ScanProfile::fromJson(value);
}

}  // namespace

const std::string& FileStore::listColumnsSelect() {
    return kListColumns;
}

KelvaneInfo FileStore::decodeListRow(const db::Row& row) {
    using SC = db::StorageClass;
    requireColumn(row, 0, SC::integer, "id");
    requireColumn(row, 1, SC::text, "name");
    requireColumn(row, 2, SC::text, "roots");
    requireColumn(row, 6, SC::real, "created");
    requireColumn(row, 8, SC::integer, "state");
    requireColumn(row, 9, SC::integer, "saved");
    for (int column : {10, 11, 12, 13}) requireColumn(row, column, SC::integer, "count");
    for (int column : {14, 15, 16}) requireColumn(row, column, SC::text, "name key");
    requireColumn(row, 17, SC::integer, "indexed");

    KelvaneInfo info;
    info.id = ListID(row.int64(0));
    info.name = row.text(1);
    info.roots = decodeRoots(row.textView(2));
    info.profile = decodeOptionalJson<ScanProfile>(row.optionalText(3), decodeProfile);
    if (std::optional<std::string> query = row.optionalText(4)) {
        try {
            info.query = parseJson(*query);
        } catch (const std::exception&) {
        }
    }
    info.generator = row.optionalText(5);
    info.created = TimePoint::fromReferenceSeconds(row.real(6));
    if (std::optional<double> finished = row.optionalReal(7))
        info.finished = TimePoint::fromReferenceSeconds(*finished);
    int64_t state = row.int64(8);
    info.state = state == kListStateCancelled  ? KelvaneInfo::State::cancelled
                 : state == kListStateFinished ? KelvaneInfo::State::finished
                                               : KelvaneInfo::State::scanning;
    info.isSaved = row.int64(9) != 0;
    info.rowCount = row.int64(10);
    info.folderRowCount = row.int64(11);
    info.folderCount = row.int64(12);
    info.totalBytes = row.int64(13);
    info.nameKeyKind = row.textView(14) == "icu" ? NameSortKey::Kind::icu : NameSortKey::Kind::v2;
    info.nameKeyVersion = row.text(15);
    info.nameKeyLocale = row.text(16);
    info.isIndexed = row.int64(17) != 0;
    if (std::optional<int64_t> tracked = row.optionalInt64(18))
        info.trackedFolderID = TrackedFolderID(*tracked);
    return info;
}

std::vector<KelvaneInfo> FileStore::lists() {
    static const std::string sql =
        kListColumns + " WHERE state <> " + kDeletedState + " ORDER BY created DESC, id DESC";
    return performRead([](db::Connection& c) {
        std::vector<KelvaneInfo> out;
        db::StatementLease s = c.cached(sql);
        while (s.step()) out.push_back(decodeListRow(s.row()));
        return out;
    });
}

KelvaneInfo FileStore::listInfo(db::Connection& c, ListID list) {
    static const std::string sql = kListColumns + " WHERE id = ? AND state <> " + kDeletedState;
    db::StatementLease s = c.query(sql, list.rawValue);
    if (!s.step()) throw FileStoreError::listNotFound(list);
    return decodeListRow(s.row());
}

KelvaneInfo FileStore::info(ListID list) {
    return performRead([&](db::Connection& c) { return listInfo(c, list); });
}

void FileStore::rename(ListID list, const std::string& name) {
    performWrite([&](db::Connection& c) {
        // A list being deleted counts as not found.
        static const std::string sql =
            "UPDATE list SET name = ? WHERE id = ? AND state <> " + kDeletedState;
        c.run(sql, name, list.rawValue);
        if (c.changes() == 0) throw FileStoreError::listNotFound(list);
    });
}

void FileStore::setSaved(ListID list, bool saved) {
    performWrite([&](db::Connection& c) {
        static const std::string sql =
            "UPDATE list SET saved = ? WHERE id = ? AND state <> " + kDeletedState;
        c.run(sql, int64_t(saved ? 1 : 0), list.rawValue);
        if (c.changes() == 0) throw FileStoreError::listNotFound(list);
    });
}

void FileStore::discardList(ListID list) {
    performWrite([&](db::Connection& c) { deleteListsNow(c, {list}); });
    roots_.remove(list);
}

void FileStore::deleteList(ListID list) {
    static const std::string exists =
        "SELECT 1 FROM list WHERE id = ? AND state <> " + kDeletedState;
    static const std::string mark =
        "UPDATE list SET state = " + kDeletedState + ", tracked_folder_id = NULL WHERE id = ?";
    performWrite([&](db::Connection& c) {
        if (!c.fetchOne<int64_t>(exists, list.rawValue)) throw FileStoreError::listNotFound(list);
        c.run(mark, list.rawValue);
    });
    scheduleListDeletion({list}, true);
}

std::vector<ListID> FileStore::discardUnsavedLists(const std::set<ListID>& keep, bool purge) {
    static const std::string select = "SELECT id, state FROM list WHERE saved = 0 AND state <> " +
                                      kDeletedState +
                                      "\n  AND (tracked_folder_id IS NULL OR state = 0)";
    static const std::string mark = "UPDATE list SET state = " + kDeletedState + " WHERE id = ?";
    // A saved list still in the scanning state was interrupted (no scan runs
    // while the library is being opened): it stays, but as cancelled, so
    // nothing takes it for a live scan.
    static const std::string settleSaved =
        "UPDATE list SET state = " + std::to_string(kListStateCancelled) +
        ", finished = ? WHERE saved = 1 AND state = 0";
    std::vector<ListID> marked = performWrite([&](db::Connection& c) {
        std::vector<ListID> ids;
        {
            db::StatementLease s = c.cached(select);
            while (s.step()) {
                ListID id(s.row().int64(0));
                bool interrupted = s.row().int64(1) == kListStateScanning;
                if (!interrupted && keep.count(id)) continue;
                ids.push_back(id);
            }
        }
        for (ListID id : ids) c.run(mark, id.rawValue);
        c.run(settleSaved, TimePoint::now().referenceSeconds());
        return ids;
    });
    scheduleListDeletion(marked, purge);
    return marked;
}

ColumnStorageClasses FileStore::columnTypes(db::Connection& c, ListID list) {
    db::StatementLease s = c.query("SELECT column_types FROM list WHERE id = ?", list.rawValue);
    if (!s.step() || s.row().isNull(0)) throw FileStoreError::listNotFound(list);
    return ColumnStorageClasses::fromBlob(s.row().blobView(0));
}

}  // namespace kel

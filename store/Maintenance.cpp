// Maintenance of the library as a whole or of one list: the integrity check
// (reports, never repairs), checkpoints of the write-ahead log, the storage
// figures and compaction (which rebuilds the whole file and runs only past
// the caller's thresholds), and the test and rebuild of a list's name keys.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "store/FileStore.h"
#include "store/format/CellCodec.h"
#include "store/format/Schema.h"
#include "store/format/TreeKey.h"
#include "store/history/StorageInfo.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/StoredPathOrder.h"
#include "store/views/StoredViewOrders.h"

namespace kel {

namespace {

// The rebuild, on the writer connection outside a transaction (VACUUM can't
// run inside one). The closing checkpoint is allowed to fail: readers still
// on the old log keep it until a later checkpoint empties it.
void vacuum(db::Connection& c) {
    c.execute("VACUUM");
    try {
        // In WAL mode VACUUM writes the rebuilt pages to the log, so the database file shrinks
        // only once a checkpoint has copied them back.
        FileStore::walCheckpoint(c, db::CheckpointMode::truncate);
    } catch (const std::exception&) {
    }
}

}  // namespace

std::string FileStore::currentLocaleIdentifier() {
    return NameSortKey::localeIdentifier();
}

// Runs as a write because the full-text checks are phrased as INSERT commands. The first problem
// found ends the check with an exception.
void FileStore::integrityCheck() {
    performWrite([](db::Connection& c) {
        std::vector<std::string> rows = c.fetchColumn<std::string>("PRAGMA quick_check");
        // A sound database answers with the single row "ok"; anything else, even no row at all,
        // counts as corruption, and the rows are joined into one message.
        if (rows.size() != 1 || rows[0] != "ok") {
            std::string message;
            for (const std::string& r : rows) message += (message.empty() ? "" : "; ") + r;
            throw db::DatabaseError::sqlite(SQLITE_CORRUPT, message, "PRAGMA quick_check");
        }
        // The rank of 1 makes the full-text index be compared with the table it was built from,
        // not just with itself; a mismatch fails the statement.
        c.execute("INSERT INTO file_fts(file_fts, rank) VALUES ('integrity-check', 1)");
        if (c.tableExists("file_tri"))
            c.execute("INSERT INTO file_tri(file_tri, rank) VALUES ('integrity-check', 1)");
    });
}

// Unlike integrityCheck, this returns the problems as data, reads only, and uses the slower full
// check, which also compares indexes with their tables. An empty result means none were reported.
// A limit below 1 is raised to 1.
std::vector<std::string> FileStore::integrityProblems(int limit) {
    std::vector<std::string> rows = performRead([&](db::Connection& c) {
        return c.fetchColumn<std::string>("PRAGMA integrity_check(" +
                                          std::to_string(std::max(1, limit)) + ")");
    });
    if (rows.size() == 1 && rows[0] == "ok") rows.clear();
    return rows;
}

db::CheckpointResult FileStore::walCheckpoint(db::Connection& c, db::CheckpointMode mode) {
    return c.checkpoint(mode);
}

// Best effort: a busy log or any other standard exception is dropped. Call walCheckpoint to learn
// the outcome. It runs outside a transaction because SQLite refuses to checkpoint from within one.
void FileStore::checkpoint(db::CheckpointMode mode) {
    try {
        pool_->writeWithoutTransaction([&](db::Connection& c) { walCheckpoint(c, mode); });
    } catch (const std::exception&) {
    }
}

StorageInfo FileStore::storageInfo() {
    return StorageInfo::measure(*library_);
}

// Returns how many bytes the file shrank by: from 100 to 60 gives 40. It returns 0 both when the
// thresholds are not met and when the file did not get smaller, so 0 doesn't tell whether the
// rebuild ran. A failing VACUUM throws.
int64_t FileStore::compact(int64_t minimumFreeBytes, double minimumFreeFraction) {
    StorageInfo before = storageInfo();
    if (!before.meetsCompactionThresholds(minimumFreeBytes, minimumFreeFraction)) return 0;
    pool_->writeWithoutTransaction([](db::Connection& c) { vacuum(c); });
    StorageInfo after = storageInfo();
    return std::max<int64_t>(before.fileBytes - after.fileBytes, 0);
}

// The version is compared with the one for the list's own kind of key, and the locale must match
// whatever that kind is.
bool FileStore::nameKeysAreCurrent(ListID list) {
    KelvaneInfo info = lists_.info(list);
    if (info.nameKeyVersion != NameSortKey::version(info.nameKeyKind)) return false;
    return info.nameKeyLocale == currentLocaleIdentifier();
}

// Computes the keys of files, then of folders, and last records on the list row the kind, version
// and locale that nameKeysAreCurrent tests.
void FileStore::rebuildNameKeys(ListID list, std::optional<NameSortKey::Kind> requested) {
    performWrite([&](db::Connection& c) {
        KelvaneInfo info = ListRows::listInfo(c, list);
        // Without a request the list keeps its kind. The effective kind can differ from the one
        // asked for, so this value is what gets used and recorded.
        NameSortKey::Kind kind = NameSortKey::effectiveKind(requested.value_or(info.nameKeyKind));

        // All keys are gathered before the first update, so the query never walks a table that is
        // being changed under it. The price is one key per file held in memory.
        std::vector<std::pair<int64_t, db::Bytes>> fileKeys;
        {
            db::Statement s =
                c.prepare("SELECT id, c_name FROM file WHERE " + listRangeCondition(list));
            while (s.step()) {
                std::optional<CellValue> cell =
                    readCellValue(s.row().value(1), ColumnValueType::text);
                // A missing or non-text name gets the key of the empty string, so no file keeps an
                // old key.
                std::string name =
                    cell && cell->isText() ? std::string(*cell->stringValue()) : std::string();
                fileKeys.emplace_back(s.row().int64(0), NameSortKey::key(name, kind));
            }
        }
        {
            db::Statement update = c.prepare("UPDATE file SET name_key = ? WHERE id = ?");
            for (const auto& [id, key] : fileKeys) {
                update.reset();
                update.bindAll(db::Blob(key), id);
                update.run();
            }
        }

        struct FolderRow {
            int64_t id;
            std::optional<int64_t> parent;
            int64_t root;
            std::string name;
        };
        std::vector<FolderRow> folders;
        {
            // Ordering by depth puts parents before their children, and the loop below relies on
            // finding the parent's new order key.
            db::StatementLease s = c.query(
                "SELECT id, parent_id, root, name FROM folder WHERE list_id = ? ORDER BY depth",
                list.rawValue);
            while (s.step())
                folders.push_back({s.row().int64(0), s.row().optionalInt64(1), s.row().int64(2),
                                   readFileSystemBytes(s.row(), 3)});
        }
        db::Statement update =
            c.prepare("UPDATE folder SET name_key = ?, order_key = ? WHERE id = ?");
        std::unordered_map<int64_t, db::Bytes> orderKeys;
        for (const FolderRow& f : folders) {
            db::Bytes nameKey = NameSortKey::key(f.name, kind);
            db::Bytes orderKey;
            // A child's order key extends its parent's; a folder with no parent, or whose parent
            // has no key yet, starts from its root number. With A at depth 0 and B inside it, A
            // gets a root key and B a child key built on it.
            auto parent = f.parent ? orderKeys.find(*f.parent) : orderKeys.end();
            if (parent != orderKeys.end())
                orderKey = TreeKey::childKey(parent->second, f.name, nameKey);
            else
                orderKey = TreeKey::rootKey(static_cast<uint32_t>(f.root));
            update.reset();
            update.bindAll(db::Blob(nameKey), db::Blob(orderKey), f.id);
            update.run();
            // The key is moved away here, so this must follow the update that binds it.
            orderKeys[f.id] = std::move(orderKey);
        }

        c.run(
            "UPDATE list SET name_key_kind = ?, name_key_version = ?, name_key_locale = ? WHERE id "
            "= ?",
            std::string(kind == NameSortKey::Kind::icu ? "icu" : "v2"), NameSortKey::version(kind),
            currentLocaleIdentifier(), list.rawValue);
        // New keys order the outline anew.
        if (hasStoredPathOrder(c, list)) storePathOrder(c, list);
        // Like the path order above, the view orders are rebuilt only where the list already has
        // them.
        if (hasStoredViewOrders(c, list)) storeViewOrders(c, list);
    });
}

}  // namespace kel

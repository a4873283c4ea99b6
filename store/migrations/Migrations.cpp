// The migrations of the library, in the order they were introduced. A
// migration that shipped never changes: later structure is a new migration.
#include <functional>
#include <string_view>

#include "model/TimePoint.h"
#include "store/FileStore.h"
#include "store/db/Migrator.h"
#include "store/folders/FolderExtremes.h"
#include "store/folders/FolderLinks.h"
#include "store/format/Schema.h"
#include "store/library/IdentityIndex.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/StoredAttributes.h"
#include "store/views/StoredNames.h"
#include "store/views/StoredPathOrder.h"
#include "store/views/StoredViewOrders.h"
#include "store/write/ListWriter.h"

namespace kel {

namespace {

void migrateV1(db::Connection& c) {
    c.execute(schema::kCreateMetaSQL);
    c.run("INSERT INTO meta (key, value) VALUES ('schema_version', ?), ('created', ?)",
          schema::kSchemaVersion, TimePoint::now().referenceSeconds());
    c.execute(schema::createListTableSQL());
    c.execute(schema::createFolderTableSQL());
    c.execute("CREATE UNIQUE INDEX folder_path ON folder(list_id, path)");
    c.execute("CREATE INDEX folder_order ON folder(list_id, order_key)");
    c.execute("CREATE INDEX folder_parent ON folder(parent_id)");
    c.execute(schema::createFileTableSQL());
    c.execute(schema::kCreateFileFtsSQL);
}

void migrateFolderKindTotals(db::Connection& c) {
    c.execute("ALTER TABLE folder ADD COLUMN kind_totals BLOB");
}

void migrateFileFolderIndex(db::Connection& c) {
    // Earlier libraries kept one folder index per list; one index serves all.
    std::vector<std::string> old = c.fetchColumn<std::string>(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'file\\_folder\\_L%' "
        "ESCAPE '\\'");
    for (const std::string& name : old) c.execute("DROP INDEX \"" + name + "\"");
    c.execute("CREATE INDEX file_folder ON file(folder_id)");
}

void migrateFolderHistory(db::Connection& c) {
    c.execute("ALTER TABLE file ADD COLUMN inode INTEGER");
    c.execute("ALTER TABLE file ADD COLUMN vol INTEGER");
    c.execute("ALTER TABLE list ADD COLUMN volumes TEXT");
    c.execute("ALTER TABLE list ADD COLUMN unreadable TEXT");
    c.execute("ALTER TABLE list ADD COLUMN tracked_folder_id INTEGER");
    c.execute("CREATE INDEX list_tracked ON list(tracked_folder_id)");
    c.execute(
        "CREATE TABLE tracked_folder (\n"
        "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "  name TEXT NOT NULL,\n"
        "  path TEXT NOT NULL,\n"
        "  bookmark BLOB,\n"
        "  volume_uuid TEXT,\n"
        "  file_id INTEGER,\n"
        "  profile TEXT NOT NULL,\n"
        "  retention INTEGER NOT NULL DEFAULT 10,\n"
        "  created REAL NOT NULL\n"
        ")");
    c.execute("CREATE INDEX tracked_folder_path ON tracked_folder(path)");
}

void migrateFolderChildrenIndex(db::Connection& c) {
    c.execute("CREATE INDEX folder_children ON folder(list_id, parent_id, order_key)");
}

// Snapshots made before the identity index existed get theirs.
void migrateSnapshotIdentityIndexes(db::Connection& c) {
    indexAllSnapshotIdentities(c);
}

// Runs `migrate` on each list `listsSQL` selects, one after another,
// reporting `migration`'s progress before each list and once at the end.
// The caller's migration is one transaction, so an interrupted one leaves
// the library as it was and runs again at the next opening.
void migrateEachList(db::Connection& c, const FileStore::MigrationProgress& progress,
                     std::string_view migration, const char* listsSQL,
                     const std::function<void(ListID)>& migrate) {
    const std::vector<int64_t> lists = c.fetchColumn<int64_t>(listsSQL);
    for (size_t i = 0; i < lists.size(); ++i) {
        if (progress) progress(migration, double(i) / double(lists.size()));
        migrate(ListID(lists[i]));
    }
    if (progress && !lists.empty()) progress(migration, 1.0);
}

constexpr const char* kIndexedListsSQL =
    "SELECT id FROM list WHERE indexed = 1 AND state <> 3 ORDER BY id";
constexpr const char* kListsSQL = "SELECT id FROM list WHERE state <> 3 ORDER BY id";

// Lists indexed before the view indexes existed get them and their kept
// path order.
void migrateListViewIndexes(db::Connection& c, const FileStore::MigrationProgress& progress) {
    c.execute(
        "CREATE TABLE IF NOT EXISTS list_path_order (list_id INTEGER PRIMARY KEY, records BLOB NOT "
        "NULL)");
    c.execute(
        "CREATE TABLE IF NOT EXISTS list_path_removed (list_id INTEGER PRIMARY KEY, removed BLOB "
        "NOT NULL)");
    migrateEachList(c, progress, schema::kMigrationListViewIndexes, kIndexedListsSQL,
                    [&](ListID list) {
                        makePerListIndexes(c, list, kFirstViewIndex);
                        storePathOrder(c, list);
                    });
}

// Indexed lists get their kept view orders.
void migrateListViewOrders(db::Connection& c, const FileStore::MigrationProgress& progress) {
    createViewOrderTables(c);
    migrateEachList(c, progress, schema::kMigrationListViewOrders, kIndexedListsSQL,
                    [&](ListID list) { storeViewOrders(c, list); });
}

void migrateTrigram(db::Connection& c) {
    c.execute(schema::kCreateFileTriSQL);
    c.execute("INSERT INTO file_tri(file_tri) VALUES ('rebuild')");
}

// Every list's folders get the count of rows at their newest and oldest
// date.
void migrateFolderExtremes(db::Connection& c, const FileStore::MigrationProgress& progress) {
    c.execute(kCreateFolderExtremeSQL);
    migrateEachList(c, progress, schema::kMigrationFolderExtremes, kListsSQL,
                    [&](ListID list) { storeFolderExtremes(c, list); });
}

// Indexed lists get their names kept packed.
void migrateListNames(db::Connection& c, const FileStore::MigrationProgress& progress) {
    c.execute(kCreateListNameChunkSQL);
    migrateEachList(c, progress, schema::kMigrationListNames, kIndexedListsSQL,
                    [&](ListID list) { storeNames(c, list); });
}

// A folder's own row is found by its id when rows are taken out or put
// back, instead of through every folder of the list.
void migrateFolderRowIndex(db::Connection& c) {
    c.execute("CREATE INDEX IF NOT EXISTS folder_row ON folder(row_id)");
}

// Indexed lists get their kinds, folder-row marks and sizes kept packed.
void migrateListAttributes(db::Connection& c, const FileStore::MigrationProgress& progress) {
    c.execute(kCreateListAttrChunkSQL);
    c.execute(kCreateListAttrForgetTriggerSQL);
    migrateEachList(c, progress, schema::kMigrationListAttributes, kIndexedListsSQL,
                    [&](ListID list) { storeAttributes(c, list); });
}

// Lists no longer keep an index of their names: the kept names serve the
// text tests that read every name, and the index took a twentieth of a
// large list's library. Its pages go to the free list for later writes.
void migrateNameIndexesDropped(db::Connection& c) {
    const std::vector<std::string> names = c.fetchColumn<std::string>(
        "SELECT name FROM sqlite_schema WHERE type = 'index' AND name GLOB 'file_names_L[0-9]*'");
    for (const std::string& name : names) c.execute("DROP INDEX \"" + name + "\"");
}

// The lists holding a file under several names (rows of one list with one
// inode and volume; a row's list is its id's upper half).
constexpr const char* kListsWithLinkedFilesSQL =
    "SELECT DISTINCT owner FROM (SELECT id >> 32 AS owner FROM file WHERE flags & 4 = 0 AND inode "
    "IS NOT NULL GROUP BY id >> 32, inode, vol HAVING count(*) > 1) JOIN list ON list.id = owner "
    "WHERE list.state <> 3 ORDER BY owner";

// Lists written before a file with several names counted once in the
// totals: those holding such a file get their counts and folder totals
// again from their rows; the others are left as they are.
void migrateLinkedFileTotals(db::Connection& c, const FileStore::MigrationProgress& progress) {
    migrateEachList(c, progress, schema::kMigrationLinkedFileTotals, kListsWithLinkedFilesSQL,
                    [&](ListID list) {
                        Lists::recountList(c, list);
                        Folders::computeFolderAggregates(c, list);
                    });
}

}  // namespace

db::Migrator FileStore::migrator(bool trigramIndex, MigrationProgress progress) {
    db::Migrator m;
    m.registerMigration(std::string(schema::kMigrationV1), migrateV1);
    m.registerMigration(std::string(schema::kMigrationFolderKindTotals), migrateFolderKindTotals);
    m.registerMigration(std::string(schema::kMigrationFileFolderIndex), migrateFileFolderIndex);
    m.registerMigration(std::string(schema::kMigrationFolderHistory), migrateFolderHistory);
    m.registerMigration(std::string(schema::kMigrationFolderChildrenIndex),
                        migrateFolderChildrenIndex);
    m.registerMigration(std::string(schema::kMigrationSnapshotIdentityIndex),
                        migrateSnapshotIdentityIndexes);
    m.registerMigration(std::string(schema::kMigrationListViewIndexes),
                        [progress](db::Connection& c) { migrateListViewIndexes(c, progress); });
    if (trigramIndex) m.registerMigration(std::string(schema::kMigrationTrigram), migrateTrigram);
    m.registerMigration(std::string(schema::kMigrationListViewOrders),
                        [progress](db::Connection& c) { migrateListViewOrders(c, progress); });
    m.registerMigration(std::string(schema::kMigrationFolderExtremes),
                        [progress](db::Connection& c) { migrateFolderExtremes(c, progress); });
    m.registerMigration(std::string(schema::kMigrationListNames),
                        [progress](db::Connection& c) { migrateListNames(c, progress); });
    m.registerMigration(std::string(schema::kMigrationFolderRowIndex), migrateFolderRowIndex);
    m.registerMigration(std::string(schema::kMigrationListAttributes),
                        [progress](db::Connection& c) { migrateListAttributes(c, progress); });
    m.registerMigration(std::string(schema::kMigrationNameIndexesDropped),
                        migrateNameIndexesDropped);
    m.registerMigration(std::string(schema::kMigrationLinkedFileTotals),
                        [progress](db::Connection& c) { migrateLinkedFileTotals(c, progress); });
    return m;
}

}  // namespace kel

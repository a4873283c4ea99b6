// A library written before the lists' view indexes existed
// (data/library-before-view-indexes.sqlite) opens, migrates once without
// losing or changing a stored value, and every view reads the same with the
// new indexes as without them. An interrupted migration leaves the library
// as it was, and the next opening migrates again.
//
// The fixture is written by the test below when KEL_WRITE_LIBRARY_FIXTURE
// names a file: two lists through the list writer, the larger one indexed,
// then everything the view-index migration adds is taken out again, so the
// file holds what a library of the build before it held.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "store/db/Migrator.h"
#include "store/format/Schema.h"
#include "store/types/RemovedRows.h"
#include "store/views/ViewSpec.h"
#include "store/write/ListWriter.h"
#include "testing/TemporaryFolder.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;

constexpr int64_t kFixtureIndexThreshold = 400;

const std::filesystem::path kFixture =
    std::filesystem::path(KEL_TEST_DATA_DIR) / "library-before-view-indexes.sqlite";

FileStore::Options fixtureOptions() {
    FileStore::Options o = testing::testOptions();
    o.indexThreshold = kFixtureIndexThreshold;
    o.predicatePrecomputeThreshold = 100;
    return o;
}

// Rows as scans leave them, with what orders and totals must get right:
// folder rows, equal sizes, sizes missing, stored as reals or as text,
// dates missing, names with and without the searched digits, a wide folder.
std::vector<FileRecord> photoRecords() {
    const std::string root = "/p";
    std::vector<FileRecord> out;
    int64_t id = 1;
    out.push_back(folderRecord(id++, "/p/Albums", root));
    out.push_back(folderRecord(id++, "/p/Albums/Summer", root));
    out.push_back(folderRecord(id++, "/p/Wide", root));
    const FileKind kinds[] = {FileKind::image, FileKind::video, FileKind::audio,
                              FileKind::text,  FileKind::pdf,   FileKind::other};
    const char* exts[] = {"jpg", "mov", "mp3", "txt", "pdf", "bin"};
    for (int i = 0; i < 720; ++i) {
        const std::string folder = i < 300   ? "/p/Wide"
                                   : i < 500 ? "/p/Albums/Summer"
                                   : i < 650 ? "/p/Albums"
                                             : "/p";
        const size_t k = size_t(i * 7 % 6);
        std::string name = (i % 9 == 0 ? "Café " : "IMG_") + std::to_string(4700 + i % 40) +
                           (i % 5 == 0 ? " copy" : "") + "." + exts[k];
        FileRecord r = fileRecord(id++, folder + "/" + name, root, std::nullopt, kinds[k]);
        if (i % 17 == 0) {
            // no size
        } else if (i % 29 == 0) {
            r.setValue(ColumnID::size, CellValue::real(10.5 + i));
        } else if (i % 31 == 0) {
            r.setValue(ColumnID::size, CellValue::text("12"));
        } else {
            r.setValue(ColumnID::size, CellValue::integer(int64_t(i % 50) * 100000));
        }
        if (i % 13 != 0)
            r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(
                                           600000000.0 + double(i % 97) * 86400)));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<FileRecord> documentRecords() {
    std::vector<FileRecord> out;
    for (int i = 0; i < 40; ++i)
        out.push_back(fileRecord(i + 1, "/d/notes " + std::to_string(i) + ".txt", "/d",
                                 int64_t(i % 4) * 10, FileKind::text));
    return out;
}

// Every row of every table, as SQLite holds it (storage class and bytes),
// in a fixed order; the migrator's record and the planner's statistics are
// bookkeeping, not stored data, and the kept path and view orders, the kept
// names and the folders' counts of rows at their date extremes are the new
// items the migrations add: they are left out.
std::string storedRows(const std::filesystem::path& library) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::ostringstream out;
    auto each = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(s) == SQLITE_ROW) row(s);
        sqlite3_finalize(s);
    };
    std::vector<std::string> tables;
    each(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND "
        "name NOT IN ('kel_migration', 'list_path_order', 'list_path_removed', "
        "'list_view_order', 'list_view_removed', 'folder_extreme', 'list_name_chunk', "
        "'list_attr_chunk') "
        "ORDER BY name",
        [&](sqlite3_stmt* s) {
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        });
    for (const std::string& table : tables) {
        out << "table " << table << "\n";
        std::vector<std::string> rows;
        each("SELECT * FROM \"" + table + "\"", [&](sqlite3_stmt* s) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                row += std::to_string(sqlite3_column_type(s, i)) + ":";
                const void* bytes = sqlite3_column_blob(s, i);
                row.append(static_cast<const char*>(bytes ? bytes : ""),
                           size_t(sqlite3_column_bytes(s, i)));
                row += "|";
            }
            rows.push_back(std::move(row));
        });
        std::sort(rows.begin(), rows.end());
        for (const std::string& row : rows) out << row << "\n";
    }
    sqlite3_close(db);
    return out.str();
}

std::vector<std::string> viewIndexNames(FileStore& store) {
    return store.performRead([](db::Connection& c) {
        return c.fetchColumn<std::string>(
            "SELECT name FROM sqlite_schema WHERE type = 'index' AND (name LIKE "
            "'file\\_sizedown\\_%' "
            "ESCAPE '\\' OR name LIKE 'file\\_attrs\\_%' ESCAPE '\\' OR name LIKE "
            "'file\\_names\\_%' ESCAPE '\\' OR name LIKE 'file\\_infolder\\_%' ESCAPE '\\') ORDER "
            "BY name");
    });
}

// Takes out what the view-index and view-order migrations and finishing
// add: the indexes and the kept path and view orders.
void dropViewIndexes(FileStore& store) {
    store.performWrite([&](db::Connection& c) {
        for (const std::string& name : viewIndexNames(store))
            c.execute("DROP INDEX \"" + name + "\"");
        for (const char* table :
             {"list_path_order", "list_path_removed", "list_view_order", "list_view_removed"})
            if (c.tableExists(table)) c.execute("DELETE FROM " + std::string(table));
        // The folders' counts at their date extremes and the kept names
        // too: without them, totals and text tests read the rows.
        if (c.tableExists("folder_extreme")) c.execute("DELETE FROM folder_extreme");
        if (c.tableExists("list_name_chunk")) c.execute("DELETE FROM list_name_chunk");
        if (c.tableExists("list_attr_chunk")) c.execute("DELETE FROM list_attr_chunk");
    });
}

// The kept view orders' rows and bytes.
std::pair<int64_t, int64_t> keptViewOrders(const std::filesystem::path& library) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    std::pair<int64_t, int64_t> out{-1, -1};
    if (sqlite3_prepare_v2(db, "SELECT count(*), total(length(records)) FROM list_view_order", -1,
                           &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        out = {sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// What the layouts read of one view, written out for comparison.
std::string viewReads(FileStore& store, const ViewSpec& view) {
    std::ostringstream out;
    for (RowID id : store.views().viewIDs(view)) out << id.rawValue << ",";
    const ViewTotals t = store.views().viewTotals(view);
    out << "\ntotals " << t.count << " " << t.folderRows << " " << t.bytes << "\nkinds";
    for (const auto& [kind, count] : store.views().kindCounts(view))
        out << " " << int(kind) << "=" << count;
    out << "\nmatches";
    for (const FolderMatch& m : store.views().folderMatches(view))
        out << " " << m.folder.id.rawValue << ":" << m.directMatches << "/" << m.totalMatches << "/"
            << m.totalMatchedBytes;
    out << "\ntree";
    std::function<void(FolderID)> walk = [&](FolderID folder) {
        for (const TreeEntry& e : store.views().treeChildren(view, folder)) {
            if (const FolderNode* node = e.folderNode()) {
                out << " [" << node->id.rawValue;
                walk(node->id);
                out << "]";
            } else {
                out << " " << e.fileRow()->rawValue;
            }
        }
    };
    for (const FolderNode& root : store.folders().rootFolders(view.list)) walk(root.id);
    const Views::SizeCandidates candidates =
        store.views().duplicateSizeCandidates(view, {ColumnID::name});
    out << "\ncandidates " << candidates.count;
    for (const FileRecord& r : candidates.records) out << " " << r.id;
    return out.str();
}

// The table of views: sorts, filters, searches and scopes that read the
// new indexes and those that can't.
std::vector<ViewSpec> viewsOf(FileStore& store, ListID list) {
    std::vector<ViewSpec> views;
    auto add = [&](const std::function<void(ViewSpec&)>& shape) {
        for (bool folders : {true, false}) {
            ViewSpec v = testing::viewOf(list);
            v.includeFolderRows = folders;
            shape(v);
            views.push_back(v);
        }
    };
    add([](ViewSpec&) {});
    for (ColumnID column : {ColumnID::size, ColumnID::name, ColumnID::date, ColumnID::path})
        for (bool ascending : {true, false})
            add([&](ViewSpec& v) { v.sort = {QuerySort{column, ascending}}; });
    add([](ViewSpec& v) {
        v.sort = {QuerySort{ColumnID::size, false}};
        v.foldersFirst = true;
    });
    add([](ViewSpec& v) {
        v.filter = QueryFilter::andOf(
            {QueryFilter::kind({FileKind::image}),
             testing::test(ColumnID::size, QueryOperator::gt, QueryValue::integer(1000000))});
    });
    add([](ViewSpec& v) { v.filter = QueryFilter::kind({FileKind::audio, FileKind::pdf}); });
    add([](ViewSpec& v) {
        v.filter = QueryFilter::andOf(
            {QueryFilter::kind({FileKind::image, FileKind::folder}),
             testing::test(ColumnID::size, QueryOperator::between, QueryValue::integer(1000),
                           QueryValue::integer(5000000))});
    });
    add([](ViewSpec& v) {
        v.filter = testing::test(ColumnID::name, QueryOperator::contains, QueryValue::text("471"));
        v.sort = {QuerySort{ColumnID::size, false}};
    });
    add([](ViewSpec& v) {
        v.filter = testing::test(ColumnID::name, QueryOperator::contains, QueryValue::text("fé"));
    });
    add([](ViewSpec& v) { v.nameSearch = ViewSpec::nameSearchFromText("copy"); });
    if (std::optional<FolderNode> albums =
            store.folders().folderAtPath(list, FilePath("/p/Albums"))) {
        add([&](ViewSpec& v) {
            v.scope = albums->id;
            v.sort = {QuerySort{ColumnID::size, false}};
        });
    }
    return views;
}

class OlderLibraryTest : public ::testing::Test {
  protected:
    std::filesystem::path copyOfFixture(const std::string& name) {
        const std::filesystem::path to = std::filesystem::path(folder_.path().bytes()) / name;
        std::filesystem::copy_file(kFixture, to);
        return to;
    }
    testing::TemporaryFolder folder_{"olderlibrary"};
};

TEST_F(OlderLibraryTest, WriteFixture) {
    const char* target = std::getenv("KEL_WRITE_LIBRARY_FIXTURE");
    if (!target) GTEST_SKIP() << "KEL_WRITE_LIBRARY_FIXTURE names the file to write";
    std::filesystem::remove(target);
    {
        auto store = FileStore::open(FilePath(target), fixtureOptions());
        testing::writeList(store, photoRecords(), "/p", 200);
        testing::writeList(store, documentRecords(), "/d");
        store->performWrite([](db::Connection& c) {
            for (std::string_view migration :
                 {schema::kMigrationListViewIndexes, schema::kMigrationListViewOrders})
                c.run("DELETE FROM kel_migration WHERE identifier = ?", std::string(migration));
        });
        dropViewIndexes(*store);
        store->performWrite([](db::Connection& c) {
            c.execute("DROP TABLE list_path_order");
            c.execute("DROP TABLE list_path_removed");
            c.execute("DROP TABLE list_view_order");
            c.execute("DROP TABLE list_view_removed");
            // and what later migrations added
            c.execute("DROP TABLE folder_extreme");
            c.execute("DROP TABLE list_name_chunk");
            c.execute("DROP INDEX folder_row");
            c.run("DELETE FROM kel_migration WHERE identifier IN (?, ?, ?)",
                  std::string(schema::kMigrationFolderExtremes),
                  std::string(schema::kMigrationListNames),
                  std::string(schema::kMigrationFolderRowIndex));
        });
        store->checkpoint(db::CheckpointMode::truncate);
        store->pool().writeWithoutTransaction([](db::Connection& c) { c.execute("VACUUM"); });
    }
}

TEST_F(OlderLibraryTest, MigratesOnceWithoutChangingAStoredValue) {
    const std::filesystem::path path = copyOfFixture("Library.sqlite");
    const std::string before = storedRows(path);
    std::vector<std::pair<std::string, double>> progress;
    {
        auto store = FileStore::open(FilePath(path.string()), fixtureOptions(),
                                     [&](std::string_view migration, double done) {
                                         progress.emplace_back(std::string(migration), done);
                                     });
        // The indexed list gets the four view indexes, the small one none.
        const std::vector<KelvaneInfo> lists = store->lists().all();
        ASSERT_EQ(lists.size(), 2u);
        std::vector<std::string> expected;
        for (const KelvaneInfo& info : lists)
            if (info.rowCount >= kFixtureIndexThreshold)
                for (int i = kFirstViewIndex; i < kPerListIndexCount; ++i)
                    expected.push_back(perListIndexName(info.id, i));
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(expected.size(), 3u);
        EXPECT_EQ(viewIndexNames(*store), expected);
        const std::vector<std::string> applied = store->performRead(
            [](db::Connection& c) { return db::Migrator::appliedIdentifiers(c); });
        for (std::string_view migration :
             {schema::kMigrationListViewIndexes, schema::kMigrationListViewOrders,
              schema::kMigrationFolderExtremes, schema::kMigrationListNames,
              schema::kMigrationFolderRowIndex, schema::kMigrationListAttributes,
              schema::kMigrationNameIndexesDropped})
            EXPECT_EQ(std::count(applied.begin(), applied.end(), std::string(migration)), 1);
    }
    const std::string indexes(schema::kMigrationListViewIndexes);
    const std::string orders(schema::kMigrationListViewOrders);
    const std::string extremes(schema::kMigrationFolderExtremes);
    const std::string names(schema::kMigrationListNames);
    const std::string attributes(schema::kMigrationListAttributes);
    // The folders' extremes of both lists; only the indexed list's names.
    EXPECT_EQ(progress, (std::vector<std::pair<std::string, double>>{{indexes, 0.0},
                                                                     {indexes, 1.0},
                                                                     {orders, 0.0},
                                                                     {orders, 1.0},
                                                                     {extremes, 0.0},
                                                                     {extremes, 0.5},
                                                                     {extremes, 1.0},
                                                                     {names, 0.0},
                                                                     {names, 1.0},
                                                                     {attributes, 0.0},
                                                                     {attributes, 1.0}}));
    EXPECT_EQ(storedRows(path), before);
    // What it adds beside the indexes: the indexed list's kept path order.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "SELECT count(*), sum(length(records)) FROM list_path_order", -1,
                               &s, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int64(s, 0), 1);
        EXPECT_EQ(sqlite3_column_int64(s, 1), 4 * 723);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // And its kept view orders: every row by size and by name, and the
    // three folder rows.
    EXPECT_EQ(keptViewOrders(path), std::make_pair(int64_t(3), int64_t(4 * (723 + 723 + 3))));

    // Opening again migrates nothing.
    progress.clear();
    FileStore::open(FilePath(path.string()), fixtureOptions(),
                    [&](std::string_view migration, double done) {
                        progress.emplace_back(std::string(migration), done);
                    });
    EXPECT_TRUE(progress.empty());
}

TEST_F(OlderLibraryTest, ViewsReadTheSameWithTheNewIndexes) {
    const std::filesystem::path withPath = copyOfFixture("With.sqlite");
    const std::filesystem::path withoutPath = copyOfFixture("Without.sqlite");
    auto with = FileStore::open(FilePath(withPath.string()), fixtureOptions());
    auto without = FileStore::open(FilePath(withoutPath.string()), fixtureOptions());
    dropViewIndexes(*without);
    ASSERT_TRUE(viewIndexNames(*without).empty());
    size_t compared = 0;
    auto compareAll = [&](const std::string& when) {
        for (const KelvaneInfo& info : with->lists().all()) {
            const std::vector<ViewSpec> views = viewsOf(*with, info.id);
            for (const ViewSpec& view : views) {
                const std::string expected = viewReads(*without, view);
                EXPECT_EQ(viewReads(*with, view), expected)
                    << when << ": list " << info.name << ", view " << compared;
                ++compared;
            }
        }
    };
    compareAll("migrated");
    EXPECT_GT(compared, 40u);

    // Rows taken out (a folder's own row, files of the wide folder and of
    // a subfolder) and put back keep both alike.
    ListID photos;
    for (const KelvaneInfo& info : with->lists().all())
        if (info.rowCount >= kFixtureIndexThreshold) photos = info.id;
    const std::vector<RowID> some = {RowID(photos, 1), RowID(photos, 10), RowID(photos, 11),
                                     RowID(photos, 400), RowID(photos, 700)};
    RemovedRows fromWith = with->lists().captureRemovedRows(some);
    RemovedRows fromWithout = without->lists().captureRemovedRows(some);
    EXPECT_EQ(fromWith.count(), 5u);
    compareAll("removed");
    with->lists().restoreRemovedRows(fromWith);
    without->lists().restoreRemovedRows(fromWithout);
    compareAll("restored");
    // Taking out more than an eighth of the rows writes the kept order again.
    std::vector<RowID> many;
    for (uint32_t record = 2; record < 300; record += 2) many.emplace_back(photos, record);
    with->lists().removeRecords(many);
    without->lists().removeRecords(many);
    compareAll("many removed");
}

TEST_F(OlderLibraryTest, AnInterruptedMigrationLeavesTheLibraryAsItWas) {
    // Stopped inside each migration that works through the lists; what the
    // one before it did stays.
    for (std::string_view stopIn :
         {schema::kMigrationListViewIndexes, schema::kMigrationListViewOrders}) {
        SCOPED_TRACE(std::string(stopIn));
        const std::filesystem::path path =
            copyOfFixture("Library-" + std::string(stopIn) + ".sqlite");
        const std::string before = storedRows(path);
        struct Interrupted {};
        EXPECT_THROW(FileStore::open(FilePath(path.string()), fixtureOptions(),
                                     [&](std::string_view migration, double done) {
                                         if (migration == stopIn && done > 0) throw Interrupted{};
                                     }),
                     Interrupted);
        EXPECT_EQ(storedRows(path), before);
        EXPECT_EQ(keptViewOrders(path).first, -1);  // no table: not migrated
        auto store = FileStore::open(FilePath(path.string()), fixtureOptions());
        EXPECT_EQ(viewIndexNames(*store).size(), 3u);
        EXPECT_EQ(keptViewOrders(path).first, 3);
        EXPECT_EQ(storedRows(path), before);
    }
}

// Stopped inside the migration that keeps the lists' attributes: the
// library is as the migrations before it left it, and the next opening
// migrates again.
TEST_F(OlderLibraryTest, AnInterruptedAttributesMigrationRunsAgain) {
    const std::filesystem::path path = copyOfFixture("Library-attributes.sqlite");
    const std::string before = storedRows(path);
    struct Interrupted {};
    EXPECT_THROW(FileStore::open(FilePath(path.string()), fixtureOptions(),
                                 [&](std::string_view migration, double done) {
                                     if (migration == schema::kMigrationListAttributes)
                                         throw Interrupted{};
                                 }),
                 Interrupted);
    EXPECT_EQ(storedRows(path), before);
    auto keptRows = [](FileStore& store) {
        return store.performRead([](db::Connection& c) -> int64_t {
            if (!c.tableExists("list_attr_chunk")) return -1;
            return c.fetchValue<int64_t>(
                "SELECT coalesce(sum(length(records)), 0) / 4 FROM list_attr_chunk");
        });
    };
    auto store = FileStore::open(FilePath(path.string()), fixtureOptions());
    // The table is there; the indexed list keeps nothing, as some of its
    // sizes are stored as reals and texts.
    EXPECT_EQ(keptRows(*store), 0);
    const std::vector<std::string> applied =
        store->performRead([](db::Connection& c) { return db::Migrator::appliedIdentifiers(c); });
    EXPECT_EQ(
        std::count(applied.begin(), applied.end(), std::string(schema::kMigrationListAttributes)),
        1);
    EXPECT_EQ(storedRows(path), before);
}

}  // namespace
}  // namespace kel

// Opening, creating and migrating the library; the temporary store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "store/db/Migrator.h"
#include "store/format/Schema.h"
#include "store/types/FileStoreError.h"
#include "store/types/StoredBytes.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

using testing::TemporaryFolder;
using testing::testOptions;

std::set<std::string> namesOf(FileStore& store, const char* type) {
    return store.performRead([&](db::Connection& c) {
        // The LIKE filter leaves out SQLite's own objects, such as the sqlite_autoindex_ entries
        // behind UNIQUE constraints, which would otherwise turn up in the index sets.
        std::vector<std::string> all = c.fetchColumn<std::string>(
            "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'",
            std::string(type));
        return std::set<std::string>(all.begin(), all.end());
    });
}

TEST(Library, NewLibraryHasTheWholeSchema) {
    TemporaryFolder folder;
    auto store = FileStore::open(folder.file("Library.sqlite"), testOptions());
    std::set<std::string> tables = namesOf(*store, "table");
    std::set<std::string> expected{"meta",
                                   "list",
                                   "folder",
                                   "file",
                                   "file_fts",
                                   "tracked_folder",
                                   db::Migrator::kTableName,
                                   "list_path_order",
                                   "list_path_removed",
                                   "list_view_order",
                                   "list_view_removed",
                                   "folder_extreme",
                                   "list_name_chunk",
                                   "list_attr_chunk"};
    // FTS5 keeps its index in shadow tables, which sqlite_master lists like ordinary ones. There
    // is no file_fts_content here: FTS5 makes that table only when it stores its own copy of the
    // text.
    for (const char* shadow :
         {"file_fts_data", "file_fts_idx", "file_fts_docsize", "file_fts_config"})
        expected.insert(shadow);
    // Equality fails on an extra table as well as on a missing one, so a migration that adds a
    // table has to extend the set above.
    EXPECT_EQ(tables, expected);
    EXPECT_EQ(namesOf(*store, "index"),
              (std::set<std::string>{"folder_path", "folder_order", "folder_parent", "file_folder",
                                     "list_tracked", "tracked_folder_path", "folder_children",
                                     "folder_row"}));
    EXPECT_FALSE(store->hasTrigramIndex());

    store->performRead([](db::Connection& c) {
        EXPECT_EQ(c.fetchValue<int64_t>("SELECT value FROM meta WHERE key = 'schema_version'"), 1);
        // typeof gives the storage class of the stored value, so a creation time written as an
        // integer or as text would fail here.
        EXPECT_EQ(c.fetchValue<std::string>("SELECT typeof(value) FROM meta WHERE key = 'created'"),
                  "real");
        // Eight columns come first (cid 0 to 7), then 71 from c_name at cid 8 to c_caption at cid
        // 78 (78 - 8 + 1 = 71), then two more: 81 in all.
        EXPECT_EQ(c.fetchValue<int64_t>("SELECT count(*) FROM pragma_table_info('file')"),
                  8 + 71 + 2);
        EXPECT_EQ(
            c.fetchValue<std::string>("SELECT name FROM pragma_table_info('file') WHERE cid = 8"),
            "c_name");
        EXPECT_EQ(
            c.fetchValue<std::string>("SELECT name FROM pragma_table_info('file') WHERE cid = 78"),
            "c_caption");
        EXPECT_EQ(c.fetchValue<std::string>("PRAGMA journal_mode"), "wal");
    });
    const std::string& insert = schema::rowInsertSQL();
    // One placeholder for each of the 81 columns counted above. A column added to the table but
    // not to the insert breaks this match.
    EXPECT_EQ(std::count(insert.begin(), insert.end(), '?'), 81);
    // rfind with position 0 can only match at the start, so this is a prefix test. Five names
    // stand before c_name here against eight columns in the table, so positions in this list
    // aren't the table's cids.
    EXPECT_EQ(schema::recordColumnList().rfind("id, root, kind, flags, url, c_name, c_date, ", 0),
              0u);
    EXPECT_NE(schema::recordColumnList().find("c_caption, inode, vol"), std::string::npos);
    store->integrityCheck();
}

// One library is opened four times: to create it, to fill it, with the trigram index asked for,
// and without asking again.
TEST(Library, MigrationsRunOnceAndTrigramIsAddedLater) {
    TemporaryFolder folder;
    FilePath path = folder.file("Library.sqlite");
    { auto store = FileStore::open(path, testOptions()); }
    {
        auto store = FileStore::open(path, testOptions());
        db::DatabasePool& pool = store->pool();
        // Opening has already migrated this library, so running the migrator by hand must find
        // nothing left to apply.
        EXPECT_TRUE(FileStore::migrator(false).migrate(pool).empty());
        store->performWrite([](db::Connection& c) {
            c.execute(
                "INSERT INTO list (name, roots, created, name_key_kind, name_key_version, "
                "name_key_locale, "
                "column_types) VALUES ('a', '[]', 0, 'v2', 'v2.1', 'C', x'')");
            c.execute(
                "INSERT INTO file (id, root, kind, flags, ext, name_key, c_name) VALUES "
                "(4294967296, 0, 0, 0, 'txt', x'', 'holiday photos.txt')");
            // The raw insert above bypasses the list writer, so the full-text entry is added by
            // hand under the same rowid. That keeps index and table in step for the integrity
            // check further down.
            c.execute(
                "INSERT INTO file_fts(rowid, c_name) VALUES (4294967296, 'holiday photos.txt')");
        });
    }
    auto options = testOptions();
    options.trigramIndex = true;
    {
        auto store = FileStore::open(path, options);
        EXPECT_TRUE(store->hasTrigramIndex());
        // The rebuild filled the new index from the stored names.
        EXPECT_EQ(store->performRead([](db::Connection& c) {
            // 'liday' lies inside the word 'holiday', so an index of whole words wouldn't find it.
            // The trigram index does, through lid, ida and day.
            return c.fetchValue<int64_t>(
                "SELECT count(*) FROM file_tri WHERE file_tri MATCH 'liday'");
        }),
                  1);
        store->integrityCheck();
    }
    auto store = FileStore::open(path, testOptions());
    // This opening didn't ask for the index, yet it is still there: the option adds it, and
    // leaving the option off doesn't take it away.
    EXPECT_TRUE(store->hasTrigramIndex());
    // Compared as a vector, so order and repeats count: after four openings each identifier is
    // still recorded once.
    EXPECT_EQ(
        store->performRead([](db::Connection& c) { return db::Migrator::appliedIdentifiers(c); }),
        (std::vector<std::string>{"v1", "folder-kind-totals", "file-folder-index", "folder-history",
                                  "folder-children-index", "snapshot-identity-index",
                                  "list-view-indexes", "list-view-orders", "folder-extremes",
                                  "list-names", "folder-row-index", "list-attributes",
                                  "name-indexes-dropped", "linked-file-totals", "trigram"}));
}

// Migrations that take out indexes older builds made: each runs once on a
// library that still has them, and leaves the other indexes.
TEST(Library, MigrationsDropTheIndexesOlderBuildsMade) {
    // The statements in made bring old indexes back into a current library. After the next opening
    // the names in gone must be missing and those in kept present.
    struct Case {
        const char* migration;
        std::vector<std::string> made;
        std::vector<std::string> gone;
        std::vector<std::string> kept;
    };
    // The first case also drops file_folder, so finding it under kept shows that the migration
    // creates it again. In both cases file_size_L7 shows that other per-list indexes are left
    // alone.
    const std::vector<Case> cases{
        {"file-folder-index",
         {"DROP INDEX file_folder",
          "CREATE INDEX file_folder_L7 ON file(folder_id) WHERE id BETWEEN 1 AND 2",
          "CREATE INDEX file_folder_L12 ON file(folder_id) WHERE id BETWEEN 3 AND 4",
          "CREATE INDEX file_size_L7 ON file(c_size) WHERE id BETWEEN 1 AND 2"},
         {"file_folder_L7", "file_folder_L12"},
         {"file_size_L7", "file_folder"}},
        {"name-indexes-dropped",
         {"CREATE INDEX file_names_L7 ON file(c_name) WHERE id BETWEEN 1 AND 2",
          "CREATE INDEX file_names_L12 ON file(c_name) WHERE id BETWEEN 3 AND 4",
          "CREATE INDEX file_size_L7 ON file(c_size) WHERE id BETWEEN 1 AND 2"},
         {"file_names_L7", "file_names_L12"},
         {"file_size_L7"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.migration);
        TemporaryFolder folder;
        FilePath path = folder.file("Library.sqlite");
        {
            auto store = FileStore::open(path, testOptions());
            store->performWrite([&](db::Connection& c) {
                for (const std::string& statement : row.made) c.execute(statement);
                // Deleting its record makes the migration count as not yet applied, so the next
                // opening runs it again while the others stay recorded. A table name can't be a
                // bound parameter, hence the joined string.
                c.run(std::string("DELETE FROM ") + db::Migrator::kTableName +
                          " WHERE identifier = ?",
                      std::string(row.migration));
            });
        }
        auto store = FileStore::open(path, testOptions());
        std::set<std::string> indexes = namesOf(*store, "index");
        for (const std::string& name : row.gone) EXPECT_FALSE(indexes.count(name)) << name;
        for (const std::string& name : row.kept) EXPECT_TRUE(indexes.count(name)) << name;
    }
}

TEST(Library, NewerSchemaIsRefusedAndLeftUntouched) {
    TemporaryFolder folder;
    FilePath path = folder.file("Library.sqlite");
    {
        auto store = FileStore::open(path, testOptions());
        store->performWrite([](db::Connection& c) {
            // A new library has version 1, so 2 is the smallest version that counts as newer.
            c.execute("UPDATE meta SET value = 2 WHERE key = 'schema_version'");
            // The missing index and its deleted record give the migrator work to do. If migrations
            // ran before the version check, the index would come back and the file's bytes would
            // change.
            c.execute("DROP INDEX folder_children");
            c.run(std::string("DELETE FROM ") + db::Migrator::kTableName + " WHERE identifier = ?",
                  std::string("folder-children-index"));
        });
        // Moves everything from the write-ahead log into the main file. Without this the bytes
        // read below could lack the changes just made.
        store->checkpoint(db::CheckpointMode::truncate);
    }
    std::string before = testing::readFile(path);
    try {
        FileStore::open(path, testOptions());
        FAIL() << "a newer library was opened";
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e, FileStoreError::unsupportedSchema(2));
        EXPECT_STREQ(e.what(),
                     "The library uses schema version 2, newer than this build understands.");
    }
    EXPECT_EQ(testing::readFile(path), before);
}

TEST(Library, FilesThatAreNotLibraries) {
    TemporaryFolder folder;
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& ch : noise) ch = static_cast<char>(random());
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {{"random.sqlite", noise},
                          {"text.sqlite", std::string(5000, 'x') + "\nsome notes\n"}};
    for (const Case& c : cases) {
        FilePath path = folder.file(c.name);
        testing::writeFile(path, c.content);
        try {
            FileStore::open(path, testOptions());
            FAIL() << c.name << " was opened";
        } catch (const FileStoreError& e) {
            EXPECT_EQ(e, FileStoreError::notALibrary(path)) << c.name;
            EXPECT_EQ(std::string(e.what()), path.text() + " is not a Kelvane library.");
        }
        // Refusing a file must not alter it: no header, journal mode or table may have been
        // written before the error.
        EXPECT_EQ(testing::readFile(path), c.content) << c.name;
    }
    // SQLite takes a file of zero bytes for a new, empty database, so this one isn't refused but
    // gets the schema, including the eight indexes named in the first test.
    FilePath empty = folder.file("empty.sqlite");
    testing::writeFile(empty, "");
    auto store = FileStore::open(empty, testOptions());
    EXPECT_TRUE(store->lists().all().empty());
    EXPECT_EQ(namesOf(*store, "index").size(), 8u);
}

TEST(Library, ConnectionsAreConfiguredFromTheOptions) {
    TemporaryFolder folder;
    auto options = testOptions();
    // Zero readers would leave nothing to read with, so the pool raises the count to 1. The
    // negative timeout below must not stop the opening either.
    options.maximumReaderCount = 0;
    options.busyTimeout = -1;
    options.cacheSizeMB = 8;
    options.mapBytes = 1 << 20;
    auto store = FileStore::open(folder.file("Library.sqlite"), options);
    EXPECT_EQ(store->pool().maximumReaderCount(), 1);
    store->performRead([](db::Connection& c) {
        // A negative cache_size counts KiB instead of pages: 8 MB is 8 * 1024 = 8192, hence -8192.
        EXPECT_EQ(c.fetchValue<int64_t>("PRAGMA cache_size"), -8192);
        EXPECT_EQ(c.fetchValue<int64_t>("PRAGMA mmap_size"), 1 << 20);
    });
    store->performWrite([](db::Connection& c) {
        // The writer doesn't map the file, whatever mapBytes says; only the reading connection
        // above shows the 1 << 20 bytes.
        EXPECT_EQ(c.fetchValue<int64_t>("PRAGMA mmap_size"), 0);
        // 1 is NORMAL in SQLite's numbering. The log limit below is 64 * 1024 * 1024 bytes.
        EXPECT_EQ(c.fetchValue<int64_t>("PRAGMA synchronous"), 1);
        EXPECT_EQ(c.fetchValue<int64_t>("PRAGMA journal_size_limit"), 67108864);
    });
    EXPECT_TRUE(store->hasMainThreadConnection());
    EXPECT_EQ(FileStore::applicationOptions().indexThreshold, 300000);
    EXPECT_EQ(FileStore::applicationOptions().maximumReaderCount, 6);
    EXPECT_EQ(FileStore::applicationOptions().predicatePrecomputeThreshold, 20000);
    EXPECT_EQ(FileStore::applicationOptions(), FileStore::Options{});
    // Options that compare equal must hash equal too.
    EXPECT_EQ(FileStore::applicationOptions().hash(), FileStore::Options{}.hash());
}

TEST(Library, MainThreadReadsUseTheirOwnConnection) {
    TemporaryFolder folder;
    auto store = FileStore::open(folder.file("Library.sqlite"), testOptions());
    // Marks the calling thread, so its reads from here on use a connection of their own instead of
    // one of the pool's readers.
    FileStore::designateMainThread();
    // The main-thread connection keeps SQLite's default page cache.
    EXPECT_NE(store->performRead(
                  [](db::Connection& c) { return c.fetchValue<int64_t>("PRAGMA cache_size"); }),
              -8192);
    EXPECT_TRUE(store->performRead([](db::Connection& c) { return c.isReadOnly(); }));
    EXPECT_TRUE(store->lists().all().empty());
    // This thread isn't the designated one, so it gets a pool reader with the configured cache of
    // 8192 KiB. It must be joined before the store it captures by reference goes away.
    std::thread other([&] {
        EXPECT_EQ(store->performRead(
                      [](db::Connection& c) { return c.fetchValue<int64_t>("PRAGMA cache_size"); }),
                  -8192);
    });
    other.join();
}

TEST(Library, TemporaryStoresRemoveOnlyTheirOwnFiles) {
    TemporaryFolder folder;
    FilePath kit = folder.file("KelvaneKit");
    FilePath first, second;
    {
        auto a = FileStore::temporaryIn(kit, testOptions());
        first = a->url();
        EXPECT_TRUE(a->isTemporary());
        {
            auto b = FileStore::temporaryIn(kit, testOptions());
            second = b->url();
            EXPECT_NE(first, second);
            EXPECT_EQ(first.parent(), second.parent());
            b->lists().all();
        }
        // The inner store is gone and has taken its database, -wal and -shm files along, while the
        // outer store's file in the same folder is untouched.
        struct stat st;
        EXPECT_NE(::stat(second.c_str(), &st), 0);
        EXPECT_NE(::stat((second.bytes() + "-wal").c_str(), &st), 0);
        EXPECT_NE(::stat((second.bytes() + "-shm").c_str(), &st), 0);
        EXPECT_EQ(::stat(first.c_str(), &st), 0);
    }
    struct stat st;
    EXPECT_NE(::stat(first.c_str(), &st), 0);
    // The shared folder outlives both stores, since another store may still have files in it.
    EXPECT_EQ(::stat(kit.c_str(), &st), 0);
    std::string name(first.lastComponent());
    EXPECT_EQ(name.rfind("store-", 0), 0u);
    EXPECT_EQ(name.size(), 6 + 36 + 7u);
}

TEST(Library, TemporaryFolderIsPrivate) {
    TemporaryFolder folder;
    std::string runtime = (std::filesystem::path(folder.path().bytes()) / "run").string();
    ::mkdir(runtime.c_str(), 0755);  // not private: not used
    std::string tmp = (std::filesystem::path(folder.path().bytes()) / "tmp").string();
    ::mkdir(tmp.c_str(), 0777);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    FilePath kit = FileStore::temporaryFolder();
    // The runtime folder has mode 0755, so it is passed over for TMPDIR. There a level named after
    // the effective user id is added, created with mode 0700.
    EXPECT_EQ(kit.bytes(), tmp + "/kelvane-" + std::to_string(::geteuid()) + "/KelvaneKit");
    struct stat st;
    ASSERT_EQ(::stat(kit.parent().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(runtime.c_str(), 0700);
    // Once private, the runtime folder is used directly, without the user-id level. The second
    // answer differs from the first, so the environment is read again on each call.
    EXPECT_EQ(FileStore::temporaryFolder().bytes(), runtime + "/KelvaneKit");

    // A folder someone else could write into is refused, not used.
    unsetenv("XDG_RUNTIME_DIR");
    ::chmod(kit.parent().c_str(), 0777);
    // With the runtime folder unset the choice falls back to TMPDIR, where the user's folder is
    // now open to all. The call throws instead of tightening the mode.
    EXPECT_THROW(FileStore::temporaryFolder(), std::system_error);
    unsetenv("TMPDIR");
}

TEST(Library, DefaultLibraryPathFollowsXdg) {
    // XDG_DATA_HOME wins while it is set; without it the path falls back to .local/share under
    // HOME. Only paths are compared, so none of these folders need exist.
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(FileStore::defaultLibraryPath(), FilePath("/data/home/Kelvane/Library.sqlite"));
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/me", 1);
    EXPECT_EQ(FileStore::defaultLibraryPath(),
              FilePath("/home/me/.local/share/Kelvane/Library.sqlite"));
}

}  // namespace
}  // namespace kel

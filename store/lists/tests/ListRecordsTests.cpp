// List rows: reading, renaming, keeping, the start-up clean-up, deleting
// and purging, and the roots cache.
#include <gtest/gtest.h>

#include <future>

#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::TemporaryFolder;
using testing::testOptions;

// Runs the store's list operations on a library in a temporary folder and checks them through the
// list records, SQL counts and the statements a WriterTrace saw. insertList writes a bare list
// row, while writeList goes through the writer and makes files and folders too. Deleting usually
// takes two steps: the list is first marked, which hides it from reads at once, and a purge later
// removes its files, its folders and its row in batches. That purge may run in the background, so
// counts after it need waitForBackgroundPurge first; discardList does everything in one call.
class ListRecords : public ::testing::Test {
  protected:
    void SetUp() override { store = FileStore::open(folder.file("Library.sqlite"), testOptions()); }

    // A raw list row, for states and values the writer never makes.
    ListID insertList(const std::string& name, double created, int64_t state = 1, int64_t saved = 0,
                      std::optional<int64_t> tracked = std::nullopt,
                      const std::string& kind = "v2") {
        return store->performWrite([&](db::Connection& c) {
            c.run(
                "INSERT INTO list (name, roots, created, state, saved, name_key_kind, "
                "name_key_version, "
                "name_key_locale, column_types, tracked_folder_id) VALUES (?, '[]', ?, ?, ?, ?, "
                "'v2.1', 'C', x'', ?)",
                name, created, state, saved, kind, tracked);
            return ListID(c.lastInsertRowID());
        });
    }

    // `rows` counts the folder row of "/r" as well: 30 gives ids 0 to 29, of which 29 are files
    // spread over up to seven folders d0 to d6.
    ListID writeList(const std::string& name, int64_t rows, bool finish = true) {
        auto writer = store->lists().makeListWriter(name, std::nullopt, {FilePath("/r")},
                                                    std::nullopt, "test", TimePoint::now());
        std::vector<FileRecord> batch;
        batch.push_back(folderRecord(0, "/r", "/r"));
        for (int64_t i = 1; i < rows; ++i)
            batch.push_back(
                fileRecord(i, "/r/d" + std::to_string(i % 7) + "/f" + std::to_string(i), "/r", i));
        writer->appendBatch(batch);
        if (finish) writer->finish();
        return writer->listID();
    }

    int64_t count(const std::string& sql) {
        return store->performRead([&](db::Connection& c) { return c.fetchValue<int64_t>(sql); });
    }

    // Declared before `store` so that it is destroyed after it: the library is let go before its
    // folder is removed.
    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

TEST_F(ListRecords, ListsAreNewestFirstAndDecodeLeniently) {
    ListID a = insertList("a", 36000);  // 10:00
    ListID b = insertList("b", 36000);
    ListID c = insertList("c", 32400, 7, 0, std::nullopt, "other");  // 09:00, odd state and kind
    // Newest first; `a` and `b` share a time, and the higher id goes first. The unknown state 7
    // reads as scanning and the unknown key kind as v2, so an odd row doesn't spoil the reading of
    // the others.
    std::vector<KelvaneInfo> lists = store->lists().all();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].id, b);
    EXPECT_EQ(lists[1].id, a);
    EXPECT_EQ(lists[2].id, c);
    EXPECT_EQ(lists[2].state, KelvaneInfo::State::scanning);
    EXPECT_EQ(lists[2].nameKeyKind, NameSortKey::Kind::v2);

    store->performWrite([&](db::Connection& conn) {
        conn.run(
            "UPDATE list SET profile = 'not json', query = '{\"x\": 1}', state = 2, finished = 5 "
            "WHERE id = ?",
            a.rawValue);
    });
    // A profile that isn't JSON reads as none, while the query is kept because it parses, even
    // with a key like "x".
    KelvaneInfo info = store->lists().info(a);
    EXPECT_FALSE(info.profile.has_value());
    ASSERT_TRUE(info.query.has_value());
    EXPECT_EQ((*info.query)["x"], 1);
    EXPECT_EQ(info.state, KelvaneInfo::State::cancelled);
    EXPECT_EQ(info.finished, TimePoint::fromReferenceSeconds(5));

    // A damaged row is an error of the read, not a crash.
    store->performWrite([&](db::Connection& conn) {
        // Turns off the CHECK constraints for this connection, so that a blob can be put where
        // text is expected.
        conn.execute("PRAGMA ignore_check_constraints = 1");
        conn.run("UPDATE list SET name_key_version = x'00' WHERE id = ?", b.rawValue);
    });
    EXPECT_THROW(store->lists().info(b), db::DatabaseError);
}

TEST_F(ListRecords, RenameSaveAndMissingLists) {
    ListID a = insertList("a", 1);
    store->lists().rename(a, "Holiday");
    store->lists().setSaved(a, true);
    EXPECT_EQ(store->lists().info(a).name, "Holiday");
    EXPECT_TRUE(store->lists().info(a).isSaved);
    try {
        // Changing a list that isn't there is an error and doesn't pass silently as an update of
        // no rows.
        store->lists().rename(ListID(99), "x");
        FAIL();
    } catch (const FileStoreError& e) {
        EXPECT_STREQ(e.what(), "No list 99 in the store.");
    }
    EXPECT_THROW(store->lists().setSaved(ListID(99), true), FileStoreError);
    EXPECT_THROW(store->lists().info(ListID(99)), FileStoreError);
}

TEST_F(ListRecords, DeletedListsAreInvisibleUntilPurged) {
    ListID keep = writeList("keep", 30);
    ListID gone = writeList("gone", 40);
    // Fills the cache with the list's roots, so that the checks below can see the deletion drop
    // them.
    store->performRead([&](db::Connection& c) { store->rootsCache().root(gone, 0, c); });
    ASSERT_TRUE(store->rootsCache().cachedRoots(gone).has_value());

    store->lists().deleteList(gone);
    // The cache entry goes with the marking, without waiting for the purge.
    EXPECT_FALSE(store->rootsCache().cachedRoots(gone).has_value());
    EXPECT_FALSE(store->rootsCache().cachedVolumes(gone).has_value());
    // A marked list counts as missing, so deleting it twice fails.
    EXPECT_THROW(store->lists().deleteList(gone), FileStoreError);
    EXPECT_THROW(store->lists().info(gone), FileStoreError);
    ASSERT_EQ(store->lists().all().size(), 1u);
    // The counts below need the purge to be over: 40 of the 70 file rows go and the 30 of `keep`
    // stay.
    store->lists().waitForBackgroundPurge();
    EXPECT_EQ(count("SELECT count(*) FROM list"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM file"), 30);
    EXPECT_EQ(count("SELECT count(*) FROM folder WHERE list_id = " + std::to_string(gone.rawValue)),
              0);
    EXPECT_EQ(store->lists().info(keep).rowCount, 30);
    store->integrityCheck();
}

TEST_F(ListRecords, MarkedListsFailEveryListRead) {
    ListID a = writeList("a", 5);
    // Called with false here, this leaves the marked row in the table, where the SQL below still
    // finds it in state 3.
    store->lists().discardUnsavedLists({}, false);
    store->performRead([&](db::Connection& c) {
        EXPECT_THROW(ListRows::listInfo(c, a), FileStoreError);
        EXPECT_EQ(c.fetchValue<int64_t>("SELECT state FROM list WHERE id = ?", a.rawValue), 3);
    });
    EXPECT_THROW(store->lists().info(a), FileStoreError);
    EXPECT_THROW(store->lists().rename(a, "x"),
                 FileStoreError);  // the row exists, but not as a list
}

TEST_F(ListRecords, StartUpCleanUp) {
    ListID plain = insertList("plain", 1, kListStateFinished);
    ListID saved = insertList("saved", 2, kListStateFinished, 1);
    ListID trackedScanning = insertList("tracked scanning", 3, kListStateScanning, 0, 4);
    ListID trackedFinished = insertList("tracked finished", 4, kListStateFinished, 0, 4);
    ListID kept = insertList("kept", 5, kListStateCancelled);
    ListID interrupted = insertList("interrupted", 6, kListStateScanning);
    ListID savedInterrupted = insertList("saved interrupted", 7, kListStateScanning, 1);

    // Naming a list spares it only if its scan ended: `kept` stays, but `interrupted` goes
    // although it is in the set. Being tracked likewise spares the finished list and not the
    // scanning one. Being saved spares a list in either state.
    std::vector<ListID> marked = store->lists().discardUnsavedLists({kept, interrupted}, true);
    EXPECT_EQ(marked, (std::vector<ListID>{plain, trackedScanning, interrupted}));
    store->lists().waitForBackgroundPurge();
    std::vector<ListID> left;
    for (const KelvaneInfo& info : store->lists().all()) left.push_back(info.id);
    // Newest first by the creation times given above: 7, 5, 4 and 2.
    EXPECT_EQ(left, (std::vector<ListID>{savedInterrupted, kept, trackedFinished, saved}));
    // A saved list left scanning no longer looks like a live scan.
    EXPECT_EQ(store->lists().info(savedInterrupted).state, KelvaneInfo::State::cancelled);
    // Besides the new state, the interrupted scan gets an end time.
    EXPECT_TRUE(store->lists().info(savedInterrupted).finished.has_value());
    EXPECT_EQ(count("SELECT count(*) FROM list"), 4);
}

// The tables are counted straight after the call, with no wait for a purge, and the list had not
// even been finished.
TEST_F(ListRecords, DiscardDeletesAtOnce) {
    ListID a = writeList("a", 12, false);
    store->lists().discardList(a);
    EXPECT_EQ(count("SELECT count(*) FROM list"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM file"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM folder"), 0);
    EXPECT_FALSE(store->rootsCache().cachedRoots(a).has_value());
    EXPECT_THROW(store->lists().discardList(a), FileStoreError);
    store->integrityCheck();
}

TEST_F(ListRecords, RootsCacheReloadsOnAMiss) {
    ListID a = insertList("a", 1);
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET roots = ?, volumes = ? WHERE id = ?",
              std::string("[\"file:///Volumes/Disk/Photos/\", \"/Users/me/a b\"]"),
              std::string("[{\"uuid\":\"A\",\"local\":true},{\"local\":false}]"), a.rawValue);
    });
    store->performRead([&](db::Connection& c) {
        RootsCache& cache = store->rootsCache();
        // Roots may be stored as file URLs or as plain paths, and both come out as paths.
        EXPECT_EQ(cache.root(a, 0, c), FilePath("/Volumes/Disk/Photos/"));
        EXPECT_EQ(cache.root(a, 1, c), FilePath("/Users/me/a b"));
        // An index past the last root gives "/" rather than an error; only a list that doesn't
        // exist throws.
        EXPECT_EQ(cache.root(a, 2, c), FilePath("/"));
        // The 9 is handed through into the identity, while 0 picks the entry of the stored volumes
        // that supplies the rest.
        EXPECT_EQ(cache.volume(a, 9, 0, c), (FileIdentity{9, std::string("A"), true}));
        EXPECT_EQ(cache.cachedVolumes(a)->size(), 2u);
        EXPECT_THROW(cache.root(ListID(77), 0, c), FileStoreError);
    });
    // Changes the row behind the cache's back, so the answers below show when it is read again.
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET volumes = ?, roots = 'nonsense' WHERE id = ?",
              std::string("[{\"uuid\":\"A\",\"local\":true},{\"local\":false},{\"uuid\":\"C\","
                          "\"local\":true}]"),
              a.rawValue);
    });
    store->performRead([&](db::Connection& c) {
        RootsCache& cache = store->rootsCache();
        // The cache holds two volumes, so index 2 misses and the row is read again, which finds
        // the third one, "C".
        EXPECT_EQ(cache.volume(a, 3, 2, c), (FileIdentity{3, std::string("C"), true}));
        // Still missing after a reload, this gives an identity without a uuid that isn't local.
        EXPECT_EQ(cache.volume(a, 3, 3, c), (FileIdentity{3, std::nullopt, false}));
        EXPECT_EQ(cache.root(a, 0, c), FilePath("/Volumes/Disk/Photos/"));  // still cached
        EXPECT_EQ(cache.root(a, 5, c), FilePath("/"));                      // reload: no roots
    });
}

TEST_F(ListRecords, PurgeTakesOneTransactionPerBatch) {
    ListID a = store->performWrite([&](db::Connection& c) {
        c.execute(
            "INSERT INTO list (name, roots, created, state, name_key_kind, name_key_version, "
            "name_key_locale, "
            "column_types) VALUES ('big', '[]', 0, 3, 'v2', 'v2.1', 'C', x'')");
        ListID id(c.lastInsertRowID());
        // The rows are inserted directly, file and search entry together. An FTS5 'delete' needs
        // the text that was indexed, so both get the same name.
        db::StatementLease file = c.cached(
            "INSERT INTO file (id, root, kind, flags, ext, name_key, c_name) VALUES (?, 0, 0, 0, "
            "'', x'', ?)");
        db::StatementLease fts = c.cached("INSERT INTO file_fts(rowid, c_name) VALUES (?, ?)");
        for (uint32_t i = 0; i < 20000; ++i) {
            // A cached statement has to be reset after a run before new values can be bound.
            file->reset();
            file->bindAll(RowID(id, i).rawValue, "name " + std::to_string(i));
            file->run();
            fts->reset();
            fts->bindAll(RowID(id, i).rawValue, "name " + std::to_string(i));
            fts->run();
        }
        for (uint32_t i = 0; i < 3000; ++i)
            c.run(
                "INSERT INTO folder (id, list_id, root, name, name_key, depth, path, rel_path, "
                "order_key) "
                "VALUES (?, ?, 0, 'x', x'', 0, ?, '', x'')",
                FolderID(id, i).rawValue, id.rawValue, "/f" + std::to_string(i));
        return id;
    });
    testing::WriterTrace trace(*store);
    std::atomic<int> readsDuringPurge{0};
    store->performWrite([](db::Connection&) {});  // the trace is installed
    // Drops the transaction of the empty write, which would otherwise be counted with those of the
    // purge.
    trace.clear();

    // A reader runs while each file batch holds the writer.
    std::thread reader;
    std::atomic<bool> done{false};
    reader = std::thread([&] {
        while (!done) {
            store->performRead([](db::Connection& c) {
                return c.fetchValue<int64_t>("SELECT count(*) FROM list");
            });
            ++readsDuringPurge;
        }
    });
    store->lists().purgeList(a, 8000);
    // Has to be set before the join, since the reader loops until it sees it.
    done = true;
    reader.join();

    // Files: ranges from 0, 8000 and 16000, then one that finds nothing;
    // folders: batches of 2000 from 0 and 2000, then one that finds none;
    // and the last transaction.
    EXPECT_EQ(trace.count("BEGIN IMMEDIATE"), 4u + 3u + 1u);
    // 20,000 rows in ranges of 8000 make three deletions, of 8000, 8000 and 4000 rows, and the
    // search index gets one 'delete' statement for each of them.
    EXPECT_EQ(trace.count("DELETE FROM file WHERE id BETWEEN"), 3u);
    EXPECT_EQ(trace.count("DELETE FROM folder WHERE id BETWEEN"), 2u);
    EXPECT_EQ(trace.count("'delete'"), 3u);
    EXPECT_EQ(count("SELECT count(*) FROM file"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM list"), 0);
    EXPECT_GT(readsDuringPurge.load(), 0);
    store->integrityCheck();
}

TEST_F(ListRecords, PurgeBatchesAreIdentifierRanges) {
    ListID a = insertList("sparse", 1, kListStateDeleted);
    store->performWrite([&](db::Connection& c) {
        // Ten rows from 0 and ten from 100000, with nothing between them.
        for (uint32_t i : {0u,      1u,      2u,      3u,      4u,      5u,      6u,
                           7u,      8u,      9u,      100000u, 100001u, 100002u, 100003u,
                           100004u, 100005u, 100006u, 100007u, 100008u, 100009u}) {
            c.run(
                "INSERT INTO file (id, root, kind, flags, ext, name_key, c_name) VALUES (?, 0, 0, "
                "0, '', x'', 'n')",
                RowID(a, i).rawValue);
            c.run("INSERT INTO file_fts(rowid, c_name) VALUES (?, 'n')", RowID(a, i).rawValue);
        }
    });
    testing::WriterTrace trace(*store);
    store->lists().purgeDeletedLists(8000);
    // The second range starts at the next id in use, 100000. Stepping on by 8000 from 0 would have
    // taken 13 ranges to get there, most of them empty.
    EXPECT_EQ(trace.count("DELETE FROM file WHERE id BETWEEN"), 2u);
    std::string lo = std::to_string(RowID(a, 100000).rawValue);
    EXPECT_EQ(trace.count("DELETE FROM file WHERE id BETWEEN " + lo + " AND "), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM list"), 0);
    store->integrityCheck();
}

TEST_F(ListRecords, PurgeBatchSizesBelowOneActAsOne) {
    // Either value deletes one id at a time: three statements for the three files and one for the
    // folder.
    for (int64_t batch : {0, -5}) {
        ListID a = insertList("x", 1, kListStateDeleted);
        store->performWrite([&](db::Connection& c) {
            for (uint32_t i = 0; i < 3; ++i) {
                c.run(
                    "INSERT INTO file (id, root, kind, flags, ext, name_key, c_name) VALUES (?, 0, "
                    "0, 0, '', x'', 'n')",
                    RowID(a, i).rawValue);
                c.run("INSERT INTO file_fts(rowid, c_name) VALUES (?, 'n')", RowID(a, i).rawValue);
            }
            c.run(
                "INSERT INTO folder (id, list_id, root, name, name_key, depth, path, rel_path, "
                "order_key) "
                "VALUES (?, ?, 0, 'x', x'', 0, '/x', '', x'')",
                FolderID(a, 0).rawValue, a.rawValue);
        });
        testing::WriterTrace trace(*store);
        store->lists().purgeDeletedLists(batch);
        EXPECT_EQ(trace.count("DELETE FROM file WHERE id BETWEEN"), 3u);
        EXPECT_EQ(trace.count("DELETE FROM folder WHERE id BETWEEN"), 1u);
        EXPECT_EQ(count("SELECT count(*) FROM list"), 0);
    }
}

TEST_F(ListRecords, ImmediateDeletionChoosesEntriesOrRebuild) {
    struct Case {
        int64_t others;
        bool rebuild;
    };
    // The search index is either relieved of the deleted entries or rebuilt from what stays, and
    // the choice turns at half: with 100 rows going, 50 left still means single entries, while 49
    // means a rebuild.
    for (Case c : {Case{50, false}, Case{49, true}}) {
        TemporaryFolder f;
        // Replaces the fixture's store, so writeList works on a fresh library and rows of the case
        // before can't shift the balance.
        store = FileStore::open(f.file("L.sqlite"), testOptions());
        ListID other = writeList("other", c.others);
        ListID victim = writeList("victim", 100);
        testing::WriterTrace trace(*store);
        store->lists().discardList(victim);
        // Exactly one of the two statements runs, and only once.
        EXPECT_EQ(trace.count("'rebuild'") == 1, c.rebuild) << c.others;
        EXPECT_EQ(trace.count("'delete'") == 1, !c.rebuild) << c.others;
        EXPECT_EQ(store->lists().info(other).rowCount, c.others);
        store->integrityCheck();
    }
}

TEST_F(ListRecords, ImmediateDeletionIsAllOrNothing) {
    ListID a = writeList("a", 4);
    // Already marked as deleted, so deleteListsNow refuses it as missing.
    ListID b = insertList("b", 1, kListStateDeleted);
    // The exception leaves performWrite and its transaction is rolled back, so `a` keeps its 4
    // rows even though it comes first in the request.
    EXPECT_THROW(store->performWrite([&](db::Connection& c) {
        Lists::deleteListsNow(c, {a, b});
    }),
                 FileStoreError);
    EXPECT_EQ(store->lists().info(a).rowCount, 4);
    EXPECT_EQ(count("SELECT count(*) FROM list"), 2);
}

TEST_F(ListRecords, PerListIndexes) {
    struct Case {
        const char* name;
        std::optional<int64_t> list;
    };
    const Case cases[] = {{"file_size_L12", 12},
                          {"file_namekey_L12", 12},
                          {"file_date_L7", 7},
                          {"file_folder_Lx", {}},
                          {"file_x_L3_L4", 4},
                          {"file_size_L+5", 5},
                          {"file_size_L-5", -5},
                          {"file_size_L", {}},
                          {"file_size_L5a", {}},
                          {"file_size_L+-5", {}},
                          {"file_size_L99999999999999999999", {}}};
    // The list is the number after the last "_L", so "file_x_L3_L4" belongs to 4. One sign is
    // accepted; no digits, two signs, trailing letters or a number too large for 64 bits mean the
    // index belongs to no list.
    for (const Case& c : cases) EXPECT_EQ(Lists::listOfIndexName(c.name), c.list) << c.name;

    // A list marked as deleted still has its row, so its index isn't an orphan yet and must
    // survive.
    ListID kept = insertList("marked", 1, kListStateDeleted);
    store->performWrite([&](db::Connection& c) {
        c.execute("CREATE INDEX file_size_L" + std::to_string(kept.rawValue) + " ON file(c_size)");
        c.execute("CREATE INDEX file_size_L999 ON file(c_size)");
        // The name holds a double quote, so dropping this index works only if the name is quoted
        // properly in the statement.
        c.execute("CREATE INDEX \"file_odd\"\"name_L998\" ON file(c_size)");
        c.execute("CREATE INDEX file_folder_Lx ON file(c_size)");
        // Three of the four: "file_folder_Lx" has no number and isn't taken for an index of a
        // list.
        EXPECT_EQ(Lists::perListIndexes(c).size(), 3u);
        Lists::dropOrphanListIndexes(c);
        std::vector<std::pair<std::string, int64_t>> left = Lists::perListIndexes(c);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].second, kept.rawValue);
    });
}

}  // namespace
}  // namespace kel

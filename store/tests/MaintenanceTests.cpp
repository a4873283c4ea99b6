// The integrity check, checkpoints and the name-key rebuild.
#include <gtest/gtest.h>

#include <algorithm>

#include "store/format/TreeKey.h"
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

// Runs integrity checks, WAL checkpoints and the name-key rebuild on a small library. Each test
// calls open and then writeList, which stores one list through the list writer; most then change
// rows with raw SQL and check what the store reports or repairs. Members are destroyed in reverse
// order, so store closes before folder removes its files.
class Maintenance : public ::testing::Test {
  protected:
    void open(bool trigram) {
        auto options = testOptions();
        options.trigramIndex = trigram;
        store = FileStore::open(folder.file("Library.sqlite"), options);
    }
    ListID writeList() {
        auto writer = store->lists().makeListWriter("L", std::nullopt, {FilePath("/r")},
                                                    std::nullopt, std::nullopt, TimePoint::now());
        // Only /r has a folder record, yet the folder table also gets rows for /r/a and /r/b,
        // which the rebuild test reads back. The first arguments are the record numbers that
        // RowID(list, n) refers to later.
        writer->appendBatch({folderRecord(0, "/r", "/r"), fileRecord(1, "/r/b/file10", "/r"),
                             fileRecord(2, "/r/b/file2", "/r"), fileRecord(3, "/r/a/x", "/r")});
        writer->finish();
        return writer->listID();
    }
    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

TEST_F(Maintenance, IntegrityCheckRunsEveryFullTextCheck) {
    // Both passes use the same path, so the second adds the trigram index to a library that
    // already holds a list.
    for (bool trigram : {false, true}) {
        open(trigram);
        writeList();
        {
            testing::WriterTrace trace(*store);
            store->integrityCheck();
            EXPECT_EQ(trace.count("PRAGMA quick_check"), 1u);
            // One integrity-check command for each full-text index: file_fts alone, or file_fts
            // and the trigram index.
            EXPECT_EQ(trace.count("'integrity-check'"), trigram ? 2u : 1u);
        }
        // Closes the library before the next pass opens it again with other options.
        store.reset();
    }
}

TEST_F(Maintenance, IntegrityCheckFindsAStaleFullTextIndex) {
    open(true);
    ListID list = writeList();
    // A row deleted without its full-text entries.
    store->performWrite([&](db::Connection& c) {
        c.run("DELETE FROM file WHERE id = ?", RowID(list, 1).rawValue);
    });
    EXPECT_THROW(store->integrityCheck(), db::DatabaseError);
}

TEST_F(Maintenance, Checkpoints) {
    open(false);
    writeList();
    // A checkpoint can't run inside a write transaction, so it takes the writer without one. Equal
    // frame counts mean that the whole log was copied and no reader held it back.
    db::CheckpointResult result = store->pool().writeWithoutTransaction(
        [](db::Connection& c) { return FileStore::walCheckpoint(c, db::CheckpointMode::passive); });
    EXPECT_EQ(result.logFrames, result.checkpointedFrames);
    store->checkpoint(db::CheckpointMode::truncate);
    // Inside a transaction the checkpoint fails; the store's own form drops it.
    EXPECT_THROW(store->performWrite([](db::Connection& c) {
        // The insert makes this a transaction that has really written, so the checkpoint below
        // meets its own connection's write lock and fails.
        c.execute("INSERT INTO meta (key, value) VALUES ('x', 1)");
        FileStore::walCheckpoint(c, db::CheckpointMode::truncate);
    }),
                 db::DatabaseError);
}

TEST_F(Maintenance, NameKeysAreCurrentOnlyForThisVersionAndLocale) {
    open(false);
    ListID list = writeList();
    EXPECT_TRUE(store->nameKeysAreCurrent(list));
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET name_key_locale = 'xx_YY' WHERE id = ?", list.rawValue);
    });
    EXPECT_FALSE(store->nameKeysAreCurrent(list));
    store->performWrite([&](db::Connection& c) {
        // Puts the right locale back and spoils only the version, so each of the two conditions is
        // shown to fail on its own.
        c.run("UPDATE list SET name_key_locale = ?, name_key_version = 'v1' WHERE id = ?",
              FileStore::currentLocaleIdentifier(), list.rawValue);
    });
    EXPECT_FALSE(store->nameKeysAreCurrent(list));
    // An unknown list is an error, not a list with outdated keys.
    EXPECT_THROW(store->nameKeysAreCurrent(ListID(99)), FileStoreError);
}

TEST_F(Maintenance, RebuildingNameKeys) {
    open(false);
    ListID list = writeList();
    auto read = [&](const std::string& sql) {
        return store->performRead(
            [&](db::Connection& c) { return c.fetchColumn<std::string>(sql); });
    };
    // Keeps the keys the writer made, as hex text, to compare with the rebuilt ones.
    std::vector<std::string> filesBefore = read("SELECT hex(name_key) FROM file ORDER BY id");
    std::vector<std::string> foldersBefore = read("SELECT hex(order_key) FROM folder ORDER BY id");
    // Spoil every key, and make one name unusable and one folder an orphan.
    store->performWrite([&](db::Connection& c) {
        c.execute("UPDATE file SET name_key = x'FF'");
        c.execute("UPDATE folder SET name_key = x'FF', order_key = x'FF'");
        c.run("UPDATE list SET name_key_version = 'old', name_key_locale = 'xx' WHERE id = ?",
              list.rawValue);
    });
    // With no kind given, the rebuild must arrive at the same bytes the writer stored, for files
    // and folders alike.
    store->rebuildNameKeys(list, std::nullopt);
    EXPECT_EQ(read("SELECT hex(name_key) FROM file ORDER BY id"), filesBefore);
    EXPECT_EQ(read("SELECT hex(order_key) FROM folder ORDER BY id"), foldersBefore);
    EXPECT_TRUE(store->nameKeysAreCurrent(list));
    // Sorting by order_key walks the tree: the parent first, then its children by name.
    EXPECT_EQ(read("SELECT path FROM folder ORDER BY order_key"),
              (std::vector<std::string>{"/r", "/r/a", "/r/b"}));

    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE file SET c_name = NULL WHERE id = ?", RowID(list, 1).rawValue);
        // A number is no more usable as a name than NULL, so both rows must end up with the same
        // key.
        c.run("UPDATE file SET c_name = 42 WHERE id = ?", RowID(list, 2).rawValue);
        c.run("DELETE FROM folder WHERE path = '/r'");  // its children lose their parent row
    });
    store->rebuildNameKeys(list, NameSortKey::Kind::icu);
    std::string emptyKey = read("SELECT hex(name_key) FROM file WHERE id = " +
                                std::to_string(RowID(list, 1).rawValue))[0];
    EXPECT_EQ(read("SELECT hex(name_key) FROM file WHERE id = " +
                   std::to_string(RowID(list, 2).rawValue))[0],
              emptyKey);
    // With the row of /r gone, /r/a has no parent to build on and is keyed as a root itself.
    db::Bytes rootKey = TreeKey::rootKey(0);
    std::string rootHex;
    for (uint8_t b : rootKey) {
        // Two hex digits and the terminator. Upper case matches what SQLite's hex() returns.
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", b);
        rootHex += buf;
    }
    EXPECT_EQ(read("SELECT hex(order_key) FROM folder WHERE path = '/r/a'")[0], rootHex);
    KelvaneInfo info = store->lists().info(list);
    // The kind asked for may not be the one used, so the expected value goes through
    // effectiveKind, and the version must belong to the kind stored.
    EXPECT_EQ(info.nameKeyKind, NameSortKey::effectiveKind(NameSortKey::Kind::icu));
    EXPECT_EQ(info.nameKeyVersion, NameSortKey::version(info.nameKeyKind));
    EXPECT_THROW(store->rebuildNameKeys(ListID(99), std::nullopt), FileStoreError);
}

}  // namespace
}  // namespace kel

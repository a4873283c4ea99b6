// The list writer: creating a list, file and folder rows, batches and
// their failures, checkpoints, finishing and cancelling.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "store/folders/FolderHierarchy.h"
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

// Drives the list writer against a real SQLite library in a temporary folder. SetUp opens a fresh
// store, makeWriter creates a list row and its writer, and the tests feed batches and then finish
// or cancel. Results are checked from outside the writer, through the list's info and through raw
// SQL on the list, folder and file tables, so what is asserted is what was stored. Refusals are
// checked by exception, and usually followed by a look at the rows that must have stayed as they
// were.
class ListWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { open(testOptions()); }
    // Drops the fixture's reference to the earlier store before opening the same database file
    // again. Tests that need other options call this first, before they make a writer, because a
    // writer belongs to the store that made it.
    void open(FileStore::Options options) {
        store.reset();
        store = FileStore::open(folder.file("Library.sqlite"), options);
    }

    // The two std::nullopt arguments in the call are the list's query and its generator, which
    // CreatingAListRow passes explicitly.
    std::unique_ptr<ListWriter> makeWriter(std::vector<FilePath> roots = {FilePath("/r")},
                                           std::optional<ScanProfile> profile = std::nullopt) {
        return store->lists().makeListWriter("List", profile, roots, std::nullopt, std::nullopt,
                                             TimePoint::now());
    }

    // Many callers give SQL without a list condition. That is unambiguous only while the library
    // holds a single list or a single matching row, so a test that makes a second list must add a
    // condition.
    template <class T>
    T value(const std::string& sql) {
        return store->performRead([&](db::Connection& c) { return c.fetchValue<T>(sql); });
    }
    int64_t count(const std::string& sql) { return value<int64_t>(sql); }

    // The folder row of `path` in the writer's list.
    struct FolderRow {
        // Folder flags as the tests below pin them: 1 is a package, 2 is a root of the scan, 4 is
        // a folder made for items that are not under a root folder. Members are filled by
        // position, so their order must match the initializer in folderRow.
        int64_t id, root, depth, flags;
        std::optional<int64_t> parent, rowID;
        std::string relPath;
    };
    // Returns nullopt when the list has no such folder, which some tests expect. The column
    // numbers follow the order of the SELECT, so both must change together.
    std::optional<FolderRow> folderRow(ListID list, const std::string& path) {
        return store->performRead([&](db::Connection& c) -> std::optional<FolderRow> {
            db::StatementLease s = c.query(
                "SELECT id, root, depth, flags, parent_id, row_id, rel_path FROM folder WHERE "
                "list_id = ? AND path = ?",
                list.rawValue, path);
            if (!s.step()) return std::nullopt;
            db::Row r = s.row();
            return FolderRow{r.int64(0),         r.int64(1),         r.int64(2), r.int64(3),
                             r.optionalInt64(4), r.optionalInt64(5), r.text(6)};
        });
    }
    struct FileRow {
        // File flags as the tests below pin them: 1 is a directory, 2 a package, 4 an item with a
        // folder row of its own, 8 a record without a name cell, 16 one without a path cell, 32 a
        // directory URL ending in a slash.
        int64_t flags;
        std::optional<int64_t> folder;
        std::optional<std::string> url;
        std::string ext;
        std::string name;
    };
    FileRow fileRow(RowID row) {
        return store->performRead([&](db::Connection& c) {
            db::StatementLease s = c.query(
                "SELECT flags, folder_id, url, ext, c_name FROM file WHERE id = ?", row.rawValue);
            // EXPECT and not ASSERT, because ASSERT's bare return does not compile in a lambda
            // that returns a value.
            EXPECT_TRUE(s.step());
            db::Row r = s.row();
            return FileRow{r.int64(0), r.optionalInt64(1), r.optionalText(2), r.text(3), r.text(4)};
        });
    }

    // Declared before the store so that it is destroyed after it: the fixture lets go of the
    // database before the folder object goes.
    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

TEST_F(ListWriterTest, CreatingAListRow) {
    // The third root repeats the first. It is dropped and the order of first appearance stays, so
    // /b keeps index 1.
    auto writer = makeWriter({FilePath("/a"), FilePath("/b"), FilePath("/a")});
    KelvaneInfo info = store->lists().info(writer->listID());
    EXPECT_EQ(info.roots, (std::vector<FilePath>{FilePath("/a"), FilePath("/b")}));
    EXPECT_EQ(info.state, KelvaneInfo::State::scanning);
    EXPECT_FALSE(info.isSaved);
    EXPECT_EQ(info.rowCount, 0);
    EXPECT_FALSE(info.profile.has_value());
    EXPECT_FALSE(info.query.has_value());
    EXPECT_EQ(info.nameKeyKind, NameSortKey::Kind::v2);
    EXPECT_EQ(info.nameKeyVersion, NameSortKey::version(NameSortKey::Kind::v2));
    // hex() writes two digits per byte, so 142 zeros are 71 zero bytes: a list without rows still
    // has a blob of full length.
    EXPECT_EQ(value<std::string>("SELECT hex(column_types) FROM list"), std::string(142, '0'));
    EXPECT_EQ(count("SELECT profile IS NULL AND query IS NULL AND generator IS NULL FROM list"), 1);

    // A record under the second /a gets root index 0.
    writer->appendBatch({fileRecord(1, "/a/x.txt", "/a")});
    EXPECT_EQ(count("SELECT root FROM file"), 0);

    ScanProfile profile;
    profile.name = "Photos";
    profile.scanPackages = true;
    // The query's keys are given as b, a and are expected back as a, b, so the stored text does
    // not depend on the order in which the object was built.
    auto second = store->lists().makeListWriter("Second", profile, {}, Json{{"b", 1}, {"a", 2}},
                                                "Kelvane 4", TimePoint::fromReferenceSeconds(100));
    KelvaneInfo stored = store->lists().info(second->listID());
    EXPECT_EQ(stored.profile, profile);
    EXPECT_EQ(stored.generator, "Kelvane 4");
    EXPECT_EQ(stored.created, TimePoint::fromReferenceSeconds(100));
    EXPECT_EQ(value<std::string>("SELECT query FROM list WHERE id = " +
                                 std::to_string(second->listID().rawValue)),
              "{\"a\":2,\"b\":1}");
}

TEST_F(ListWriterTest, EmptyBatchWritesNothing) {
    auto writer = makeWriter();
    // Attached after makeWriter, so the statements that create the list are not counted against
    // the empty batch.
    testing::WriterTrace trace(*store);
    writer->appendBatch({});
    EXPECT_TRUE(trace.statements().empty());
}

TEST_F(ListWriterTest, ClosedWritersRefuseWork) {
    auto writer = makeWriter();
    writer->appendBatch({folderRecord(0, "/r", "/r")});
    KelvaneInfo info = writer->finish();
    EXPECT_EQ(info.state, KelvaneInfo::State::finished);
    // A try block instead of EXPECT_THROW, because the error's value and its message are checked
    // too. FAIL() is reached only if finish returns normally.
    try {
        writer->finish();
        FAIL();
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e, FileStoreError::writerClosed());
        EXPECT_STREQ(e.what(), "The list writer is already finished or cancelled.");
    }
    EXPECT_THROW(writer->appendBatch({fileRecord(1, "/r/a", "/r")}), FileStoreError);
    // Empty arguments are refused as well, so the closed state is checked before it matters
    // whether there is anything to write.
    EXPECT_THROW(writer->addStructure({}), FileStoreError);
    EXPECT_THROW(writer->setUnreadableFolders({}), FileStoreError);
    EXPECT_THROW(writer->updateAggregates(), FileStoreError);
    // On an open writer false would delete the list. The state read next shows that a finished
    // list survives a late cancel.
    writer->cancel(false);  // nothing happens
    EXPECT_EQ(store->lists().info(writer->listID()).state, KelvaneInfo::State::finished);
}

TEST_F(ListWriterTest, UnreadableFolders) {
    auto writer = makeWriter();
    // No unreadable folders is stored as NULL, not as an empty JSON array.
    writer->setUnreadableFolders({});
    EXPECT_EQ(count("SELECT unreadable IS NULL FROM list"), 1);
    // The trailing slash is removed before the path is stored.
    writer->setUnreadableFolders({"/a/b/"});
    EXPECT_EQ(value<std::string>("SELECT unreadable FROM list"), "[\"/a/b\"]");
}

TEST_F(ListWriterTest, RecordIdentifiers) {
    auto writer = makeWriter();
    writer->appendBatch({fileRecord(5, "/r/a", "/r")});
    // A row id holds the list id above the low 32 bits and the record id in them, so record 5 of
    // list 1 is 4294967296 + 5 = 4294967301.
    EXPECT_EQ(count("SELECT id FROM file"), RowID(writer->listID(), 5).rawValue);
    // The first value past the 32-bit range and the first below it. Either would land in the id
    // range of a neighbouring list.
    for (int64_t bad : {int64_t(4294967296), int64_t(-1)}) {
        // Each bad id gets a new writer, since a failed batch stops the one it was given to.
        auto w = makeWriter();
        try {
            w->appendBatch({fileRecord(bad, "/r/b", "/r")});
            FAIL();
        } catch (const FileStoreError& e) {
            EXPECT_EQ(e, FileStoreError::invalidRecordID(bad));
            EXPECT_EQ(std::string(e.what()),
                      "Record id " + std::to_string(bad) + " is outside 0..<2^32.");
        }
    }
}

TEST_F(ListWriterTest, AFailedBatchLeavesNothingAndStopsTheWriter) {
    auto writer = makeWriter();
    writer->appendBatch({folderRecord(0, "/r", "/r"), fileRecord(1, "/r/a", "/r", 10)});
    try {
        // The first two records are valid and lie in new folders; the third repeats id 1 from the
        // earlier batch. The whole batch must be undone, including the folders x and y, so the
        // counts below stay at 2 file rows and 1 folder, and the bytes at 10 rather than 10 + 5 +
        // 6 + 7 = 28.
        writer->appendBatch({fileRecord(2, "/r/x/b", "/r", 5), fileRecord(3, "/r/y/c", "/r", 6),
                             fileRecord(1, "/r/z/dup", "/r", 7)});
        FAIL();
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e, FileStoreError::duplicateRecordID(1));
        EXPECT_STREQ(e.what(), "Record id 1 appears twice in one list.");
    }
    ListID list = writer->listID();
    // A directory record is a row of the file table too, hence 2 rows for one folder and one file.
    EXPECT_EQ(count("SELECT count(*) FROM file"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM folder"), 1);
    KelvaneInfo info = store->lists().info(list);
    EXPECT_EQ(info.rowCount, 2);
    EXPECT_EQ(info.totalBytes, 10);
    EXPECT_THROW(writer->appendBatch({fileRecord(9, "/r/q", "/r")}), FileStoreError);
    EXPECT_THROW(writer->finish(), FileStoreError);

    // Cancelling is still allowed after a failed batch, although appending and finishing are not.
    // It keeps what the first batch committed.
    writer->cancel(true);
    info = store->lists().info(list);
    EXPECT_EQ(info.state, KelvaneInfo::State::cancelled);
    EXPECT_EQ(info.rowCount, 2);
    EXPECT_EQ(info.folderRowCount, 1);
    EXPECT_EQ(info.folderCount, 1);
    EXPECT_EQ(info.totalBytes, 10);
    store->integrityCheck();
}

TEST_F(ListWriterTest, AWriteThatNeverBeganLeavesTheWriterUsable) {
    auto options = testOptions();
    // With no busy timeout on either connection, a lock conflict fails at once instead of waiting.
    options.busyTimeout = 0;
    open(options);
    auto writer = makeWriter();
    db::ConnectionOptions other;
    other.busyTimeout = 0;
    auto blocker = db::Connection::open(store->url(), other);
    // Takes SQLite's write lock without changing anything, so the writer's transaction cannot
    // begin.
    blocker->execute("BEGIN IMMEDIATE");
    // A database error, unlike the FileStoreError of a refused record. Nothing of the batch was
    // started, so the writer stays open and the same record id can be sent again without counting
    // as a duplicate.
    EXPECT_THROW(writer->appendBatch({fileRecord(1, "/r/a", "/r")}), db::DatabaseError);
    blocker->execute("COMMIT");
    writer->appendBatch({fileRecord(1, "/r/a", "/r")});
    EXPECT_EQ(writer->finish().rowCount, 1);
}

TEST_F(ListWriterTest, CheckpointsEvery10000Rows) {
    auto makeBatch = [](int64_t first, int64_t n) {
        std::vector<FileRecord> batch;
        for (int64_t i = first; i < first + n; ++i)
            batch.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r"));
        return batch;
    };
    // Measures the main database file alone. Rows that are still in the write-ahead log do not
    // show here.
    auto databaseBytes = [&] {
        struct stat st;
        return ::stat(store->url().c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
    };
    auto writer = makeWriter();
    // The batch sizes below are written for this interval: 9999 rows stay one short of it and the
    // next single row reaches it. A changed constant stops the build here instead of failing the
    // counts.
    static_assert(ListWriter::kCheckpointInterval == 10000);
    writer->appendBatch(makeBatch(0, 9999));
    EXPECT_EQ(writer->checkpointsRun(), 0);
    const int64_t before = databaseBytes();
    writer->appendBatch(makeBatch(9999, 1));
    EXPECT_EQ(writer->checkpointsRun(), 1);
    EXPECT_EQ(writer->appendedSinceCheckpoint(), 0);
    // The checkpoint copies the rows from the log into the database file.
    writer->drainCheckpoints();
    EXPECT_GT(databaseBytes(), before + 200000);
    auto big = makeWriter();
    // The interval is tested after a batch, not within it. 12000 rows therefore cause one
    // checkpoint, and the count goes back to 0 rather than to the 2000 rows above the interval.
    big->appendBatch(makeBatch(0, 12000));
    EXPECT_EQ(big->checkpointsRun(), 1);
    EXPECT_EQ(big->appendedSinceCheckpoint(), 0);
}

TEST_F(ListWriterTest, FinishingLeavesAnEmptyLogOnceItsCheckpointHasRun) {
    // The log lies beside the database under the same name with "-wal" added. A missing file gives
    // -1, so the later check for 0 demands a file that exists and is empty.
    auto logBytes = [&] {
        struct stat st;
        return ::stat((store->url().bytes() + "-wal").c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
    };
    auto writer = makeWriter();
    std::vector<FileRecord> batch;
    // 5000 rows stay below the checkpoint interval, so the log still holds them when its size is
    // checked.
    for (int64_t i = 0; i < 5000; ++i)
        batch.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r"));
    writer->appendBatch(batch);
    EXPECT_GT(logBytes(), 1000000);
    EXPECT_EQ(writer->finish().rowCount, 5000);
    // Waits for the checkpoint that finishing asked for; before that the log's size is not
    // settled.
    writer->drainCheckpoints();
    EXPECT_EQ(logBytes(), 0);
    EXPECT_EQ(store->lists().info(writer->listID()).rowCount, 5000);
    EXPECT_EQ(count("SELECT count(*) FROM file_fts WHERE file_fts MATCH 'f4999'"), 1);
}

TEST_F(ListWriterTest, RowsWithoutNameOrPathCells) {
    auto writer = makeWriter({FilePath("/a")});
    // Sets neither a name nor a path cell, so the writer has to take the name from the URL. The
    // other three records are copies of it, each changed in one respect.
    FileRecord r;
    r.id = 1;
    r.url = FilePath("/a/b.TXT");
    r.scanRoot = FilePath("/a");
    FileRecord withPath = r;
    withPath.id = 2;
    withPath.url = FilePath("/a/c.txt");
    withPath.setValue(ColumnID::path, CellValue::text("/a/c.txt"));
    // Copied from withPath, so its path cell still says /a/c.txt while the URL set below says
    // /a/d.txt.
    FileRecord elsewhere = withPath;
    elsewhere.id = 3;
    elsewhere.url = FilePath("/a/d.txt");  // a path cell that does not rebuild the URL
    FileRecord odd = r;
    odd.id = 4;
    odd.url = FilePath(std::string("/a/\xFF.bin"));
    writer->appendBatch({r, withPath, elsewhere, odd});
    ListID list = writer->listID();

    FileRow row = fileRow(RowID(list, 1));
    EXPECT_EQ(row.name, "b.TXT");
    // Both cells are missing, so both marks are set. The second record has its path cell and keeps
    // only the 8.
    EXPECT_EQ(row.flags, 8 | 16);
    EXPECT_EQ(row.ext, "txt");
    // The URL column stays NULL when folder and name are enough to rebuild the URL. It is filled
    // where they are not, as for records 3 and 4.
    EXPECT_FALSE(row.url.has_value());
    EXPECT_EQ(fileRow(RowID(list, 2)).flags, 8);
    EXPECT_FALSE(fileRow(RowID(list, 2)).url.has_value());
    EXPECT_EQ(fileRow(RowID(list, 3)).url, "file:///a/d.txt");
    // A name that is not UTF-8 keeps its bytes in the URL column.
    EXPECT_EQ(fileRow(RowID(list, 4)).url, "file:///a/%FF.bin");
}

TEST_F(ListWriterTest, DirectoryInsideItsRoot) {
    // Both spellings must lead to the same folder row. Only the file row's flag 32 remembers the
    // slash.
    for (bool slash : {false, true}) {
        auto writer = makeWriter();
        FileRecord dir = folderRecord(1, slash ? "/r/x/" : "/r/x", "/r");
        dir.setValue(ColumnID::size, CellValue::integer(4096));
        writer->appendBatch({dir});
        ListID list = writer->listID();
        auto root = folderRow(list, "/r");
        auto x = folderRow(list, "/r/x");
        ASSERT_TRUE(root && x);
        // No record for /r was sent: the root's folder row is made because an item below it needs
        // a parent.
        EXPECT_EQ(root->flags, 2);
        EXPECT_EQ(root->depth, 0);
        EXPECT_EQ(root->relPath, "");
        EXPECT_EQ(x->parent, root->id);
        EXPECT_EQ(x->depth, 1);
        EXPECT_EQ(x->relPath, "x");
        EXPECT_EQ(x->flags, 0);
        // The two tables point at each other in different ways: the folder row names the
        // directory's own file row, while that file row's folder is the parent, here the root.
        EXPECT_EQ(x->rowID, RowID(list, 1).rawValue);
        FileRow row = fileRow(RowID(list, 1));
        EXPECT_EQ(row.flags, 1 | 4 | (slash ? 32 : 0));
        EXPECT_EQ(row.folder, root->id);
        KelvaneInfo info = store->lists().info(list);
        EXPECT_EQ(info.folderRowCount, 1);
        // The directory's size of 4096 is left out, since it has a folder row and its contents are
        // counted instead.
        EXPECT_EQ(info.totalBytes, 0);
    }
}

TEST_F(ListWriterTest, PackagesFollowTheProfile) {
    for (bool scanPackages : {false, true}) {
        ScanProfile profile;
        profile.scanPackages = scanPackages;
        auto writer = makeWriter({FilePath("/r")}, profile);
        FileRecord app = folderRecord(1, "/r/App.app", "/r");
        app.isPackage = true;
        app.setValue(ColumnID::size, CellValue::integer(100));
        writer->appendBatch({app});
        ListID list = writer->listID();
        auto own = folderRow(list, "/r/App.app");
        // With scanPackages the package is a folder: it gets a folder row and its own size is not
        // added. Without it the package counts like a file, with no folder row and its 100 bytes
        // in the total.
        if (scanPackages) {
            ASSERT_TRUE(own);
            EXPECT_EQ(own->flags, 1);
            EXPECT_EQ(fileRow(RowID(list, 1)).flags, 1 | 2 | 4);
            EXPECT_EQ(store->lists().info(list).totalBytes, 0);
        } else {
            EXPECT_FALSE(own);
            EXPECT_EQ(fileRow(RowID(list, 1)).flags, 1 | 2);
            EXPECT_EQ(store->lists().info(list).totalBytes, 100);
        }
    }
}

TEST_F(ListWriterTest, RootFolderRowAndFilesChosenOneByOne) {
    auto writer = makeWriter({FilePath("/r"), FilePath("/u/a.txt"), FilePath("/u/b.txt")});
    writer->appendBatch({folderRecord(0, "/r", "/r"), fileRecord(1, "/u/a.txt", "/u/a.txt", 3),
                         fileRecord(2, "/u/b.txt", "/u/b.txt", 4)});
    ListID list = writer->listID();
    auto r = folderRow(list, "/r");
    ASSERT_TRUE(r);
    // A root's own file row has no folder, as nothing above the root belongs to the list.
    EXPECT_FALSE(fileRow(RowID(list, 0)).folder.has_value());
    EXPECT_EQ(r->rowID, RowID(list, 0).rawValue);
    EXPECT_TRUE(fileRow(RowID(list, 0)).flags & 4);
    auto u = folderRow(list, "/u");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->flags, 4);
    // /u is not a root itself but holds two roots that are files. Its row is made for the first of
    // them and takes that root's index, 1; the second file, root 2, joins the same row.
    EXPECT_EQ(u->root, 1);
    EXPECT_EQ(fileRow(RowID(list, 1)).folder, u->id);
    EXPECT_EQ(fileRow(RowID(list, 2)).folder, u->id);
    EXPECT_EQ(store->lists().info(list).folderCount, 2);
}

TEST_F(ListWriterTest, ItemsOutsideTheirRoot) {
    auto writer = makeWriter();
    writer->appendBatch({fileRecord(1, "/x/y.txt", "/r"), fileRecord(2, "/z/w.txt", "/r"),
                         fileRecord(3, "/x/v.txt", "/r")});
    ListID list = writer->listID();
    // Folders outside their root are numbered from 2^24 = 16777216 in order of first appearance,
    // which keeps them apart from the real roots counted from 0. /x takes the first number, /z the
    // next, and the third record finds /x again.
    EXPECT_EQ(folderRow(list, "/x")->root, 16777216);
    EXPECT_EQ(folderRow(list, "/x")->flags, 4);
    EXPECT_EQ(folderRow(list, "/z")->root, 16777217);
    EXPECT_EQ(fileRow(RowID(list, 3)).folder, folderRow(list, "/x")->id);
}

TEST_F(ListWriterTest, TheWholeDiskAsRoot) {
    // This root already ends in the separator, so paths below it must gain neither a second slash
    // nor, in the relative path, a leading one.
    auto writer = makeWriter({FilePath("/")});
    writer->appendBatch(
        {fileRecord(1, "/a", "/"), folderRecord(2, "/d", "/"), fileRecord(3, "/d/e", "/")});
    ListID list = writer->listID();
    auto top = folderRow(list, "/");
    ASSERT_TRUE(top);
    EXPECT_EQ(fileRow(RowID(list, 1)).folder, top->id);
    EXPECT_EQ(folderRow(list, "/d")->relPath, "d");
    EXPECT_EQ(folderRow(list, "/d")->parent, top->id);
}

TEST_F(ListWriterTest, CanonicallyEquivalentPathsAreOneFolder) {
    auto writer = makeWriter();
    // The same name in two Unicode forms: é as one code point, and e followed by a combining
    // accent. The bytes differ, yet they are canonically equivalent.
    const std::string nfc = "/r/caf\xC3\xA9";
    const std::string nfd = "/r/cafe\xCC\x81";
    writer->appendBatch({fileRecord(1, nfc + "/a.txt", "/r", 1),
                         fileRecord(2, nfd + "/b.txt", "/r", 2),
                         fileRecord(3, nfd + "/sub/c.txt", "/r", 3)});
    ListID list = writer->listID();
    // /r, the one shared folder and its subfolder. Keeping the spellings apart would give a fourth
    // row.
    EXPECT_EQ(count("SELECT count(*) FROM folder"), 3);
    EXPECT_EQ(fileRow(RowID(list, 1)).folder, fileRow(RowID(list, 2)).folder);
    writer->finish();
    auto cafe = folderRow(list, nfc);
    ASSERT_TRUE(cafe);
    // Totals take in subfolders: a.txt, b.txt and sub/c.txt.
    EXPECT_EQ(count("SELECT total_files FROM folder WHERE id = " + std::to_string(cafe->id)), 3);
    // Below the first spelling, the relative path keeps the item's spelling.
    EXPECT_EQ(folderRow(list, nfd + "/sub")->relPath, "cafe\xCC\x81/sub");
}

TEST_F(ListWriterTest, ByteTotalsSaturate) {
    auto writer = makeWriter();
    // 5 plus the largest 64-bit value would overflow. The sum stops at the maximum, both in the
    // list's running total and in the folder total read after finishing.
    writer->appendBatch({fileRecord(1, "/r/a", "/r", 5),
                         fileRecord(2, "/r/b", "/r", std::numeric_limits<int64_t>::max())});
    EXPECT_EQ(store->lists().info(writer->listID()).totalBytes,
              std::numeric_limits<int64_t>::max());
    writer->finish();
    EXPECT_EQ(count("SELECT total_bytes FROM folder"), std::numeric_limits<int64_t>::max());
}

TEST_F(ListWriterTest, StructureRegistersRootsAndFolders) {
    // Made without roots, since addStructure supplies them.
    auto writer = makeWriter({});
    ScanStructure s;
    s.roots = {{FilePath("/r/"), true}, {FilePath("/u/a.txt"), false}};
    // The number is an index into the roots above and the last value marks a package. /u/zz names
    // root 1, which is a file, so no folder row comes of it.
    s.folders = {{FilePath("/r/a/b"), 0, false},
                 {FilePath("/r/p.app"), 0, true},
                 {FilePath("/u/zz"), 1, false}};
    s.unreadableFolders = {"/r/locked/"};
    writer->addStructure(s);
    ListID list = writer->listID();
    EXPECT_EQ(folderRow(list, "/r")->flags, 2);
    EXPECT_EQ(folderRow(list, "/u")->flags, 4);
    // Only /r/a/b was given; the missing level between it and the root is filled in.
    EXPECT_EQ(folderRow(list, "/r/a")->depth, 1);
    EXPECT_EQ(folderRow(list, "/r/a/b")->depth, 2);
    EXPECT_EQ(folderRow(list, "/r/p.app")->flags, 1);
    EXPECT_FALSE(folderRow(list, "/u/zz"));
    KelvaneInfo info = store->lists().info(list);
    // /r, /u, /r/a, /r/a/b and /r/p.app.
    EXPECT_EQ(info.folderCount, 5);
    // Roots keep their trailing slash as given, whereas unreadable folders lose theirs.
    EXPECT_EQ(info.roots, (std::vector<FilePath>{FilePath("/r/"), FilePath("/u/a.txt")}));
    EXPECT_EQ(value<std::string>("SELECT unreadable FROM list"), "[\"/r/locked\"]");
    // The cached roots must change together with the stored ones, or later reads would work with
    // the empty list from creation.
    EXPECT_EQ(*store->rootsCache().cachedRoots(list), info.roots);
}

TEST_F(ListWriterTest, VolumesAreStoredOnce) {
    auto writer = makeWriter();
    FileRecord a = fileRecord(1, "/r/a", "/r");
    a.identity = FileIdentity{11, std::string("UUID-1"), true};
    FileRecord b = fileRecord(2, "/r/b", "/r");
    b.identity = FileIdentity{12, std::string("UUID-1"), true};
    FileRecord c = fileRecord(3, "/r/c", "/r");
    // An inode with all 64 bits set. SQLite integers are signed, so it is stored as -1 and must
    // not be mistaken for a missing inode.
    c.identity = FileIdentity{uint64_t(-1), std::nullopt, false};
    writer->appendBatch({a, b, c});
    // The first two files share entry 0 and the third refers to entry 1. A volume without a UUID
    // has the key left out.
    EXPECT_EQ(value<std::string>("SELECT volumes FROM list"),
              "[{\"uuid\":\"UUID-1\",\"local\":true},{\"local\":false}]");
    EXPECT_EQ(count("SELECT vol FROM file WHERE inode = -1"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM file WHERE inode IS NULL"), 0);
    store->performRead([&](db::Connection& conn) {
        // The file's inode and its volume index together rebuild the full identity.
        EXPECT_EQ(store->rootsCache().volume(writer->listID(), 11, 0, conn), a.identity);
    });
}

TEST_F(ListWriterTest, FinishingMakesIndexesFromTheThreshold) {
    auto options = testOptions();
    options.indexThreshold = 10;
    open(options);
    // One row below the threshold and exactly on it, to show that the threshold itself already
    // makes indexes.
    for (int rows : {9, 10}) {
        auto writer = makeWriter();
        std::vector<FileRecord> batch{folderRecord(0, "/r", "/r")};  // folder rows count too
        for (int i = 1; i < rows; ++i)
            batch.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r", i));
        writer->appendBatch(batch);
        // Started after the batch, and anew for each list, so the statement counts belong to this
        // finish alone.
        testing::WriterTrace trace(*store);
        KelvaneInfo info = writer->finish();
        ListID list = writer->listID();
        std::string id = std::to_string(list.rawValue);
        EXPECT_EQ(info.isIndexed, rows == 10);
        EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name IN ('file_namekey_L" + id +
                        "', 'file_size_L" + id + "', 'file_date_L" + id + "', 'file_sizedown_L" +
                        id + "', 'file_attrs_L" + id + "', 'file_infolder_L" + id + "')"),
                  rows == 10 ? 6 : 0);
        EXPECT_EQ(trace.count("file_names_L"), 0u) << "names have no index";
        EXPECT_EQ(trace.count("ANALYZE file_"), rows == 10 ? 6u : 0u);
        EXPECT_EQ(trace.count("PRAGMA analysis_limit = 1000"), rows == 10 ? 1u : 0u);
        EXPECT_EQ(info.rowCount, rows);
        EXPECT_EQ(info.folderRowCount, 1);
        EXPECT_EQ(info.folderCount, 1);
        EXPECT_EQ(info.state, KelvaneInfo::State::finished);
        EXPECT_TRUE(info.finished.has_value());
    }
    // The index covers one list's ids: for list 7 from 7 × 2^32 = 30064771072 to 8 × 2^32 − 1 =
    // 34359738367.
    EXPECT_EQ(perListIndexStatement(ListID(7), 0),
              "CREATE INDEX IF NOT EXISTS file_namekey_L7 ON file(name_key) WHERE id BETWEEN "
              "30064771072 AND "
              "34359738367");
    store->integrityCheck();
}

TEST_F(ListWriterTest, CancellingKeepsOrDeletes) {
    auto keep = makeWriter();
    keep->appendBatch({folderRecord(0, "/r", "/r"), fileRecord(1, "/r/a/b", "/r", 3)});
    keep->cancel(true);
    KelvaneInfo info = store->lists().info(keep->listID());
    EXPECT_EQ(info.state, KelvaneInfo::State::cancelled);
    EXPECT_FALSE(info.isIndexed);
    // The file lies in /r/a, so a count of 1 at /r shows that a kept list gets its folder totals,
    // subfolders included.
    EXPECT_EQ(count("SELECT total_files FROM folder WHERE path = '/r'"), 1);

    auto drop = makeWriter();
    drop->appendBatch({folderRecord(0, "/r", "/r"), fileRecord(1, "/r/a/b", "/r", 3)});
    ListID dropped = drop->listID();
    drop->cancel(false);
    EXPECT_THROW(store->lists().info(dropped), FileStoreError);
    // File rows are found by the id range of their list, folder rows by their list_id column.
    std::string range = listRangeCondition(dropped);
    EXPECT_EQ(count("SELECT count(*) FROM file WHERE " + range), 0);
    EXPECT_EQ(
        count("SELECT count(*) FROM folder WHERE list_id = " + std::to_string(dropped.rawValue)),
        0);
    EXPECT_FALSE(store->rootsCache().cachedRoots(dropped).has_value());
    store->integrityCheck();
}

// Deleting a list while it is being written: the writer's later writes are
// refused, so the purge leaves nothing of the list behind.
TEST_F(ListWriterTest, AListDeletedWhileWrittenTakesNoMoreRows) {
    auto writer = makeWriter();
    writer->appendBatch({folderRecord(0, "/r", "/r"), fileRecord(1, "/r/a", "/r", 3)});
    ListID list = writer->listID();
    store->lists().deleteList(list);
    try {
        writer->appendBatch({fileRecord(2, "/r/b", "/r", 3)});
        FAIL();
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e.kind(), FileStoreError::Kind::listNotFound);
    }
    // The list is gone for the writer, so cancel throws here too, unlike the silent cancel after a
    // successful finish.
    EXPECT_THROW(writer->finish(), FileStoreError);
    EXPECT_THROW(writer->cancel(false), FileStoreError);  // the purge owns the list now
    // The rows are removed in the background, so they can be counted only once the purge is done.
    store->lists().waitForBackgroundPurge();
    EXPECT_EQ(count("SELECT count(*) FROM file WHERE " + listRangeCondition(list)), 0);
    EXPECT_EQ(count("SELECT count(*) FROM list"), 0);
    store->integrityCheck();
}

TEST_F(ListWriterTest, AFailedFinishIsCleanedUpAtStartUp) {
    auto writer = makeWriter();
    writer->appendBatch({fileRecord(1, "/r/a", "/r")});
    ListID list = writer->listID();
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET state = 3 WHERE id = ?", list.rawValue);  // deleted meanwhile
    });
    EXPECT_THROW(writer->finish(), FileStoreError);
    // The failed finish has already closed the writer, so cancelling neither throws nor keeps the
    // list.
    writer->cancel(true);  // closed: does nothing

    // A finish that fails inside its write deletes the list ...
    auto deleted = makeWriter();
    deleted->appendBatch({fileRecord(1, "/r/a", "/r")});
    store->performWrite([](db::Connection& c) {
        // Fires only for updates that set the state column. Creating lists and appending batches
        // therefore still work, and it is finish's own change of state that aborts.
        c.execute(
            "CREATE TRIGGER no_finish BEFORE UPDATE OF state ON list BEGIN SELECT RAISE(ABORT, "
            "'no'); END");
    });
    EXPECT_THROW(deleted->finish(), db::DatabaseError);
    EXPECT_THROW(store->lists().info(deleted->listID()), FileStoreError);

    // ... or, when even the delete fails, leaves it scanning ...
    auto second = makeWriter();
    second->appendBatch({fileRecord(1, "/r/a", "/r")});
    store->performWrite([](db::Connection& c) {
        // Blocks the clean-up as well. no_finish is still in place, so this finish fails first at
        // the state change and then at the delete, and the first error is still a DatabaseError.
        c.execute(
            "CREATE TRIGGER no_delete BEFORE DELETE ON list BEGIN SELECT RAISE(ABORT, 'no'); END");
    });
    EXPECT_THROW(second->finish(), db::DatabaseError);
    EXPECT_EQ(store->lists().info(second->listID()).state, KelvaneInfo::State::scanning);
    // Both triggers have to go before the clean-up, which would otherwise run into them itself.
    store->performWrite([](db::Connection& c) {
        c.execute("DROP TRIGGER no_finish");
        c.execute("DROP TRIGGER no_delete");
    });
    // ... which the start-up clean-up removes, even when asked to keep it.
    std::vector<ListID> marked = store->lists().discardUnsavedLists({second->listID()}, false);
    // Only the list left scanning is reported; the first one, set to state 3 by hand, is not.
    EXPECT_EQ(marked, std::vector<ListID>{second->listID()});
}

}  // namespace
}  // namespace kel

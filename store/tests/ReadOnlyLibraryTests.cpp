// Opening a library only to read it: nothing written, nothing made beside
// it where that would hurt, and plain sentences where a write is asked of a
// library that can't take one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "store/db/DatabasePool.h"
#include "store/db/Migrator.h"
#include "store/db/ReadOnlyOpening.h"
#include "store/types/FileStoreError.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::WithoutPermissionOverride;

// Gathers the bare names of a folder's direct entries. A set compares equal whatever order the
// iterator delivers, so a snapshot taken before an action can be checked against one taken after
// it.
std::set<std::string> namesIn(const FilePath& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.bytes()))
        names.insert(entry.path().filename().string());
    return names;
}

// Uses lstat, so a symbolic link counts as existing even if its target is gone. Any failure of the
// call reads as absence.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Gives each test a library holding one list of two records. SetUp's store is a local variable, so
// the test body opens the library anew, in the mode it wants to examine.
class ReadOnlyLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto store = FileStore::open(library, testing::testOptions());
        list = testing::writeList(store, {testing::fileRecord(1, "/r/a.txt", "/r", 10),
                                          testing::fileRecord(2, "/r/b.txt", "/r", 20)});
    }
    // Runs before the folder member is destroyed, also after a failed assertion. Entries can't be
    // removed from a 0555 folder, and TemporaryFolder ignores removal errors, so without this the
    // folder would silently stay behind.
    void TearDown() override {
        ::chmod(folder.path().c_str(), 0755);
        ::chmod(library.c_str(), 0644);
    }
    // The library's folder and file as an ordinary user finds them.
    void makeReadOnly(bool folderToo) {
        // A failed ASSERT leaves just this helper, not the calling test, which would go on with
        // the old modes.
        ASSERT_EQ(::chmod(library.c_str(), 0444), 0);
        if (folderToo) ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    }

    // Must be declared before the library path, whose initializer calls it.
    testing::TemporaryFolder folder;
    FilePath library = folder.file("Library.sqlite");
    ListID list;
};

TEST_F(ReadOnlyLibraryTest, AReadOnlyFolderAndFileAreReadAndNothingAppears) {
    const std::set<std::string> before = namesIn(folder.path());
    makeReadOnly(true);
    // Permission bits don't hold back root, so the modes set above count only while that override
    // is absent.
    WithoutPermissionOverride ordinaryUser;
    auto store = FileStore::openToRead(library, testing::testOptions());
    EXPECT_TRUE(store->isReadOnly());
    std::vector<KelvaneInfo> lists = store->lists().all();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].rowCount, 2);
    EXPECT_EQ(testing::recordNumbers(store->views().viewIDs(testing::viewOf(list))),
              (std::vector<int64_t>{1, 2}));
    try {
        store->performWrite([](db::Connection& c) { c.execute("DELETE FROM list"); });
        FAIL() << "a read-only store wrote";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.kind(), db::DatabaseError::Kind::readOnly);
        // The error text must not repeat the SQL that was refused.
        EXPECT_EQ(std::string(e.what()).find("DELETE"), std::string::npos);
    }
    // Closes the store first, so files that live only as long as its connections don't enter the
    // comparison.
    store.reset();
    EXPECT_EQ(namesIn(folder.path()), before);
}

TEST_F(ReadOnlyLibraryTest, AWritableLibraryIsReadWithoutChangesAndLeftAsItWas) {
    const std::set<std::string> before = namesIn(folder.path());
    {
        auto store = FileStore::openToRead(library, testing::testOptions());
        EXPECT_EQ(store->lists().all().size(), 1u);
        // Not even the connection's own SQL can change it.
        EXPECT_THROW(store->performRead([](db::Connection& c) { c.execute("DELETE FROM list"); }),
                     db::DatabaseError);
        EXPECT_EQ(store->lists().all().size(), 1u);
    }
    // The log files the reading made are gone with it.
    EXPECT_EQ(namesIn(folder.path()), before);
}

TEST_F(ReadOnlyLibraryTest, AReadOnlyFileInAWritableFolderGetsNoLogFiles) {
    // The folder stays at 0755, so log files could be created here. SQLite gives them the database
    // file's own mode, in this case 0444.
    makeReadOnly(false);
    {
        WithoutPermissionOverride ordinaryUser;
        // Declared after the permission guard and thus destroyed before it, so closing the store
        // also happens as an ordinary user.
        auto store = FileStore::openToRead(library, testing::testOptions());
        EXPECT_EQ(store->lists().all().size(), 1u);
    }
    // Log files made now would be read-only and stop the next writer.
    EXPECT_FALSE(exists(library.bytes() + "-wal"));
    EXPECT_FALSE(exists(library.bytes() + "-shm"));
}

TEST_F(ReadOnlyLibraryTest, OpeningAReadOnlyLibraryToWriteSaysItIsReadOnly) {
    makeReadOnly(false);
    WithoutPermissionOverride ordinaryUser;
    try {
        FileStore::open(library, testing::testOptions());
        FAIL() << "a read-only library opened for writing";
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e.kind(), FileStoreError::Kind::readOnlyLibrary);
        EXPECT_EQ(e.message(),
                  "The library " + library.text() + " is read-only, so it can\u2019t be changed.");
    }
    EXPECT_FALSE(exists(library.bytes() + "-wal"));
    EXPECT_FALSE(exists(library.bytes() + "-shm"));
}

TEST_F(ReadOnlyLibraryTest, ALibraryThatNeedsAMigrationIsNotMigratedByAReader) {
    const std::vector<std::string> all = FileStore::migrator(false).identifiers();
    // Calling back() on an empty vector is undefined, so the test has to stop here if there are no
    // migrations.
    ASSERT_FALSE(all.empty());
    {
        auto store = FileStore::open(library, testing::testOptions());
        store->performWrite([&](db::Connection& c) {
            // Takes away just the record of the last migration. The library then looks one step
            // behind, though its tables are unchanged.
            c.run("DELETE FROM kel_migration WHERE identifier = ?", all.back());
        });
    }
    try {
        FileStore::openToRead(library, testing::testOptions());
        FAIL() << "an outdated library opened to read";
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e.kind(), FileStoreError::Kind::outdatedLibrary);
    }
    // Still unrecorded: the reader ran nothing.
    auto pool = std::make_unique<db::DatabasePool>(library, db::PoolConfiguration{});
    std::vector<std::string> applied =
        pool->read([](db::Connection& c) { return db::Migrator::appliedIdentifiers(c); });
    // Had the reader migrated the library, the identifier would be recorded again and the count
    // would be 1.
    EXPECT_EQ(std::count(applied.begin(), applied.end(), all.back()), 0);
}

TEST(ReadOnlyPool, NeitherSwitchesTheJournalNorWrites) {
    testing::TemporaryFolder folder;
    const FilePath path = folder.file("plain.sqlite");
    {
        auto c = db::Connection::open(path, db::ConnectionOptions{});
        c->execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2)");
    }
    db::PoolConfiguration configuration;
    configuration.readOnly = true;
    db::DatabasePool pool(path, configuration);
    EXPECT_TRUE(pool.isReadOnly());
    EXPECT_EQ(
        pool.read([](db::Connection& c) { return c.fetchValue<int64_t>("SELECT sum(v) FROM t"); }),
        3);
    // A new SQLite database starts in the rollback mode named "delete". Seeing it here shows that
    // opening the pool did not switch the file to WAL.
    EXPECT_EQ(pool.read([](db::Connection& c) {
        return c.fetchValue<std::string>("PRAGMA journal_mode");
    }),
              "delete");
    EXPECT_THROW(pool.write([](db::Connection& c) { c.execute("DELETE FROM t"); }),
                 db::DatabaseError);
    EXPECT_FALSE(exists(path.bytes() + "-wal"));
}

TEST(ReadOnlyPool, AMissingFileIsNotCreated) {
    testing::TemporaryFolder folder;
    const FilePath path = folder.file("none.sqlite");
    db::PoolConfiguration configuration;
    configuration.readOnly = true;
    db::DatabasePool pool(path, configuration);
    // The constructor stands outside this check, so a missing file has to surface at the first
    // read. Had an empty database been created instead, tableExists would have had something to
    // query.
    EXPECT_THROW(pool.read([](db::Connection& c) { return c.tableExists("t"); }),
                 db::DatabaseError);
    EXPECT_FALSE(exists(path.bytes()));
}

TEST(ReadOnlyPool, ANameThatLooksLikeURIPartsIsReadWithoutTheLog) {
    testing::TemporaryFolder folder;
    // Percent signs, question marks, hashes, spaces and a byte that is no
    // UTF-8 stay part of the name; a doubled slash names no host.
    const FilePath inner = folder.file("we?ird #%41 na\xFFme");
    ASSERT_EQ(::mkdir(inner.c_str(), 0755), 0);
    // Read as a raw file URI, this path would go wrong in several places: the doubled slash would
    // introduce a host, %41 would turn into A, and the first question mark would end the path.
    const FilePath path("/" + folder.path().bytes() + "/we?ird #%41 na\xFFme/x.sqlite?mode=rw");
    {
        auto c = db::Connection::open(path, db::ConnectionOptions{});
        // WAL mode is stored in the database file, so it still applies when the pool opens it
        // later.
        c->execute("PRAGMA journal_mode = WAL; CREATE TABLE t (v); INSERT INTO t VALUES (7)");
    }
    // With the folder closed to new entries, the log files a WAL database normally needs can't be
    // made, which is why the reader is expected to be immutable.
    ASSERT_EQ(::chmod(inner.c_str(), 0555), 0);
    {
        WithoutPermissionOverride ordinaryUser;
        db::PoolConfiguration configuration;
        configuration.readOnly = true;
        db::DatabasePool pool(path, configuration);
        EXPECT_TRUE(pool.readerOptions().immutable);
        EXPECT_EQ(
            pool.read([](db::Connection& c) { return c.fetchValue<int64_t>("SELECT v FROM t"); }),
            7);
    }
    ::chmod(inner.c_str(), 0755);
}

TEST(ReadOnlyOpening, TheLogIsSharedUnlessItCanNeitherBeMadeNorFound) {
    testing::TemporaryFolder folder;
    const FilePath path = folder.file("x.sqlite");
    {
        auto c = db::Connection::open(path, db::ConnectionOptions{});
        c->execute("PRAGMA journal_mode = WAL; CREATE TABLE t (v)");
    }
    struct Case {
        mode_t folderMode, fileMode;
        bool log;
        db::ReadOnlyMode expected;
    };
    // In these rows a writable folder and file give queryOnly, with or without a log. If either is
    // read-only, existing log files give shared and missing ones give immutable.
    const Case cases[] = {
        {0755, 0644, false, db::ReadOnlyMode::queryOnly},
        {0755, 0644, true, db::ReadOnlyMode::queryOnly},
        {0755, 0444, false, db::ReadOnlyMode::immutable},
        {0555, 0644, false, db::ReadOnlyMode::immutable},
        {0555, 0444, false, db::ReadOnlyMode::immutable},
        {0555, 0444, true, db::ReadOnlyMode::shared},
        {0755, 0444, true, db::ReadOnlyMode::shared},
    };
    for (const Case& c : cases) {
        // The modes print in decimal: 0755 with 0444 shows as "493 292".
        SCOPED_TRACE(std::to_string(c.folderMode) + " " + std::to_string(c.fileMode) +
                     (c.log ? " with log" : ""));
        ::chmod(folder.path().c_str(), 0755);
        ::unlink((path.bytes() + "-wal").c_str());
        ::unlink((path.bytes() + "-shm").c_str());
        // Must come before the modes are lowered, because a 0555 folder takes no new files.
        if (c.log) {
            testing::writeFile(FilePath(path.bytes() + "-wal"), "");
            testing::writeFile(FilePath(path.bytes() + "-shm"), "");
        }
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(folder.path().c_str(), c.folderMode), 0);
        // Lasts for one pass, so the next pass resets modes and files without it.
        WithoutPermissionOverride ordinaryUser;
        EXPECT_EQ(db::readOnlyModeFor(path), c.expected);
    }
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(path.c_str(), 0644);
}

}  // namespace
}  // namespace kel

// A library on a disk with no room left. SQLite is given a file system
// (a VFS wrapped around the real one) where every write, truncation and
// growth of the log's shared-memory index fails as a full disk fails it,
// with ENOSPC: the error names the cause in the user's words, and the
// library can still be read, without making any file beside it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "store/db/DatabaseError.h"
#include "store/write/ListWriter.h"
#include "testing/HistoryTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;

// ---- A VFS whose disk is full ----

struct FullDiskFile {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the same allocation
};

sqlite3_vfs* fullDiskReal = nullptr;
// Bytes the disk may still grow files by; negative: no limit.
int64_t fullDiskRoom = -1;

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<FullDiskFile*>(file)->real;
}

int fullDiskNoRoom(int code) {
    errno = ENOSPC;
    return code;
}

// Takes `growth` bytes of the room left; false when there isn't as much.
bool fullDiskTake(sqlite3_int64 growth) {
    if (growth <= 0 || fullDiskRoom < 0) return true;
    if (growth > fullDiskRoom) return false;
    fullDiskRoom -= growth;
    return true;
}

int fdClose(sqlite3_file* f) {
    const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int fdRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
}
// Writes within a file's size land; growing it takes room a full disk
// doesn't have.
int fdWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    sqlite3_int64 size = 0;
    realOf(f)->pMethods->xFileSize(realOf(f), &size);
    if (!fullDiskTake(o + n - size)) return fullDiskNoRoom(SQLITE_FULL);
    return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
}
int fdTruncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_int64 now = 0;
    realOf(f)->pMethods->xFileSize(realOf(f), &now);
    if (!fullDiskTake(size - now)) return fullDiskNoRoom(SQLITE_IOERR_TRUNCATE);
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fdSync(sqlite3_file* f, int flags) {
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fdFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fdLock(sqlite3_file* f, int l) {
    return realOf(f)->pMethods->xLock(realOf(f), l);
}
int fdUnlock(sqlite3_file* f, int l) {
    return realOf(f)->pMethods->xUnlock(realOf(f), l);
}
int fdCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fdFileControl(sqlite3_file* f, int op, void* arg) {
    // Space is never reserved ahead on a disk with little room.
    if (op == SQLITE_FCNTL_SIZE_HINT && fullDiskRoom >= 0) return SQLITE_OK;
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fdSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fdDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int fdShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    if (fullDiskRoom < 0) return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
    // A region that exists is mapped; the index file can't grow: the error
    // SQLite reports for a full disk.
    const int rc = realOf(f)->pMethods->xShmMap(realOf(f), region, size, 0, out);
    if (rc != SQLITE_OK || *out || !extend) return rc;
    return fullDiskNoRoom(SQLITE_IOERR_SHMSIZE);
}
int fdShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fdShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int fdShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int fdFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
    *out = nullptr;  // no memory mapping: every read goes through xRead
    return SQLITE_OK;
}
int fdUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return SQLITE_OK;
}

const sqlite3_io_methods fullDiskMethods = {3,
                                            fdClose,
                                            fdRead,
                                            fdWrite,
                                            fdTruncate,
                                            fdSync,
                                            fdFileSize,
                                            fdLock,
                                            fdUnlock,
                                            fdCheckReservedLock,
                                            fdFileControl,
                                            fdSectorSize,
                                            fdDeviceCharacteristics,
                                            fdShmMap,
                                            fdShmLock,
                                            fdShmBarrier,
                                            fdShmUnmap,
                                            fdFetch,
                                            fdUnfetch};

int fdOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<FullDiskFile*>(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->base.pMethods = nullptr;
    const int rc = fullDiskReal->xOpen(fullDiskReal, name, shim->real, flags, outFlags);
    if (rc == SQLITE_OK && shim->real->pMethods) shim->base.pMethods = &fullDiskMethods;
    return rc;
}
int fdDelete(sqlite3_vfs*, const char* name, int sync) {
    return fullDiskReal->xDelete(fullDiskReal, name, sync);
}
int fdAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return fullDiskReal->xAccess(fullDiskReal, name, flags, out);
}
int fdFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return fullDiskReal->xFullPathname(fullDiskReal, name, n, out);
}
int fdRandomness(sqlite3_vfs*, int n, char* out) {
    return fullDiskReal->xRandomness(fullDiskReal, n, out);
}
int fdSleep(sqlite3_vfs*, int micro) {
    return fullDiskReal->xSleep(fullDiskReal, micro);
}
int fdCurrentTime(sqlite3_vfs*, double* out) {
    return fullDiskReal->xCurrentTime(fullDiskReal, out);
}
int fdGetLastError(sqlite3_vfs*, int n, char* out) {
    return fullDiskReal->xGetLastError(fullDiskReal, n, out);
}
int fdCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return fullDiskReal->xCurrentTimeInt64(fullDiskReal, out);
}

// The disk as SQLite's default file system while this lives: with `room`
// bytes left to grow files by (none at first).
class FullDisk {
  public:
    explicit FullDisk(int64_t room = 0) {
        fullDiskRoom = room;
        fullDiskReal = sqlite3_vfs_find("unix");
        std::memset(&vfs_, 0, sizeof vfs_);
        vfs_.iVersion = 2;
        vfs_.szOsFile = int(sizeof(FullDiskFile)) + fullDiskReal->szOsFile;
        vfs_.mxPathname = fullDiskReal->mxPathname;
        vfs_.zName = "kel-full-disk";
        vfs_.xOpen = fdOpen;
        vfs_.xDelete = fdDelete;
        vfs_.xAccess = fdAccess;
        vfs_.xFullPathname = fdFullPathname;
        vfs_.xRandomness = fdRandomness;
        vfs_.xSleep = fdSleep;
        vfs_.xCurrentTime = fdCurrentTime;
        vfs_.xGetLastError = fdGetLastError;
        vfs_.xCurrentTimeInt64 = fdCurrentTimeInt64;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FullDisk() {
        fullDiskRoom = -1;
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(fullDiskReal, 1);
    }

    // Only `room` more bytes fit; negative: no limit.
    void leaveRoom(int64_t room) { fullDiskRoom = room; }

  private:
    sqlite3_vfs vfs_;
};

bool besideExists(const FilePath& library, const char* suffix) {
    struct stat st;
    return ::lstat((library.bytes() + suffix).c_str(), &st) == 0;
}

TEST(FullDisk, TheCauseIsNamedAndTheLibraryIsStillRead) {
    testing::TemporaryFolder folder;
    const FilePath path = folder.file("Library.sqlite");
    {
        auto store = FileStore::open(path, testing::testOptions());
        std::vector<FileRecord> records;
        for (int i = 1; i <= 500; ++i)
            records.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r", i));
        testing::writeList(store, records);
    }
    ASSERT_FALSE(besideExists(path, "-wal"));
    FullDisk full;

    // Opened to write: the error is the full disk, in the user's words.
    try {
        FileStore::open(path, testing::testOptions());
        ADD_FAILURE() << "the library opened for writing on a full disk";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "There is no space left on the disk that holds the library.");
    }

    // Opened to read: the lists and their rows, though the log's index
    // can't be made.
    std::shared_ptr<FileStore> store = FileStore::openToRead(path, testing::testOptions());
    const std::vector<KelvaneInfo> lists = store->lists().all();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].rowCount, 500);
    EXPECT_EQ(store->views().allRecords(lists[0].id).size(), 500u);
}

TEST(FullDisk, OnlyTheErrorsOfAFullDiskAreCalledSo) {
    struct Case {
        int code;
        int systemError;
        bool noSpace;
    };
    const Case cases[] = {
        {SQLITE_FULL, 0, true},
        {SQLITE_IOERR_WRITE, ENOSPC, true},
        {SQLITE_IOERR_FSYNC, EDQUOT, true},
        {SQLITE_IOERR_SHMSIZE, 0, true},
        {SQLITE_IOERR_READ, EIO, false},
        {SQLITE_BUSY, ENOSPC, false},
        {SQLITE_CORRUPT, 0, false},
    };
    for (const Case& c : cases) {
        const db::DatabaseError e = db::DatabaseError::sqlite(c.code, "", {}, c.systemError);
        EXPECT_EQ(e.isNoSpace(), c.noSpace) << c.code;
        EXPECT_EQ(
            std::string(e.what()) == "There is no space left on the disk that holds the library.",
            c.noSpace)
            << e.what();
    }
}

// A scan that runs out of room can't delete its rows (that takes room in
// the log too): its list is marked deleted instead, one row's change, so it
// is gone at once rather than at the next start.
TEST(FullDisk, AScanThatRunsOutOfRoomLeavesNoHalfList) {
    testing::TemporaryFolder folder;
    const FilePath path = folder.file("Library.sqlite");
    FullDisk disk(-1);
    auto store = FileStore::open(path, testing::testOptions());
    auto writer =
        store->lists().makeListWriter("Half", testing::profileNamed("Default"), {FilePath("/r")},
                                      std::nullopt, "test", TimePoint::fromReferenceSeconds(100));
    ScanStructure structure;
    structure.roots.push_back({FilePath("/r"), true});
    writer->addStructure(structure);
    std::vector<FileRecord> records;
    for (int i = 1; i <= 20000; ++i)
        records.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r", i));
    writer->appendBatch(records);
    ASSERT_EQ(store->lists().all().size(), 1u);
    store->checkpoint(db::CheckpointMode::truncate);

    // The disk fills: what is left takes some of the log, not every page of
    // twenty thousand rows.
    disk.leaveRoom(64 * 1024);
    EXPECT_NO_THROW(writer->cancel(false));
    EXPECT_TRUE(store->lists().all().empty());
    disk.leaveRoom(-1);
    store->lists().waitForBackgroundPurge();
    EXPECT_TRUE(store->integrityProblems().empty());
}

}  // namespace
}  // namespace kel

// Tracked folders: canonical paths and identity, registering and finding a
// folder (by path, and by volume UUID and inode on removable volumes),
// reading, changing, summaries, and deleting a folder with or without its
// scans.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "model/ReachablePath.h"
#include "store/history/FolderIdentity.h"
#include "store/history/StorageInfo.h"
#include "store/history/TrackedFolder.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "testing/DeepTree.h"
#include "testing/HistoryTestSupport.h"

namespace kel {
namespace {

using testing::historyErrorOf;
using testing::HistoryStoreTest;
using testing::ListSpec;
using testing::profileNamed;

// Two ways of making rows are used here. track() goes through the public call with folders that
// exist on disk, while insertFolder stores a row directly, so paths, volumes and inodes can be
// invented.
class TrackedFolders : public HistoryStoreTest {
  protected:
    // A real folder under the test's temporary folder.
    FilePath makeFolder(const std::string& name) {
        // The canonical path is returned because the temporary folder may itself be reached
        // through a symbolic link. Stored paths are canonical, and a comparison with the plain one
        // could fail.
        std::filesystem::create_directories(std::filesystem::path(folder.path().bytes()) / name);
        return canonicalFolderPath(folder.file(name));
    }
    // Registers without a name or a bookmark. When the folder is already tracked, the existing
    // record comes back and the retention passed here has no effect.
    TrackedFolder track(const FilePath& path, const ScanProfile& profile = profileNamed("Default"),
                        int64_t retention = 10) {
        return store->history().trackFolder(path, profile, std::nullopt, std::nullopt, retention);
    }
    // Runs in a write because finding a folder by its identity also updates the path in its row.
    // The identity is passed in, so no real removable volume is needed.
    std::optional<TrackedFolder> find(const std::string& path, const ScanProfile& profile,
                                      std::optional<FolderIdentity> identity) {
        return store->performWrite([&](db::Connection& c) {
            return History::findTrackedFolder(c, FilePath(path), profile, identity);
        });
    }
    // Reads the row again, to show that a new path was stored and not merely set in the returned
    // record.
    std::string storedPath(TrackedFolderID id) {
        return store->history().trackedFolder(id).path.bytes();
    }
};

TEST(FolderPaths, CanonicalFolderPath) {
    testing::TemporaryFolder t;
    std::filesystem::create_directories(std::filesystem::path(t.path().bytes()) / "real" / "inner");
    std::filesystem::create_directory_symlink(std::filesystem::path(t.path().bytes()) / "real",
                                              std::filesystem::path(t.path().bytes()) / "link");
    FilePath real = canonicalFolderPath(t.file("real"));
    // The last byte is the final letter of \"real\", so no slash is left at the end.
    EXPECT_EQ(real.bytes().back(), 'l');
    EXPECT_EQ(canonicalFolderPath(FilePath(real.bytes() + "///")), real);
    EXPECT_EQ(canonicalFolderPath(t.file("link")), real);
    // The inner folder was created above so that the \"..\" can be resolved on disk.
    EXPECT_EQ(canonicalFolderPath(FilePath(real.bytes() + "/inner/../")), real);
    // The root is the one path whose slash must stay; stripping it would leave an empty path.
    EXPECT_EQ(canonicalFolderPath(FilePath("/")), FilePath("/"));
    // A folder that is not there keeps its standardized, stripped form.
    EXPECT_EQ(canonicalFolderPath(FilePath("/no/such/./folder//")), FilePath("/no/such/folder"));
}

TEST(FolderPaths, IdentityAndRemovableLocations) {
    testing::TemporaryFolder t;
    struct stat st;
    ASSERT_EQ(::stat(t.path().c_str(), &st), 0);
    std::optional<FolderIdentity> identity = folderIdentity(FilePath(t.path().bytes()));
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->fileID, uint64_t(st.st_ino));
    EXPECT_FALSE(folderIdentity(FilePath("/no/such/folder")).has_value());

    // The answer depends on the text of the path: none of these folders has to exist on the
    // machine that runs the test.
    for (const char* path : {"/Volumes/Disk/Shots", "/media/me/Disk/Shots",
                             "/run/media/me/Disk/Shots", "/mnt/usb/Shots"})
        EXPECT_TRUE(isOnRemovableVolumePath(FilePath(path))) << path;
    // The folders that hold the mount points do not count themselves, and a name that just begins
    // alike, such as /mediafiles, must not match /media.
    for (const char* path : {"/home/me/Shots", "/Volumes", "/mediafiles/x", "/mnt", "/"})
        EXPECT_FALSE(isOnRemovableVolumePath(FilePath(path))) << path;
}

// A folder deeper than the system takes in one path resolves and has an
// identity as a shallow one does.
TEST(FolderPaths, DeepFoldersResolveAndHaveAnIdentity) {
    testing::TemporaryFolder t;
    // More than 5000 bytes exceeds the usual limit for one path in a system call, 4096 on Linux
    // and 1024 on macOS. The names of 200 bytes stay below the common limit of 255 for a single
    // name.
    const FilePath deep = testing::makeDeepFolders(t.path(), 5000, std::string(200, 'd'));
    // Must exist for the \"/inner/..\" check below to resolve on disk.
    testing::makeDeepFolder(deep.appending("inner"));
    const FilePath real = canonicalFolderPath(deep);
    ASSERT_GT(real.bytes().size(), 5000u);
    EXPECT_EQ(canonicalFolderPath(FilePath(deep.bytes() + "//")), real);
    EXPECT_EQ(canonicalFolderPath(FilePath(deep.bytes() + "/inner/..")), real);
    struct stat st;
    // A plain ::stat would refuse a path of this length, so the expected inode is read through
    // statPath.
    ASSERT_EQ(statPath(deep, st, true), 0);
    const std::optional<FolderIdentity> identity = folderIdentity(deep);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->fileID, uint64_t(st.st_ino));
}

TEST_F(TrackedFolders, RegisteringFindsTheSameFolderAgain) {
    FilePath shots = makeFolder("Shots");
    std::filesystem::create_directory_symlink(
        shots.bytes(), std::filesystem::path(folder.path().bytes()) / "ShotsLink");

    TrackedFolder first = store->history().trackFolder(shots, profileNamed("Default"),
                                                       std::string("Mine"), db::Bytes{1, 2, 3}, 5);
    EXPECT_EQ(first.name, "Mine");
    EXPECT_EQ(first.path, shots);
    // The path is stored without a trailing slash, and url() adds one.
    EXPECT_EQ(first.url(), FilePath(shots.bytes() + "/"));
    EXPECT_EQ(first.bookmark, (db::Bytes{1, 2, 3}));
    EXPECT_EQ(first.retention, 5);
    struct stat st;
    ASSERT_EQ(::stat(shots.c_str(), &st), 0);
    EXPECT_EQ(first.rootFileID, uint64_t(st.st_ino));

    // Trailing slash, a link to it, another name, bookmark and retention:
    // the folder comes back as stored.
    EXPECT_EQ(track(FilePath(shots.bytes() + "/"), profileNamed("Other"), 20), first);
    // The link resolves to the folder's real path before the search, so no second row is made. The
    // whole record is compared, which also shows that the name and bookmark of the first call were
    // kept.
    EXPECT_EQ(track(folder.file("ShotsLink")), first);
    EXPECT_EQ(count("SELECT count(*) FROM tracked_folder"), 1);
}

TEST_F(TrackedFolders, ProfilesThatListOtherFilesMakeAnotherFolder) {
    FilePath shots = makeFolder("Shots");
    TrackedFolder plain = track(shots);

    // These three options add detail or folder rows but leave the set of listed files as it is.
    // The profile therefore counts as the same, and the existing folder is returned.
    ScanProfile checksums = profileNamed("Default");
    checksums.calculateChecksums = true;
    checksums.calculateFolderSizes = true;
    checksums.includeFolders = true;
    EXPECT_EQ(track(shots, checksums).id, plain.id);

    // Hidden files change which files a scan lists, so the same path gets a second row with its
    // own id and profile.
    ScanProfile hidden = profileNamed("Default");
    hidden.includeHidden = true;
    TrackedFolder second = track(shots, hidden);
    EXPECT_NE(second.id, plain.id);
    EXPECT_EQ(second.profile, hidden);
    EXPECT_EQ(track(shots, hidden).id, second.id);

    // The path is made canonical here as well, so the trailing slash does no harm. All rows at the
    // path are returned whatever their profile, the one registered first at the front.
    std::vector<TrackedFolder> atPath =
        store->history().trackedFoldersAtPath(FilePath(shots.bytes() + "/"));
    ASSERT_EQ(atPath.size(), 2u);
    EXPECT_EQ(atPath[0].id, plain.id);
    EXPECT_EQ(atPath[1].id, second.id);
    EXPECT_TRUE(store->history().trackedFoldersAtPath(FilePath("/no/such/folder")).empty());
}

TEST_F(TrackedFolders, RetentionIsAtLeastTwo) {
    struct Case {
        int64_t requested, stored;
    };
    int n = 0;
    for (Case c : {Case{0, 2}, Case{1, 2}, Case{-5, 2}, Case{2, 2}, Case{3, 3}, Case{40, 40}}) {
        // Each case needs a folder of its own: tracking the same path again would return the first
        // row with its old retention.
        FilePath path = makeFolder("F" + std::to_string(n++));
        TrackedFolder f = track(path, profileNamed("Default"), c.requested);
        EXPECT_EQ(f.retention, c.stored) << c.requested;
        // Moving to 7 first makes the next call do real work. Without it the stored value would
        // already be the expected one, and a setter that did nothing would pass.
        store->history().setTrackedFolderRetention(f.id, 7);
        store->history().setTrackedFolderRetention(f.id, c.requested);
        EXPECT_EQ(store->history().trackedFolder(f.id).retention, c.stored) << c.requested;
    }
}

TEST_F(TrackedFolders, NamesAndIdentityOfNewFolders) {
    struct Case {
        const char* path;
        std::optional<std::string> name;
        const char* stored;
    };
    // A missing name is taken from the last part of the path, or from the whole path for \"/\",
    // which has no such part. An empty string is a name that was given, and it is kept.
    const Case cases[] = {
        {"/Volumes/Disk/Shots", std::nullopt, "Shots"},
        {"/", std::nullopt, "/"},
        {"/media/me/Disk/Shots", std::string(""), ""},
        {"/media/me/Disk/Shots", std::string("Holiday"), "Holiday"},
    };
    for (const Case& c : cases) {
        // insertTrackedFolder does not search for an existing row, so two cases can use the same
        // path. The creation date is the one passed in, which makes it possible to compare it
        // exactly.
        TrackedFolder f = store->performWrite([&](db::Connection& conn) {
            return History::insertTrackedFolder(conn, FilePath(c.path), profileNamed("P"), c.name,
                                                std::nullopt, 10,
                                                TimePoint::fromReferenceSeconds(5));
        });
        EXPECT_EQ(f.name, c.stored) << c.path;
        EXPECT_EQ(f.created, TimePoint::fromReferenceSeconds(5));
        EXPECT_FALSE(f.bookmark.has_value());
    }
    // A path that can't be examined stores neither a volume nor an inode.
    EXPECT_EQ(count("SELECT count(*) FROM tracked_folder WHERE path = '/Volumes/Disk/Shots' AND "
                    "volume_uuid IS NULL AND file_id IS NULL"),
              1);
    // "/" exists: its inode is stored.
    struct stat st;
    ASSERT_EQ(::stat("/", &st), 0);
    EXPECT_EQ(count("SELECT file_id FROM tracked_folder WHERE path = '/'"), int64_t(st.st_ino));
    // The profile is stored as JSON with sorted keys.
    EXPECT_EQ(store->performRead([&](db::Connection& c) {
        // Reads the raw text of the column, because a decoded profile would look the same in any
        // order of keys.
        return c.fetchValue<std::string>("SELECT profile FROM tracked_folder WHERE path = '/'");
    }),
              "{\"calculateChecksums\":false,\"calculateFolderSizes\":false,\"includeFolders\":"
              "false,\"includeHidden\":false,\"includeSubfolders\":true,\"kindFilter\":0,\"name\":"
              "\"P\",\"quickScan\":false,\"scanPackages\":false}");
}

// Finding a folder on a removable volume by its volume UUID and inode.
TEST_F(TrackedFolders, FoldersOnRemovableVolumesAreFoundByIdentity) {
    const ScanProfile p = profileNamed("Default");
    // A made-up volume UUID and inode, equal to those of the rows inserted below. Nothing on disk
    // is looked at.
    const FolderIdentity disk{std::string("UUID-1"), 42};
    struct Case {
        const char* oldPath;
        const char* newPath;
    };
    // Moved within the volume, or the volume mounted under another name.
    for (Case c : {Case{"/Volumes/Disk/Old", "/Volumes/Disk/Shots"},
                   Case{"/media/me/Disk/Shots", "/media/me/Disk1/Shots"},
                   Case{"/run/media/me/Disk/Shots", "/mnt/usb/Shots"}}) {
        // A row from the previous round has the same identity and would compete with the new one.
        execute("DELETE FROM tracked_folder");
        TrackedFolderID id = insertFolder(c.oldPath, "UUID-1", 42);
        std::optional<TrackedFolder> found = find(c.newPath, p, disk);
        ASSERT_TRUE(found.has_value()) << c.newPath;
        EXPECT_EQ(found->id, id);
        // The record that is returned and the row in the store must both have the new path. With
        // the first case, a row saved as /Volumes/Disk/Old now reads /Volumes/Disk/Shots.
        EXPECT_EQ(found->path, FilePath(c.newPath));
        EXPECT_EQ(storedPath(id), c.newPath);
    }
}

TEST_F(TrackedFolders, IdentityRulesOfTheFind) {
    const ScanProfile p = profileNamed("Default");
    const FolderIdentity disk{std::string("UUID-1"), 42};

    // On the system volume a moved folder is not recognised.
    insertFolder("/home/me/Old", "UUID-1", 42);
    // UUID and inode both match, but the path searched for is not on a removable volume. The
    // identity is then not used, and no row has that path.
    EXPECT_FALSE(find("/home/me/Shots", p, disk).has_value());

    // An identity row beats an older row at the path that has no volume.
    execute("DELETE FROM tracked_folder");
    TrackedFolderID atPath = insertFolder("/media/me/Disk/Shots");
    TrackedFolderID moved = insertFolder("/media/me/Disk/Old", "UUID-1", 42);
    // Two rows could match: atPath by its path and moved by its identity. The identity wins
    // although atPath was inserted first.
    std::optional<TrackedFolder> found = find("/media/me/Disk/Shots", p, disk);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, moved);
    EXPECT_EQ(storedPath(moved), "/media/me/Disk/Shots");
    // Both rows now have the same path. Updating the moved row neither changes nor removes the
    // other one.
    EXPECT_EQ(storedPath(atPath), "/media/me/Disk/Shots");

    // Without an identity row, a row at the path with no volume, or with the
    // same volume, is found; one whose volume differs is not.
    execute("DELETE FROM tracked_folder");
    TrackedFolderID otherVolume = insertFolder("/media/me/Disk/Shots", "UUID-2", 42);
    // Another disk mounted at the same place: the path and the inode agree, but UUID-2 is not
    // UUID-1, so this is a different folder.
    EXPECT_FALSE(find("/media/me/Disk/Shots", p, disk).has_value());
    TrackedFolderID noVolume = insertFolder("/media/me/Disk/Shots");
    // The row with the other volume was inserted first and has the same path, yet it is skipped in
    // favour of the one without a volume.
    EXPECT_EQ(find("/media/me/Disk/Shots", p, disk)->id, noVolume);

    // A volume whose UUID can't be read: matched by path only, whatever the
    // rows' volumes.
    EXPECT_EQ(find("/media/me/Disk/Shots", p, FolderIdentity{std::nullopt, 42})->id, otherVolume);
    // With no identity at all the volumes are ignored and both rows match by path. The one
    // inserted first is returned, unlike in the search with a UUID above.
    EXPECT_EQ(find("/media/me/Disk/Shots", p, std::nullopt)->id, otherVolume);

    // Rows with a profile that lists other files are passed over.
    execute("DELETE FROM tracked_folder");
    ScanProfile hidden = p;
    hidden.includeHidden = true;
    // The identity is the one searched for, so the profile is the one reason for not finding this
    // row.
    insertFolder("/media/me/Disk/Old", "UUID-1", 42, hidden);
    EXPECT_FALSE(find("/media/me/Disk/Shots", p, disk).has_value());
    // The table holds a single row, so max(id) is its id. Its path must be unchanged, since a row
    // that is passed over may not be moved.
    EXPECT_EQ(storedPath(TrackedFolderID(count("SELECT max(id) FROM tracked_folder"))),
              "/media/me/Disk/Old");
}

TEST_F(TrackedFolders, ReadingDecodesLeniently) {
    // SQLite integers are signed, so an inode above the signed range is stored as a negative
    // number. Read back as unsigned, -1 becomes 2^64 - 1, the value checked below.
    TrackedFolderID id = insertFolder("/x", "UUID", -1);
    execute("UPDATE tracked_folder SET profile = 'not a profile'");
    TrackedFolder f = store->history().trackedFolder(id);
    // Every field is written out, so the expected profile does not follow along if the defaults of
    // ScanProfile change.
    ScanProfile standIn;
    standIn.name = "Default";
    standIn.includeSubfolders = true;
    standIn.includeFolders = standIn.scanPackages = standIn.calculateFolderSizes = false;
    standIn.quickScan = standIn.calculateChecksums = standIn.includeHidden = false;
    standIn.kindFilter = KindFilter::any;
    standIn.columns.reset();
    EXPECT_EQ(f.profile, standIn);
    // The inode keeps all 64 bits.
    EXPECT_EQ(f.rootFileID, UINT64_MAX);

    auto missing = historyErrorOf([&] { store->history().trackedFolder(TrackedFolderID(99)); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, HistoryError::trackedFolderNotFound(TrackedFolderID(99)));
    EXPECT_EQ(missing->message(), "No tracked folder 99 in the store.");

    // A required column of another type is an error of the read.
    execute("UPDATE tracked_folder SET retention = 'many'");
    // SQLite keeps text that is not a number as text, even in an integer column. A bad profile is
    // replaced by the default one, but here the read fails and no value is made up.
    EXPECT_THROW(store->history().trackedFolder(id), db::DatabaseError);
}

TEST_F(TrackedFolders, Changing) {
    FilePath a = makeFolder("A");
    FilePath b = makeFolder("B");
    TrackedFolder f = track(a);

    // Five kinds of change exist, and four are made here one after the other on the same row; the
    // single read afterwards shows that none of them undoes another. Retention has a test of its
    // own.
    store->history().renameTrackedFolder(f.id, "Renamed");
    ScanProfile quick = profileNamed("Quick");
    quick.quickScan = true;
    store->history().setTrackedFolderProfile(f.id, quick);
    store->history().setTrackedFolderPath(f.id, FilePath(b.bytes() + "/"));
    store->history().setTrackedFolderBookmark(f.id, db::Bytes{9});
    TrackedFolder changed = store->history().trackedFolder(f.id);
    EXPECT_EQ(changed.name, "Renamed");
    EXPECT_EQ(changed.profile, quick);
    // The path was given with a trailing slash and is stored in canonical form.
    EXPECT_EQ(changed.path, b);
    EXPECT_EQ(changed.bookmark, db::Bytes{9});
    // An empty optional clears the bookmark; it does not mean that the old one should be kept.
    store->history().setTrackedFolderBookmark(f.id, std::nullopt);
    EXPECT_FALSE(store->history().trackedFolder(f.id).bookmark.has_value());

    // Every change of a folder that does not exist fails and changes nothing.
    TrackedFolderID none(99);
    // Each entry calls one setter with an id that does not exist, so a single loop can check that
    // they all report the same error.
    const std::function<void()> changes[] = {
        [&] { store->history().renameTrackedFolder(none, "x"); },
        [&] { store->history().setTrackedFolderRetention(none, 5); },
        [&] { store->history().setTrackedFolderProfile(none, quick); },
        [&] { store->history().setTrackedFolderPath(none, a); },
        [&] { store->history().setTrackedFolderBookmark(none, db::Bytes{1}); },
    };
    // Taken after the valid changes, so the comparison at the end would notice a setter that wrote
    // to the wrong row.
    TrackedFolder before = store->history().trackedFolder(f.id);
    for (const auto& change : changes) {
        auto error = historyErrorOf(change);
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, HistoryError::trackedFolderNotFound(none));
    }
    EXPECT_EQ(store->history().trackedFolder(f.id), before);
    EXPECT_EQ(count("SELECT count(*) FROM tracked_folder"), 1);
}

TEST_F(TrackedFolders, SummariesWithoutLists) {
    // The 10 here and the 20 below are creation dates. Without scans the folders are ordered by
    // these, newest first.
    TrackedFolderID older =
        insertFolder("/a", std::nullopt, std::nullopt, profileNamed("Default"), 10);
    TrackedFolderID newer =
        insertFolder("/b", std::nullopt, std::nullopt, profileNamed("Default"), 20);
    std::vector<TrackedFolderSummary> summaries = store->history().trackedFolderSummaries();
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].id(), newer);
    EXPECT_EQ(summaries[1].id(), older);
    for (const TrackedFolderSummary& s : summaries) {
        // A folder without scans still gets a summary, with zeros and empty optionals.
        EXPECT_EQ(s.snapshotCount, 0);
        EXPECT_FALSE(s.latest.has_value());
        EXPECT_FALSE(s.latestFinished.has_value());
        EXPECT_EQ(s.rowCount, 0);
        EXPECT_EQ(s.storageBytes, 0);
    }
}

TEST_F(TrackedFolders, SummariesCountScansAndShareTheStorage) {
    // Created at 1 and 2, long before their scans. Their place in the result must therefore come
    // from the date of the newest scan, 300 for both.
    TrackedFolderID a = insertFolder("/a", std::nullopt, std::nullopt, profileNamed("Default"), 1);
    TrackedFolderID b = insertFolder("/b", std::nullopt, std::nullopt, profileNamed("Default"), 2);
    // Has no scans, so its creation date of 500 is used and puts it ahead of the two folders at
    // 300.
    TrackedFolderID empty =
        insertFolder("/c", std::nullopt, std::nullopt, profileNamed("Default"), 500);
    // One spec is reused for all the lists. Every write takes the fields set so far, so a value
    // such as the folder or the number of files holds until it is changed.
    ListSpec spec;
    spec.files = 10;
    spec.folder = a;
    spec.created = 100;
    ListID aFinished = writeList(spec);
    spec.created = 200;
    spec.state = KelvaneInfo::State::cancelled;
    ListID aCancelled = writeList(spec);
    spec.created = 300;
    spec.state = KelvaneInfo::State::scanning;
    ListID aScanning = writeList(spec);
    spec.created = 400;
    spec.state = KelvaneInfo::State::finished;
    // Finished and dated 400, this would be both the latest and the latest finished scan of a, had
    // it not been put in state 3.
    ListID aDeleted = writeList(spec);
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(aDeleted.rawValue));
    // b's newest scan has the same date as a's newest visible scan.
    spec.folder = b;
    spec.created = 300;
    spec.files = 5;
    writeList(spec);
    spec.folder.reset();
    writeList(spec);  // a plain list, counted in the library's rows only

    // Rows: a 3 × 10 visible + 10 being deleted, b 5, plain 5: 50 in all.
    std::vector<TrackedFolderSummary> summaries = store->performRead(
        [](db::Connection& c) { return History::fetchTrackedFolderSummaries(c, 12000, 2000); });
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0].id(), empty);  // created at 500, no scans
    EXPECT_EQ(summaries[1].id(), b);      // same date as a, higher id
    EXPECT_EQ(summaries[2].id(), a);

    const TrackedFolderSummary& sa = summaries[2];
    // The list in state 3 is not counted as a snapshot, although its 10 rows are part of the 50 by
    // which the storage is divided.
    EXPECT_EQ(sa.snapshotCount, 3);
    ASSERT_TRUE(sa.latest && sa.latestFinished);
    // The latest scan may be in any visible state, here the running one at 300. The latest
    // finished one goes back past the cancelled scan to the one at 100.
    EXPECT_EQ(sa.latest->id, aScanning);
    EXPECT_EQ(sa.latestFinished->id, aFinished);
    EXPECT_EQ(sa.rowCount, 30);
    EXPECT_EQ(sa.storageBytes, 30 * 200);  // (12000 − 2000) / 50 per row
    // Folders a and b get 6000 and 1000 of the 10000 used bytes. The other 3000 fall to the list
    // being deleted, the plain list and their 15 rows and 5 rows, and appear in no summary.
    EXPECT_EQ(summaries[1].storageBytes, 5 * 200);
    EXPECT_EQ(summaries[0].storageBytes, 0);
    (void)aCancelled;

    // Used bytes below zero count as none.
    summaries = store->performRead(
        [](db::Connection& c) { return History::fetchTrackedFolderSummaries(c, 10, 20); });
    for (const TrackedFolderSummary& s : summaries) EXPECT_EQ(s.storageBytes, 0);

    // The store's own figures: the shares never exceed the used bytes.
    StorageInfo storage = store->storageInfo();
    int64_t shared = 0;
    for (const TrackedFolderSummary& s : store->history().trackedFolderSummaries())
        shared += s.storageBytes;
    EXPECT_GT(shared, 0);
    // The shares can stay below the used bytes, because rows of lists outside any folder take
    // their part too.
    EXPECT_LE(shared, storage.fileBytes - storage.freeBytes);

    // Made from the lists a reload has read: the same summaries.
    EXPECT_EQ(store->history().trackedFolderSummaries(store->lists().all()),
              store->history().trackedFolderSummaries());
}

TEST_F(TrackedFolders, DeletingAFolderKeepsItsScansAsSavedLists) {
    TrackedFolderID f = insertFolder("/a");
    ListSpec spec;
    spec.folder = f;
    ListID one = writeList(spec);
    ListID two = writeList(spec);
    // A list marked elsewhere shows whether a purge ran.
    ListID marked = writeList(ListSpec{});
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(marked.rawValue));

    // The first flag says whether the scans are deleted as well, the second whether a purge should
    // follow. The result holds the ids of deleted lists, so it is empty when the scans are kept.
    EXPECT_TRUE(store->history().deleteTrackedFolder(f, false, true).empty());
    store->lists().waitForBackgroundPurge();
    // The purge was asked for, but no list was deleted, so none was started and the marked list is
    // still there.
    EXPECT_EQ(listState(marked), 3);
    for (ListID list : {one, two}) {
        KelvaneInfo info = store->lists().info(list);
        // The lists were written unsaved. Deleting the folder has to save them and clear their
        // link, since the row they pointed to is gone.
        EXPECT_TRUE(info.isSaved);
        EXPECT_FALSE(info.trackedFolderID.has_value());
    }
    EXPECT_EQ(count("SELECT count(*) FROM tracked_folder"), 0);
    // The first call removed the folder, so the same id is now unknown and the call fails.
    auto error = historyErrorOf([&] { store->history().deleteTrackedFolder(f, false, true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, HistoryError::trackedFolderNotFound(f));
}

TEST_F(TrackedFolders, DeletingAFolderWithItsScans) {
    TrackedFolderID f = insertFolder("/a");
    TrackedFolderID other = insertFolder("/b");
    ListSpec spec;
    spec.folder = f;
    ListID one = writeList(spec);
    ListID two = writeList(spec);
    ListID pruned = writeList(spec);
    // Already being deleted before its folder is, so this scan must not appear among the ids
    // returned below.
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(pruned.rawValue));
    spec.folder = other;
    ListID kept = writeList(spec);
    // Reading a root fills the cache for this list. Without that, the check after the deletion
    // would pass even if the cache had never been cleared.
    store->performRead([&](db::Connection& c) { store->rootsCache().root(one, 0, c); });
    ASSERT_TRUE(store->rootsCache().cachedRoots(one).has_value());

    std::vector<ListID> deleted = store->history().deleteTrackedFolder(f, true, false);
    EXPECT_EQ(deleted, (std::vector<ListID>{one, two}));
    EXPECT_FALSE(store->rootsCache().cachedRoots(one).has_value());
    std::vector<KelvaneInfo> lists = store->lists().all();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].id, kept);
    // Unlike retention, which leaves the link in place, deleting the folder clears it on the lists
    // it marks.
    EXPECT_FALSE(listFolder(one).has_value());
    // Without the purge the rows wait in state 3.
    store->lists().waitForBackgroundPurge();
    EXPECT_EQ(listState(one), 3);
    EXPECT_EQ(listState(pruned), 3);

    // The purge, when asked for, removes them (and the earlier ones).
    spec.folder = other;
    // The purge covers the whole library. Deleting this folder removes its own scan and also the
    // three lists left in state 3 by the first deletion and the UPDATE above.
    std::vector<ListID> second = store->history().deleteTrackedFolder(other, true, true);
    EXPECT_EQ(second, std::vector<ListID>{kept});
    store->lists().waitForBackgroundPurge();
    EXPECT_EQ(count("SELECT count(*) FROM list"), 0);
    // The file rows have to go together with their lists, or they would remain with no list to
    // belong to.
    EXPECT_EQ(count("SELECT count(*) FROM file"), 0);
}

}  // namespace
}  // namespace kel

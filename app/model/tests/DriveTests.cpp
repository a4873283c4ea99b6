/*
 * Checks how a tracked folder is found again after its drive was unplugged or mounted elsewhere.
 * The first tests ask DriveLocator directly, one table row at a time, against a FakeDisks that
 * holds the paths, file numbers, volume UUIDs and mounts of that row. The later ones run the same
 * lookup inside AppModel, with DriveFixture handing it the fake disks and keeping the callback for
 * mount events. There the order matters: change the disks, fire the event, then turn the event
 * loop until the disconnected folders or the stored path follow.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "app/model/DriveLocation.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/FakeDisks.h"

namespace kel {
namespace {

using namespace kel::testing;

// A UUID or file number left out means that none was recorded for the folder, which loosens what
// the locator can check.
TrackedFolder folderAt(const std::string& path, std::optional<std::string> uuid = std::nullopt,
                       std::optional<uint64_t> inode = std::nullopt) {
    TrackedFolder f;
    f.id = TrackedFolderID(1);
    f.name = "F";
    f.path = FilePath(path);
    f.volumeUUID = std::move(uuid);
    f.rootFileID = inode;
    return f;
}

// Packs a bookmark into the bytes a folder stores. `inVolume` is the path counted from the
// volume's root, the part that stays the same wherever the volume is mounted.
std::optional<db::Bytes> bookmarkOf(const std::string& path, std::optional<std::string> uuid,
                                    uint64_t inode, const std::string& inVolume) {
    Bookmark b{FilePath(path), std::move(uuid), inode, FilePath(inVolume)};
    const std::string data = b.data();
    return db::Bytes(data.begin(), data.end());
}

TEST(DriveLocator, Locations) {
    struct Row {
        const char* name;
        std::function<void(FakeDisks&)> disks;
        TrackedFolder folder;
        DriveLocation expected;
    };
    const std::string old = "/media/me/DISK/Photos";
    // The folder itself records no UUID; only its bookmark knows volume U, so a new mount can be
    // found through the bookmark alone.
    TrackedFolder withBookmark = folderAt("/media/me/DISK/Photos", std::nullopt, 42);
    withBookmark.bookmark = bookmarkOf(old, "U", 42, "/Photos");
    // The folder says 41 and its bookmark 42, so what the bookmark finds must be refused.
    TrackedFolder otherNumber = folderAt("/media/me/DISK/Photos", std::nullopt, 41);
    otherNumber.bookmark = bookmarkOf(old, "U", 42, "/Photos");
    // The bookmark leads to file 9 on volume V, while the folder was recorded as file 42 on volume
    // U.
    TrackedFolder elsewhere = folderAt(old, "U", 42);
    elsewhere.bookmark = bookmarkOf("/media/me/OTHER/Photos", "V", 9, "/Photos");
    const std::vector<Row> rows = {
        {"at its path on its volume", [&](FakeDisks& d) { d.set(old, 42, "U"); },
         folderAt(old, "U", 42), DriveLocation::here()},
        {"no UUID recorded, the path exists", [&](FakeDisks& d) { d.set(old, 5, "V"); },
         folderAt(old), DriveLocation::here()},
        {"the path's UUID unknown, no file number", [&](FakeDisks& d) { d.set(old, 5, {}); },
         folderAt(old, "U"), DriveLocation::here()},
        {"the path's UUID unknown, the same file number", [&](FakeDisks& d) { d.set(old, 42, {}); },
         folderAt(old, "U", 42), DriveLocation::here()},
        {"an empty mount point whose UUID is unknown", [&](FakeDisks& d) { d.set(old, 7, {}); },
         folderAt(old, "U", 42), DriveLocation::missing()},
        {"unplugged", [](FakeDisks&) {}, folderAt(old, "U", 42), DriveLocation::missing()},
        {"remounted at /media/USER/LABEL1",
         [](FakeDisks& d) {
             // The part after the label, "/Photos", is carried over from DISK to DISK1, and the
             // file number 42 found there confirms the folder.
             d.mount("/media/me/DISK1", "U");
             d.set("/media/me/DISK1", 2, "U");
             d.set("/media/me/DISK1/Photos", 42, "U");
         },
         folderAt(old, "U", 42), DriveLocation::moved(FilePath("/media/me/DISK1/Photos"))},
        {"remounted, but the folder there is another one",
         [](FakeDisks& d) {
             // The right volume and the right path, but file number 43 where 42 was recorded:
             // another folder took the name, so it isn't reported as moved.
             d.mount("/media/me/DISK1", "U");
             d.set("/media/me/DISK1/Photos", 43, "U");
         },
         folderAt(old, "U", 42), DriveLocation::missing()},
        {"another volume mounted under the old name, its own one elsewhere",
         [&](FakeDisks& d) {
             // File numbers are unique only within a volume. The folder at the old path also has
             // number 42, but it is on V, so the search goes on to where U is mounted.
             d.set(old, 42, "V");
             d.mount("/media/me/DISK", "V");
             d.mount("/media/me/DISK1", "U");
             d.set("/media/me/DISK1/Photos", 42, "U");
         },
         folderAt(old, "U", 42), DriveLocation::moved(FilePath("/media/me/DISK1/Photos"))},
        {"another volume under the old name, its own one not mounted",
         [&](FakeDisks& d) {
             // The same mix-up with U absent: the matching number on V must not pass for the
             // folder, so it is missing.
             d.set(old, 42, "V");
             d.mount("/media/me/DISK", "V");
         },
         folderAt(old, "U", 42), DriveLocation::missing()},
        {"/run/media layout",
         [](FakeDisks& d) {
             // The label is the fourth part of the path here, after /run/media/me, and everything
             // below it, "a/b", is kept.
             d.mount("/run/media/me/DISK1", "U");
             d.set("/run/media/me/DISK1/a/b", 42, "U");
         },
         folderAt("/run/media/me/DISK/a/b", "U", 42),
         DriveLocation::moved(FilePath("/run/media/me/DISK1/a/b"))},
        {"/mnt layout",
         [](FakeDisks& d) {
             d.mount("/mnt/DISK1", "U");
             d.set("/mnt/DISK1/a", 42, "U");
         },
         folderAt("/mnt/DISK/a", "U", 42), DriveLocation::moved(FilePath("/mnt/DISK1/a"))},
        {"found through its bookmark at a new mount",
         [](FakeDisks& d) {
             // The bookmark's "/Photos" is joined to the place where U is mounted now, giving
             // /media/me/NEW/Photos.
             d.mount("/media/me/NEW", "U");
             d.set("/media/me/NEW/Photos", 42, "U");
         },
         withBookmark, DriveLocation::moved(FilePath("/media/me/NEW/Photos"))},
        {"a bookmark to another file number",
         [](FakeDisks& d) {
             d.mount("/media/me/NEW", "U");
             d.set("/media/me/NEW/Photos", 42, "U");
         },
         otherNumber, DriveLocation::missing()},
        {"a bookmark of another volume is not the folder",
         [](FakeDisks& d) { d.set("/media/me/OTHER/Photos", 9, "V"); }, elsewhere,
         DriveLocation::missing()},
        {"a bookmark that resolves nowhere", [](FakeDisks&) {}, withBookmark,
         DriveLocation::missing()},
        {"no bookmark, nothing", [](FakeDisks&) {}, folderAt(old), DriveLocation::missing()},
    };
    for (const Row& row : rows) {
        // Fresh disks for each row, so no mount or folder leaks into the next one.
        FakeDisks disks;
        row.disks(disks);
        EXPECT_EQ(DriveLocator(disks).locate(row.folder), row.expected)
            << row.name << ": " << describe(DriveLocator(disks).locate(row.folder));
    }
}

// Several rows only mount the volume and set no folder on it: without a recorded file number, the
// path is worked out from the layout and returned unconfirmed. With a number, the folder at the
// new path must match it.
TEST(DriveLocator, PathOnVolume) {
    struct Row {
        const char* name;
        std::function<void(FakeDisks&)> disks;
        TrackedFolder folder;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"/media/USER/LABEL",
         [](FakeDisks& d) {
             d.mount("/media/me/L2", "U");
             d.set("/media/me/L2/a/b", 7, "U");
         },
         folderAt("/media/me/L/a/b", "U", 7), "/media/me/L2/a/b"},
        {"/media/LABEL when the user form isn't the folder",
         [](FakeDisks& d) {
             // "/media/L/a" can be read two ways. With L as the user and "a" as the label, the
             // folder would be /media/L2 itself, whose number is 2 and not 7. With L as the label
             // it is /media/L2/a, which has number 7.
             d.mount("/media/L2", "U");
             d.set("/media/L2", 2, "U");
             d.set("/media/L2/a", 7, "U");
         },
         folderAt("/media/L/a", "U", 7), "/media/L2/a"},
        {"/run/media/USER/LABEL", [](FakeDisks& d) { d.mount("/run/media/me/M", "U"); },
         folderAt("/run/media/me/L/x", "U"), "/run/media/me/M/x"},
        {"/mnt/LABEL", [](FakeDisks& d) { d.mount("/mnt/M", "U"); }, folderAt("/mnt/L/x", "U"),
         "/mnt/M/x"},
        {"/Volumes/LABEL", [](FakeDisks& d) { d.mount("/Volumes/M", "U"); },
         folderAt("/Volumes/L/x", "U"), "/Volumes/M/x"},
        {"the volume's root itself", [](FakeDisks& d) { d.mount("/mnt/M", "U"); },
         folderAt("/mnt/L", "U"), "/mnt/M"},
        {"not a removable layout", [](FakeDisks& d) { d.mount("/mnt/M", "U"); },
         folderAt("/home/me/x", "U"), std::nullopt},
        {"the same path goes on to the next volume",
         [](FakeDisks& d) {
             // The first mount of U leads back to /mnt/L/x, the path already stored, so it is
             // passed over for the next mount.
             d.mount("/mnt/L", "U");
             d.mount("/mnt/L2", "U");
         },
         folderAt("/mnt/L/x", "U"), "/mnt/L2/x"},
        {"a bind mount of part of the volume doesn't count",
         [](FakeDisks& d) { d.mount("/mnt/M", "U", "/sub"); }, folderAt("/mnt/L/x", "U"),
         std::nullopt},
        {"another UUID", [](FakeDisks& d) { d.mount("/mnt/M", "V"); }, folderAt("/mnt/L/x", "U"),
         std::nullopt},
    };
    for (const Row& row : rows) {
        FakeDisks disks;
        row.disks(disks);
        std::optional<FilePath> got = DriveLocator(disks).pathOnVolume(row.folder, "U");
        std::optional<std::string> text;
        // Compared as optional text, so that "no path" is an expected value like the others.
        if (got) text = got->bytes();
        EXPECT_EQ(text, row.expected) << row.name;
    }
}

// The second argument says whether the file number has to match: number 41 against 42 fails with
// true and passes with false. A known UUID that differs rules the folder out, an unknown one
// leaves the decision to the number, and a path that doesn't exist is no match even for a folder
// with nothing recorded.
TEST(DriveLocator, IsSameFolder) {
    FakeDisks disks;
    disks.set("/mnt/a", 42, "U");
    disks.set("/mnt/b", 42, std::nullopt);
    DriveLocator l(disks);
    EXPECT_TRUE(l.isSameFolder(FilePath("/mnt/a"), true, folderAt("/x", "U", 42)));
    EXPECT_FALSE(l.isSameFolder(FilePath("/mnt/a"), true, folderAt("/x", "V", 42)));
    EXPECT_FALSE(l.isSameFolder(FilePath("/mnt/a"), true, folderAt("/x", "U", 41)));
    EXPECT_TRUE(l.isSameFolder(FilePath("/mnt/a"), false, folderAt("/x", "U", 41)));
    EXPECT_TRUE(l.isSameFolder(FilePath("/mnt/b"), true, folderAt("/x", "V", 42)));
    EXPECT_FALSE(l.isSameFolder(FilePath("/mnt/none"), false, folderAt("/x")));
}

// ---- The check in the model ----

struct DriveFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    FakeDisks disks;
    // Filled in by make(); calling it plays a mount event from the system. It is empty until the
    // model has started watching.
    std::function<void()> mountChanged;
    std::unique_ptr<AppModel> model;

    AppModel& make() {
        AppServices s = fakes.make(folder.file("Library.sqlite"));
        s.bookmarks = &disks;
        // Captures the fixture's address, so a fixture must stay where it is once make() has run.
        s.watchMounts = [this](std::function<void()> f) { mountChanged = std::move(f); };
        model = readyModel(s);
        return *model;
    }
};

TEST(AppModelDrives, AnUnpluggedDrivesFoldersAreDisconnected) {
    DriveFixture f;
    AppModel& model = f.make();
    const TrackedFolderID inside = insertFolder(model.store(), "/media/me/DISK/Photos", "Photos");
    // This folder doesn't exist on the fake disks either, but its path isn't in a place where
    // drives are mounted, so its absence must not count as a disconnected drive.
    const TrackedFolderID home = insertFolder(model.store(), "/home/me/gone", "Gone");
    f.disks.set("/media/me/DISK/Photos", 5, std::nullopt);
    model.reloadLists();
    // Longer than the 0.15 s a check waits after an event, so the check caused by the reload is
    // over before the counter is read below.
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(model.disconnectedFolders().empty());

    f.disks.remove("/media/me/DISK/Photos");
    const int64_t before = model.driveChecksRun();
    QElapsedTimer clock;
    clock.start();
    // The disks were changed first: the event only says that something happened, and the check
    // then looks at the state it finds.
    f.mountChanged();
    ASSERT_TRUE(pumpUntil([&] { return !model.disconnectedFolders().empty(); }));
    EXPECT_GE(clock.elapsed(), 150) << "not before 0.15 s";
    EXPECT_EQ(model.disconnectedFolders(), std::set<TrackedFolderID>{inside});
    EXPECT_FALSE(model.disconnectedFolders().count(home)) << "never checked";
    EXPECT_EQ(model.driveChecksRun(), before + 1);

    // Plugged in again at the same path, the folder must leave the set by the next event alone,
    // without a reload.
    f.disks.set("/media/me/DISK/Photos", 5, std::nullopt);
    f.mountChanged();
    ASSERT_TRUE(pumpUntil([&] { return model.disconnectedFolders().empty(); }));
}

TEST(AppModelDrives, EventsCloseTogetherMakeOneCheck) {
    DriveFixture f;
    AppModel& model = f.make();
    insertFolder(model.store(), "/media/me/DISK/Photos", "Photos");
    model.reloadLists();
    pumpFor(std::chrono::milliseconds(300));
    const int64_t before = model.driveChecksRun();
    QElapsedTimer clock;
    clock.start();
    f.mountChanged();
    // Shorter than the 0.15 s delay, so the second event comes while the first check is still
    // waiting and takes its place.
    pumpFor(std::chrono::milliseconds(100));
    // The real gap between the two events, which can be longer than the 100 ms asked for on a busy
    // machine.
    const int64_t apart = clock.elapsed();
    f.mountChanged();
    pumpFor(std::chrono::milliseconds(400));
    // A starved machine may have let the first check run already.
    if (apart >= 150 && model.driveChecksRun() == before + 2) GTEST_SKIP() << "too slow here";
    EXPECT_EQ(model.driveChecksRun(), before + 1);
}

TEST(AppModelDrives, ARemountElsewhereCorrectsThePath) {
    DriveFixture f;
    AppModel& model = f.make();
    // Written with SQL because the correction needs a recorded volume UUID and file number, U and
    // 42, to recognize the folder at its new mount.
    const TrackedFolderID id = model.store()->performWrite([](db::Connection& c) {
        c.run(
            "INSERT INTO tracked_folder (name, path, volume_uuid, file_id, profile, retention, "
            "created) VALUES ('Photos', ?, 'U', 42, ?, 10, 0)",
            FilePath("/media/me/DISK/Photos"), sortedJsonText(profileNamed("Default").toJson()));
        return TrackedFolderID(c.lastInsertRowID());
    });
    f.disks.mount("/media/me/DISK1", "U");
    f.disks.set("/media/me/DISK1/Photos", 42, "U");
    bool reloaded = false;
    // Connected before the reload, so the notification can't slip by unseen.
    QObject::connect(&model, &AppModel::foldersChanged, [&] { reloaded = true; });
    model.reloadLists();
    ASSERT_TRUE(pumpUntil([&] {
        return model.folderSummary(id)->folder.path == FilePath("/media/me/DISK1/Photos");
    }));
    EXPECT_TRUE(reloaded);
    pumpFor(std::chrono::milliseconds(400));
    EXPECT_TRUE(model.disconnectedFolders().empty());
    // The corrected path must be a resting point: if the check saw a difference again, it would
    // write, reload and check without end.
    const int64_t settled = model.driveChecksRun();
    pumpFor(std::chrono::milliseconds(400));
    EXPECT_EQ(model.driveChecksRun(), settled) << "the stored path is what the check computes";
}

TEST(AppModelDrives, AReplacedCheckAppliesNothing) {
    DriveFixture f;
    AppModel& model = f.make();
    insertFolder(model.store(), "/media/me/DISK/Photos", "Photos");
    model.reloadLists();
    pumpFor(std::chrono::milliseconds(50));
    // Replaced half-way: the first start's results, whenever they come,
    // are dropped; only the last start's decision counts.
    f.mountChanged();
    pumpFor(std::chrono::milliseconds(100));
    // At the first event the folder was absent, which would make it disconnected. It appears
    // before the second event, so only a late result of the first could put it in the set.
    f.disks.set("/media/me/DISK/Photos", 5, std::nullopt);
    f.mountChanged();
    // Long enough for the last check to finish and for an outdated result to turn up, had it been
    // applied.
    pumpFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(model.disconnectedFolders().empty());
}

TEST(AppModelDrives, NoExternalFolderEmptiesTheSetAtOnce) {
    DriveFixture f;
    AppModel& model = f.make();
    const TrackedFolderID id = insertFolder(model.store(), "/mnt/DISK/x", "X");
    model.reloadLists();
    // Nothing was set on the fake disks, so the first check finds the folder gone; the set has to
    // be filled before emptying it proves anything.
    ASSERT_TRUE(pumpUntil([&] { return !model.disconnectedFolders().empty(); }));
    int changes = 0;
    QObject::connect(&model, &AppModel::disconnectedFoldersChanged, [&] { ++changes; });
    model.removeFolder(id, false);
    // Read straight after the removal, with no turn of the event loop: with no folder left on a
    // drive, the set is cleared inside the call and not by a later check.
    EXPECT_TRUE(model.disconnectedFolders().empty());
    EXPECT_EQ(changes, 1);
    model.reloadLists();
    EXPECT_EQ(changes, 1) << "only a real change notifies";
}

}  // namespace
}  // namespace kel

// The automation's readiness wait and its scan actions on a model over a
// temporary library.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/automation/tests/AutomationFixture.h"
#include "app/model/FolderAccess.h"
#include "platform/LibraryLock.h"
#include "usecases/AutomationError.h"
#include "usecases/ScanPreset.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// These tests run the readiness wait and both scan actions to their end, then check the future's
// result together with what is left in the model and the store. A refusal arrives as the future's
// error, not as an error presented by the model. Folders enter the library through a scan, or
// through insertFolder, after which reloadLists has to run because the store was changed behind
// the model. Gates hold a scan or a pool worker at a known point, so the states in between can be
// checked without relying on timing.
const std::string kScanRunning = "Kelvane is already scanning. Try again when that scan ends.";
const std::string kNotAFolder = "Choose a folder to scan.";
const std::string kNotInLibrary = "That folder or list isn\u2019t in your library any more.";

TEST(AutomationReadiness, WaitsForTheLibraryThenForNoCompaction) {
    AutomationFixture f;
    // Not yet ready: the future waits for the launch work.
    auto model = AppModel::create(f.fakes.make(f.library.file("Library.sqlite")));
    // make() goes through readyModel, so the model is created directly to catch it before its
    // launch work ends. It still has to be stored in the fixture, because automation() reaches it
    // through host().
    f.model = std::move(model);
    QFuture<void> ready = f.automation().waitUntilReady();
    // Checked before await runs the event loop, while the launch work is still to be completed.
    EXPECT_FALSE(ready.isFinished());
    EXPECT_TRUE(await(ready).done);
    EXPECT_TRUE(f.model->isLibraryReady());

    f.model->compactLibrary();
    ASSERT_TRUE(f.model->isCompacting());
    // Compaction isn't waited for as the launch work is: a call made while it runs ends with an
    // error, and only a new call after it succeeds.
    EXPECT_EQ(await(f.automation().waitUntilReady()).error,
              "The library is being compacted. Try again when it ends.");
    ASSERT_TRUE(pumpUntil([&] { return !f.model->isCompacting(); }));
    EXPECT_TRUE(await(f.automation().waitUntilReady()).done);
}

TEST(AutomationReadiness, ATemporaryLibraryFailsAtOnce) {
    AutomationFixture f;
    // A folder where the library's file should be: it can't be opened.
    ASSERT_EQ(::mkdir(f.library.file("Library.sqlite").c_str(), 0700), 0);
    // make() still returns a model when the library can't be opened; that model works on a
    // temporary library instead.
    f.make();
    ASSERT_TRUE(f.model->isTemporaryLibrary());
    QFuture<void> ready = f.automation().waitUntilReady();
    // Asserted before anything runs the event loop, so the failure has to be in the future already
    // when the call returns.
    ASSERT_TRUE(ready.isFinished());
    EXPECT_EQ(await(ready).error, AppModel::kLibraryUnavailable);
}

TEST(AutomationScans, ANewFolderIsTrackedWithTheDefaultProfileAndTheRetention) {
    AutomationFixture f;
    f.tree.file("Photos/a.jpg", "aaaa");
    f.tree.file("Photos/b.txt", "bb");
    // Set before the folder is first scanned, since the retention is written into the folder's
    // record. The setting of 1 is recorded as 2 below, and two finished scans are what a
    // comparison with the last scan needs.
    f.fakes.preferences->set("FolderScansToKeep", PreferenceValue(1));
    f.make();
    const FilePath folder = f.tree.path("Photos");
    const KelvaneInfo list = f.scan(folder);
    EXPECT_EQ(list.state, State::finished);
    ASSERT_TRUE(list.trackedFolderID);
    const TrackedFolder record = f.model->store()->history().trackedFolder(*list.trackedFolderID);
    EXPECT_EQ(record.profile.name, ScanPreset::builtIns().front().name);
    EXPECT_EQ(record.retention, 2);
    // The record holds the normalized path, so the expected one goes through the same function;
    // the raw path could differ from it.
    EXPECT_EQ(record.path, FolderAccess::normalizedPath(folder));
    // The folder's bookmark is kept, in the folder access and in the record.
    ASSERT_TRUE(f.model->folderAccess().bookmarkData(folder));
    EXPECT_TRUE(record.bookmark);
    // Access was held for the action and let go.
    ASSERT_FALSE(f.access->calls.empty());
    // Only the first and the last call are pinned: access to the folder must start before anything
    // else and be the last thing let go, whatever happens in between.
    EXPECT_EQ(f.access->calls.front(), "start " + folder.bytes());
    EXPECT_EQ(f.access->calls.back(), "stop " + folder.bytes());
    // The quiet scan showed nothing and selected nothing.
    EXPECT_FALSE(f.model->presentedError());
    EXPECT_FALSE(f.model->sidebarSelection());
    EXPECT_TRUE(f.model->quietScans().empty());
}

TEST(AutomationScans, AFolderAlreadyTrackedKeepsItsRecordAndProfile) {
    AutomationFixture f;
    f.tree.file("Docs/a.txt", "a");
    f.make();
    const KelvaneInfo first = f.scanWithChecksums(f.tree.path("Docs"));
    f.tree.file("Docs/b.txt", "bb");
    // No profile is passed here, yet the scan still calculates checksums: the profile comes from
    // the folder's record, which the first scan created.
    const KelvaneInfo second = f.scan(f.tree.path("Docs"));
    EXPECT_EQ(second.trackedFolderID, first.trackedFolderID);
    EXPECT_NE(second.id, first.id);
    ASSERT_TRUE(second.profile);
    EXPECT_TRUE(second.profile->calculateChecksums);
    // The newest scan comes first. Both scans belong to the one folder, so tracking it again adds
    // no second record.
    EXPECT_EQ(f.model->folderScans(*first.trackedFolderID).front().id, second.id);
    EXPECT_EQ(f.model->folders().size(), 1u);
}

TEST(AutomationScans, WhatIsNoFolderIsRefused) {
    AutomationFixture f;
    f.tree.file("file.txt", "x");
    f.tree.file("Tool.app/Contents/Info.plist", "x");
    f.make();
    // A plain file, a directory that is an app bundle, and a path that doesn't exist. Tool.app is
    // a real directory on disk, so being a directory isn't enough to be accepted.
    for (const char* path : {"file.txt", "Tool.app", "missing"}) {
        EXPECT_EQ(await(f.automation().scanFolderAndWait(f.tree.path(path))).error, kNotAFolder)
            << path;
    }
    // The refusal comes before the library is touched: no folder is tracked and no scan is
    // started.
    EXPECT_TRUE(f.model->folders().empty());
    EXPECT_FALSE(f.model->activeScan());
}

TEST(AutomationScans, ARunningScanRefusesBothScansAndAStopEndsTheWait) {
    AutomationFixture f;
    f.tree.dir("One");
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    f.make(script.source());
    QFuture<KelvaneInfo> held = f.automation().scanFolderAndWait(f.tree.path("One"));
    // Once the gate is reached the scripted scan is blocked inside its run, so it is certain to be
    // active for the two refusals below.
    ASSERT_TRUE(pumpUntil([&] { return script.gate->reached.load(); }));
    ASSERT_TRUE(f.model->activeScan());
    const TrackedFolderID folder = *f.model->activeScan()->trackedFolderID();
    EXPECT_EQ(await(f.automation().scanFolderAndWait(f.tree.path("One"))).error, kScanRunning);
    EXPECT_EQ(await(f.automation().scanFolderAgainAndWait(folder)).error, kScanRunning);
    // The stop goes through the model, as from the app, and not through the action's cancellation
    // token. The waiting future must still end, with a message of its own rather than a
    // CancellationError's.
    f.model->cancelScan();
    EXPECT_EQ(await(held).error, "The scan was stopped before it finished.");
    EXPECT_FALSE(f.model->presentedError());
}

TEST(AutomationScans, AnotherProcessScanningTheLibraryRefusesTheScan) {
    AutomationFixture f;
    f.tree.dir("One");
    f.make();
    {
        // The lock is taken on the store's own URL and held to the end of this block, so the
        // action can't acquire it and reports the same message as for a scan of its own. The
        // folder must not be tracked by then.
        auto lock = LibraryLock::tryAcquire(f.model->store()->url());
        ASSERT_TRUE(lock);
        EXPECT_EQ(await(f.automation().scanFolderAndWait(f.tree.path("One"))).error, kScanRunning);
    }
    EXPECT_TRUE(f.model->folders().empty());
}

TEST(AutomationScans, ScanningAgainRefusesWhatCannotBeScanned) {
    AutomationFixture f;
    // The disks have to be set before make(), which hands them to the model's services; set later
    // they would have no effect.
    f.disks = std::make_unique<FakeDisks>();
    f.make();
    // Outside the removable places and without any bookmark.
    const TrackedFolderID plain = insertFolder(f.model->store(), "/srv/plain", "Plain");
    // On a drive that is not there.
    const TrackedFolderID unplugged =
        insertFolder(f.model->store(), "/media/me/DISK/Holiday", "Holiday", "U");
    f.model->reloadLists();
    struct Row {
        TrackedFolderID folder;
        std::string error;
    };
    const std::vector<Row> rows = {
        {TrackedFolderID(999), kNotInLibrary},
        {plain,
         "Kelvane doesn\u2019t have access to \u201CPlain\u201D any more. Scan it once from the "
         "app to give it access again."},
        {unplugged, "\u201CHoliday\u201D isn\u2019t connected."},
    };
    // Each row fails for a different reason: no such folder, no access to it, or its drive
    // missing. The drive "U" is missing because nothing was mounted on the fake disks.
    for (const Row& row : rows)
        EXPECT_EQ(await(f.automation().scanFolderAgainAndWait(row.folder)).error, row.error);
    // A folder without access isn't a disconnected one; only the folder on the missing drive is in
    // the set.
    EXPECT_EQ(f.model->disconnectedFolders(), std::set<TrackedFolderID>{unplugged});
    EXPECT_FALSE(f.model->activeScan());
    EXPECT_FALSE(f.model->presentedError());
}

// The folder's record is read on the model's pool, never on the main
// thread: with the pool's one worker busy the call returns unanswered, and
// the answer comes once the worker is free.
TEST(AutomationScans, TheFoldersRecordIsReadOnThePool) {
    AutomationFixture f;
    f.make();
    const TrackedFolderID plain = insertFolder(f.model->store(), "/srv/plain", "Plain");
    f.model->reloadLists();
    f.model->jobs().setMaxThreadCount(1);
    auto gate = std::make_shared<Gate>();
    // This job takes the pool's only worker until the gate opens. It holds the gate by shared
    // pointer, so the gate outlives the job, and it waits with a condition, so a release that
    // comes early isn't missed.
    f.model->jobs().start([gate] {
        gate->reached = true;
        std::unique_lock held(gate->lock);
        gate->changed.wait(held, [&] { return gate->open; });
    });
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));
    QFuture<KelvaneInfo> unknown = f.automation().scanFolderAgainAndWait(TrackedFolderID(999));
    QFuture<KelvaneInfo> known = f.automation().scanFolderAgainAndWait(plain);
    // Even the unknown id has no answer yet, which shows that looking it up needs the worker too.
    EXPECT_FALSE(unknown.isFinished());
    EXPECT_FALSE(known.isFinished());
    // Has to come before the awaits: with the worker still blocked, neither future could finish
    // and await would run into its time limit.
    gate->release();
    EXPECT_EQ(await(unknown).error, kNotInLibrary);
    EXPECT_NE(await(known).error.find("\u201CPlain\u201D"), std::string::npos);
}

TEST(AutomationScans, AFolderWhoseDriveMovedIsScannedAtItsNewPath) {
    AutomationFixture f;
    f.disks = std::make_unique<FakeDisks>();
    f.disks->mount("/media/me/DISK1", "U");
    f.disks->set("/media/me/DISK1", 2, "U");
    f.disks->set("/media/me/DISK1/Photos", 42, "U");
    ScriptedScan script;
    f.make(script.source());
    // The record has the old path under DISK, while the volume "U" is now mounted at DISK1. The
    // volume's id links the two, and the scan has to find Photos under the new mount point.
    const TrackedFolderID id =
        insertFolder(f.model->store(), "/media/me/DISK/Photos", "Photos", "U");
    // Access is remembered for the new path only, and without it the action would refuse the
    // folder.
    f.model->folderAccess().remember({FilePath("/media/me/DISK1/Photos")});
    f.model->reloadLists();
    const Outcome<KelvaneInfo> scanned = await(f.automation().scanFolderAgainAndWait(id));
    ASSERT_TRUE(scanned.value) << scanned.error;
    // The folder's record has moved to the new path and kept its id, so its history stays with it.
    EXPECT_EQ(f.model->folderSummary(id)->folder.path, FilePath("/media/me/DISK1/Photos"));
    EXPECT_EQ(scanned.value->trackedFolderID, id);
    EXPECT_EQ(scanned.value->state, State::finished);
}

TEST(AutomationScans, ScanningAgainAddsTheNewFilesAndTellsTheChange) {
    AutomationFixture f;
    f.tree.file("Notes/a.txt", std::string(1000, 'a'));
    f.make();
    const KelvaneInfo first = f.scan(f.tree.path("Notes"));
    const Automation automation = f.automation();
    // A first scan has nothing before it, so the sentence ends without a change. The count is
    // taken from the list because the rows needn't be files alone.
    EXPECT_EQ(automation.scanSentence("Notes", first),
              "Scanned Notes: " + std::to_string(first.rowCount) + " items, 1 KB.");
    f.tree.file("Notes/b.txt", std::string(2000, 'b'));
    f.tree.file("Notes/c.txt", std::string(2000, 'c'));
    const Outcome<KelvaneInfo> again =
        await(automation.scanFolderAgainAndWait(*first.trackedFolderID));
    ASSERT_TRUE(again.value) << again.error;
    EXPECT_EQ(again.value->rowCount, first.rowCount + 2);
    // 1000 + 2000 + 2000 bytes make the 5 KB, of which the two new files are the +4 KB and the +2
    // items.
    EXPECT_EQ(automation.scanSentence("Notes", *again.value),
              "Scanned Notes: " + std::to_string(again.value->rowCount) +
                  " items, 5 KB. +2 items, +4 KB since the last scan.");
}

}  // namespace
}  // namespace kel

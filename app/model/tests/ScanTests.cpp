/*
 * Drives scans through the app model and its controller, from the start request to the stored
 * list, with fakes for the clock, folder access, activity and at times the open list. A usual test
 * makes a model over a library in a temporary folder, starts a scan, pumps the main thread's
 * events until the list exists and then until no scan is active, and reads the outcome from both
 * model and store. Where a test must act in the middle of a scan, a scripted source stops at a
 * gate until it is released or cancelled.
 */
#include <gtest/gtest.h>

#include <QFuture>
#include <QThread>

#include <atomic>

#include <cstdio>
#include <filesystem>

#include "app/model/ListNotices.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "platform/LibraryLock.h"
#include "store/db/WriterWatch.h"
#include "store/types/HistoryError.h"
#include "testing/TempTree.h"
#include "usecases/AutomationError.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// Holds what one model needs. Members are destroyed in reverse order, so model, declared last,
// goes before the clock, the fakes and the folder with the library. Access and activity are shared
// pointers, so a test can still read their recorded calls after it has destroyed the model.
struct ScanFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    std::shared_ptr<FakeAccess> access = std::make_shared<FakeAccess>();
    std::shared_ptr<FakeActivity> activity = std::make_shared<FakeActivity>();
    FakeClock clock;
    std::unique_ptr<AppModel> model;

    FilePath library() const { return folder.file("Library.sqlite"); }
    // Each call describes services over the same library path, clock and fakes. Without an event
    // source the scans read the folders on disk; with one they follow the script.
    AppServices services(ScanSession::EventSource source = {}) const {
        AppServices s = fakes.make(library());
        s.scans.access = access;
        s.scans.activity = activity;
        s.scans.now = clock.function();
        s.scans.eventSource = std::move(source);
        return s;
    }
    // The returned reference is valid until the fixture's model is reset or replaced by another
    // call.
    AppModel& make(ScanSession::EventSource source = {}) {
        model = readyModel(services(std::move(source)));
        return *model;
    }
    // The end of a scan is queued to the main thread, so the wait has to run events. Blocking here
    // instead would keep activeScan set.
    bool waitIdle() {
        return pumpUntil([this] { return !model->activeScan(); });
    }
    // Reads the store and not the model's own lists, so a list left behind in the library is found
    // even if the model no longer shows it.
    std::vector<KelvaneInfo> storedLists() { return model->store()->lists().all(); }
};

// The error a waiter was resumed with, as text; "" for a record.
std::string failureText(const ScanResult& r) {
    if (std::holds_alternative<KelvaneInfo>(r)) return "";
    // An exception_ptr can't be inspected directly, so it is rethrown to learn its type. A
    // cancellation gets a fixed word here; other errors give their own message.
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(r));
    } catch (const CancellationError&) {
        return "cancelled";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Counts regular files with the system's find, as a figure that doesn't depend on the scanner. It
// returns -1 when the command can't be started or its output isn't a number, which no real count
// can equal.
int64_t findFiles(const std::vector<FilePath>& roots) {
    std::string command = "find";
    for (const FilePath& r : roots) command += " '" + r.bytes() + "'";
    command += " -type f | wc -l";
    FILE* pipe = ::popen(command.c_str(), "r");
    long long n = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%lld", &n) != 1) n = -1;
        ::pclose(pipe);
    }
    return n;
}

// Files: a/one.txt, a/sub/two.txt, a/sub/three.txt, b/four.txt, and a
// package Thing.bundle.
void fillFixture(const TempTree& tree) {
    tree.dir("a");
    tree.dir("a/sub");
    tree.dir("b");
    tree.dir("Thing.bundle");
    tree.file("a/one.txt", "1");
    tree.file("a/sub/two.txt", "22");
    tree.file("a/sub/three.txt", "333");
    tree.file("b/four.txt", "4444");
    tree.dir("Thing.bundle/Contents");
    tree.file("Thing.bundle/Contents/info.txt", "x");
}

// ---- Throttle ----

TEST(ScanControllerThrottle, RefreshesAtABoundedRate) {
    ScanFixture f;
    AppModel& model = f.make();
    FakeOpenList open(model);
    // The controller is made directly and never started, so the test feeds it progress by hand and
    // decides when each report arrives.
    auto c = std::make_unique<ScanController>(model, std::vector<FilePath>{FilePath("/nowhere")},
                                              ScanProfile{});
    model.reloadLists();
    // A refresh goes only to the list being scanned, so that list has to be the open one for the
    // refreshes to be counted.
    model.selectList(c->listID());
    ASSERT_EQ(open.listID(), c->listID());
    ScanSession::Progress p;

    c->handleProgress(p);
    EXPECT_EQ(open.refreshes, 1) << "the first report refreshes";
    f.clock.advance(0.3);
    p.rowsWritten = 1;
    c->handleProgress(p);
    EXPECT_EQ(open.refreshes, 1) << "0.3 s later";
    EXPECT_EQ(c->progress()->rowsWritten, 1) << "every report is stored";
    open.lastRefresh = 0.1;
    // The wait is measured from the last refresh and not from the last report: 0.3 s and another
    // 0.3 s make 0.6 s, which is past the half second.
    f.clock.advance(0.3);
    c->handleProgress(p);
    EXPECT_EQ(open.refreshes, 2) << "0.6 s after the last with a quick list";

    // The wait grows with the time the open list's last refresh took. The figures fit four times
    // that, with half a second as the least: 0.4 s gives 1.6 s, so 1.5 s and exactly 1.6 s don't
    // refresh, and 1.61 s does.
    open.lastRefresh = 0.4;
    f.clock.advance(1.5);
    c->handleProgress(p);
    EXPECT_EQ(open.refreshes, 2);
    f.clock.advance(0.1);
    c->handleProgress(p);
    EXPECT_EQ(open.refreshes, 2) << "exactly the interval is not enough";
    f.clock.advance(0.01);
    c->handleProgress(p);
    EXPECT_EQ(open.refreshes, 3);
}

TEST(ScanControllerThrottle, WithoutAnOpenListTheIntervalIsHalfASecond) {
    ScanFixture f;
    AppModel& model = f.make();
    ScanController c(model, {FilePath("/nowhere")}, ScanProfile{});
    ScanSession::Progress p;
    c.handleProgress(p);
    const auto first = c.lastRefresh();
    // The smallest time point means that no refresh has happened yet, so the first report has to
    // move it.
    EXPECT_NE(first, ScanServices::Clock::time_point::min());
    // Exactly 0.5 s is still too early and 0.51 s is enough, because the comparison is strict.
    f.clock.advance(0.5);
    c.handleProgress(p);
    EXPECT_EQ(c.lastRefresh(), first);
    f.clock.advance(0.01);
    c.handleProgress(p);
    EXPECT_GT(c.lastRefresh(), first) << "the request is made (and does nothing)";
}

TEST(ScanControllerThrottle, TheOpenListsDurationCountsEvenForAnotherList) {
    ScanFixture f;
    AppModel& model = f.make();
    FakeOpenList open(model);
    ListID other = writeList(model.store(), ListSpec{});
    model.reloadLists();
    model.selectList(other);
    // A refresh that took 1 s makes the controller wait beyond 3.9 s. If the open list's duration
    // were ignored because another list is being scanned, the half-second wait would apply and the
    // second report would change lastRefresh.
    open.lastRefresh = 1;
    ScanController c(model, {FilePath("/nowhere")}, ScanProfile{});
    ScanSession::Progress p;
    c.handleProgress(p);
    const auto first = c.lastRefresh();
    f.clock.advance(3.9);
    c.handleProgress(p);
    EXPECT_EQ(c.lastRefresh(), first);
    EXPECT_EQ(open.refreshes, 0) << "only the scanned list is refreshed";
}

TEST(ScanController, ScannerFieldByField) {
    ScanProfile profile;
    profile.name = "P";
    // The profile is passed on whole. The remaining values don't come from it, so this test has to
    // change along with any tuning of batches, buffering or the progress interval.
    Scanner s = ScanController::makeScanner(profile);
    EXPECT_EQ(s.profile, profile);
    EXPECT_EQ(s.batchSize, 256);
    EXPECT_FALSE(s.maxConcurrency);
    EXPECT_DOUBLE_EQ(s.progressInterval, 0.2);
    EXPECT_EQ(s.bufferedBatches, 4);
    EXPECT_EQ(s.reorderWindow, 2048);
    EXPECT_TRUE(s.capturesFileIdentity);
    EXPECT_FALSE(s.hooks);
}

// ---- Tracked-folder initialiser ----

TEST(ScanController, TrackedFolderInitialiser) {
    ScanFixture f;
    AppModel& model = f.make();
    TempTree tree;
    fillFixture(tree);
    const TrackedFolderID id =
        insertFolder(model.store(), tree.path("a").bytes(), "A", std::nullopt, profileNamed("P"));
    const TrackedFolder folder = model.store()->history().trackedFolder(id);

    // Hidden files change which files a scan covers, so a profile that differs there is refused by
    // the constructor, before any list exists.
    ScanProfile other = folder.profile;
    other.includeHidden = !other.includeHidden;
    try {
        ScanController c(model, folder, other, {});
        ADD_FAILURE() << "made a controller";
    } catch (const HistoryError& e) {
        EXPECT_EQ(e.kind(), HistoryError::Kind::settingsMismatch);
    }
    EXPECT_TRUE(f.storedLists().empty());

    // Checksums change what is recorded about a file but not which files are covered, so this
    // difference is accepted.
    ScanProfile sameCoverage = folder.profile;
    sameCoverage.calculateChecksums = !sameCoverage.calculateChecksums;
    // The access path is given separately from the root: the root is the tracked folder's stored
    // path. The controller is declared after the fixture, so it is destroyed before the model it
    // refers to.
    ScanController c(model, folder, sameCoverage, {tree.path("a")});
    EXPECT_EQ(c.listID(), ListID(0)) << "the list is made on the scan's thread";
    c.start();
    // The identifier stays 0 until the scan's thread has made the list and the main thread has run
    // the event that reports it.
    ASSERT_TRUE(pumpUntil([&] { return c.listID() != ListID(0); }));
    EXPECT_EQ(model.store()->lists().info(c.listID()).trackedFolderID, id);
    EXPECT_EQ(c.trackedFolderID(), id);
    EXPECT_EQ(c.roots(), std::vector<FilePath>{folder.path});
    EXPECT_EQ(c.accessPaths(), std::vector<FilePath>{tree.path("a")});
    EXPECT_EQ(model.store()->lists().info(c.listID()).generator, "Kelvane 4");
}

// ---- Access and activity ----

TEST(ScanController, AccessAndActivityOverEveryEnd) {
    enum class End { finish, fail, cancel };
    // Each way of ending must return the granted access and end the activity exactly once.
    for (End end : {End::finish, End::fail, End::cancel}) {
        SCOPED_TRACE(int(end));
        TempTree tree;
        fillFixture(tree);
        ScriptedScan script;
        if (end == End::fail)
            script.failure = std::make_exception_ptr(std::runtime_error("disk gone"));
        if (end == End::cancel) script.gate = std::make_shared<Gate>();
        ScanFixture f;
        // Access to b is refused, yet the scan still starts and runs.
        f.access->refused = {tree.path("b").bytes()};
        AppModel& model = f.make(script.source());
        model.startScan({tree.path("a"), tree.path("b")});
        ASSERT_TRUE(model.activeScan());
        EXPECT_EQ(*f.activity->calls, std::vector<std::string>{"begin Scanning folders"});
        if (end == End::cancel) {
            // Waits for the script to arrive at the gate, so the cancellation meets a scan that is
            // really under way.
            ASSERT_TRUE(pumpUntil([&] { return script.gate->reached.load(); }));
            model.cancelScan();
        }
        ASSERT_TRUE(f.waitIdle());
        EXPECT_EQ(*f.activity->calls, (std::vector<std::string>{"begin Scanning folders", "end"}));
        // Both folders are asked for, but only a is given back. A stop must match a start that was
        // granted, so the refused b has none.
        EXPECT_EQ(f.access->calls, (std::vector<std::string>{"start " + tree.path("a").bytes(),
                                                             "start " + tree.path("b").bytes(),
                                                             "stop " + tree.path("a").bytes()}));
    }
}

// ---- Plain scans end to end ----

TEST(AppModelScans, SeveralFoldersOrOneFileOrAPackageMakeAPlainList) {
    TempTree tree;
    fillFixture(tree);
    struct Row {
        const char* name;
        std::vector<FilePath> roots;
    };
    // None of these is a single ordinary folder, which would become a tracked folder instead of a
    // plain list.
    const std::vector<Row> rows = {
        {"two folders", {tree.path("a"), tree.path("b")}},
        {"one file", {tree.path("a/one.txt")}},
        {"a package", {tree.path("Thing.bundle")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScanFixture f;
        AppModel& model = f.make();
        FakeOpenList open(model);
        model.startScan(row.roots);
        ASSERT_TRUE(model.activeScan());
        const ListID list = scanningList(model);
        EXPECT_EQ(model.runningScan(), list);
        EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(list));
        ASSERT_TRUE(f.waitIdle());
        EXPECT_FALSE(model.presentedError());
        const KelvaneInfo info = model.store()->lists().info(list);
        EXPECT_EQ(info.state, State::finished);
        EXPECT_FALSE(info.trackedFolderID);
        EXPECT_TRUE(model.folders().empty());
        // Checked against find: four files for the two folders, one for the single file and one
        // for the package.
        EXPECT_EQ(info.fileRowCount(), findFiles(row.roots));
        EXPECT_EQ(info.generator, "Kelvane 4");
        // The open list is told once that scanning began and once that it ended.
        EXPECT_EQ(open.scanning, (std::vector<bool>{true, false}));
        ASSERT_TRUE(open.info);
        EXPECT_EQ(open.info->id, list);
        EXPECT_GE(open.refreshes, 2) << "live and at the end";
        // The number of examined items is kept even for a scan without problems, while an issue
        // entry is added only if a count isn't zero.
        EXPECT_TRUE(model.scanExamined().count(list));
        EXPECT_FALSE(model.scanIssues().count(list)) << "no issues, no entry";
        EXPECT_FALSE(model.runningScan());
        EXPECT_FALSE(model.listInfo(list)->isSaved);
    }
}

TEST(AppModelScans, OneFolderBecomesATrackedFolder) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    AppModel& model = f.make();
    model.startScan({tree.path("a")});
    ASSERT_TRUE(model.activeScan());
    // Read when the list is made: a scan this small may have ended by the
    // time scanningList returns.
    std::optional<TrackedFolderID> scanned;
    model.whenScanListMade([&](ListID) { scanned = model.activeScan()->trackedFolderID(); });
    // Called for its waiting alone: the callback above must have run before scanned is read.
    scanningList(model);
    ASSERT_TRUE(scanned);
    const TrackedFolderID folder = *scanned;
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::folder(folder));
    ASSERT_TRUE(f.waitIdle());
    ASSERT_EQ(model.folderScans(folder).size(), 1u);
    EXPECT_EQ(model.folderScans(folder).front().state, State::finished);
}

TEST(AppModelScans, IssuesAreKeptOnlyWhenACountIsNotZero) {
    TempTree tree;
    fillFixture(tree);
    ScriptedScan script;
    script.progress.examined = 42;
    // One count above zero is enough to keep the entry, and the zero counts are stored with it.
    script.progress.unreadableFolders = 2;
    ScanFixture f;
    AppModel& model = f.make(script.source());
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID list = scanningList(model);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(model.scanIssues().at(list), (ScanIssueCounts{2, 0, 0}));
    EXPECT_EQ(model.scanExamined().at(list), 42);
}

TEST(AppModelScans, ARescanReplacesThePlainList) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    AppModel& model = f.make();
    FakeOpenList open(model);
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID old = scanningList(model);
    ASSERT_TRUE(f.waitIdle());
    // The name, the saved flag and the layout are set on the old list so that the test can see
    // each of them pass to its replacement.
    model.renameList(old, "Mine");
    model.setListSaved(old, true);
    model.columns().applyColumnSet("Photographer", ColumnLayoutOwner::list(old));
    // A copy, because the old list's entry is removed when the replacement is complete.
    const ColumnLayout oldLayout = model.columns().ownLayouts().at(ColumnLayoutOwner::list(old));
    model.selectList(old);

    // The third argument is the list to replace and the fourth a column set, which here must give
    // way to the copied layout.
    model.startScan({tree.path("a"), tree.path("b")}, std::nullopt, old, "Documents");
    ASSERT_TRUE(model.activeScan());
    // Read when the list is made: the scan may have ended by the time
    // scanningList returns, and the replacement with it.
    std::optional<ListID> replaced;
    // The map leads from the new list to the one it replaces. The entry exists only while the scan
    // runs; once it has finished, the map is empty.
    model.whenScanListMade([&](ListID list) {
        if (model.replacements().count(list)) replaced = model.replacements().at(list);
    });
    const ListID made = scanningList(model);
    EXPECT_EQ(replaced, old);
    EXPECT_EQ(model.columns().ownLayouts().at(ColumnLayoutOwner::list(made)), oldLayout)
        << "the replaced list's own layout wins over the column set";
    ASSERT_TRUE(f.waitIdle());
    EXPECT_TRUE(model.replacements().empty());
    const KelvaneInfo info = *model.listInfo(made);
    EXPECT_EQ(info.name, "Mine");
    EXPECT_TRUE(info.isSaved);
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(made));
    // The old list and its layout go only after the new scan has finished, so a scan that fails
    // can leave them as they were.
    EXPECT_FALSE(model.listInfo(old));
    EXPECT_FALSE(model.columns().ownLayouts().count(ColumnLayoutOwner::list(old)));
}

TEST(AppModelScans, AColumnSetIsAppliedWhenNothingWasCopied) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    AppModel& model = f.make();
    // No list is being replaced, so there is no layout to copy and the named column set gives the
    // new list its own.
    model.startScan({tree.path("a"), tree.path("b")}, std::nullopt, std::nullopt, "Documents");
    const ListID list = scanningList(model);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_TRUE(model.columns().ownLayouts().count(ColumnLayoutOwner::list(list)));
}

TEST(AppModelScans, AFailedRescanLeavesTheOldListAndItsSelection) {
    TempTree tree;
    fillFixture(tree);
    ScriptedScan script;
    script.failure = std::make_exception_ptr(std::runtime_error("disk gone"));
    ScanFixture f;
    AppModel& model = f.make(script.source());
    const ListID old = writeList(model.store(), ListSpec{});
    model.reloadLists();
    model.startScan({tree.path("a"), tree.path("b")}, std::nullopt, old);
    ASSERT_TRUE(f.waitIdle());
    // Starting the rescan had to move the selection to the new list; the failure brings it back to
    // the old one, which keeps its name.
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(old));
    EXPECT_EQ(model.listInfo(old)->name, "List");
}

TEST(AppModelScans, ACancelledScanShowsNothingAndItsWaitersGetTheCancellation) {
    TempTree tree;
    fillFixture(tree);
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    ScanFixture f;
    AppModel& model = f.make(script.source());
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID list = scanningList(model);
    std::vector<std::string> order;
    // Three waiters on one list show that they are resumed in the order they were added. The
    // future below is served by the same end of the scan.
    for (int i = 0; i < 3; ++i)
        model.addScanWaiter(
            [&order, i](const ScanResult& r) {
                order.push_back(std::to_string(i) + " " + failureText(r));
            },
            list);
    QFuture<KelvaneInfo> future = model.waitForScan(list);
    ASSERT_TRUE(pumpUntil([&] { return script.gate->reached.load(); }));
    model.cancelScan();
    ASSERT_TRUE(f.waitIdle());
    EXPECT_FALSE(model.presentedError());
    EXPECT_FALSE(model.listInfo(list));
    // The cancelled list is removed from the store as well, not just hidden by the model.
    EXPECT_TRUE(f.storedLists().empty());
    EXPECT_EQ(order, (std::vector<std::string>{"0 cancelled", "1 cancelled", "2 cancelled"}));
    ASSERT_TRUE(future.isFinished());
    // The future carries the cancellation as an exception, so asking for its result throws instead
    // of giving a record.
    EXPECT_THROW(future.result(), CancellationError);
    // The completion ran once: nothing further arrives.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(order.size(), 3u);
}

TEST(AppModelScans, AFailureIsShownUnlessTheScanIsQuiet) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        TempTree tree;
        fillFixture(tree);
        ScriptedScan script;
        script.failure = std::make_exception_ptr(std::runtime_error("disk gone"));
        // Held until the waiter is in place, so the scan can't end first.
        script.gate = std::make_shared<Gate>();
        ScanFixture f;
        AppModel& model = f.make(script.source());
        ListID list;
        if (quiet) {
            // The quiet flag belongs to startFolderScan, so this case needs a tracked folder, and
            // the model must reload to know about it.
            const TrackedFolderID id = insertFolder(model.store(), tree.path("a").bytes());
            model.reloadLists();
            model.startFolderScan(model.store()->history().trackedFolder(id),
                                  profileNamed("Default"), {}, std::nullopt, true);
            list = scanningList(model);
            EXPECT_TRUE(model.quietScans().count(list));
        } else {
            model.startScan({tree.path("a"), tree.path("b")});
            list = scanningList(model);
        }
        std::string got;
        model.addScanWaiter([&](const ScanResult& r) { got = failureText(r); }, list);
        script.gate->release();
        ASSERT_TRUE(f.waitIdle());
        // Quiet affects only what the user is shown. The waiter gets the error in both cases.
        EXPECT_EQ(got, "disk gone");
        if (quiet) {
            EXPECT_FALSE(model.presentedError());
            EXPECT_TRUE(model.quietScans().empty());
        } else {
            ASSERT_TRUE(model.presentedError());
            // The message is a fixed sentence, and the error's own text goes into the detail.
            EXPECT_EQ(model.presentedError()->message, "The scan stopped because of an error.");
            EXPECT_EQ(model.presentedError()->detail, "disk gone");
        }
    }
}

TEST(AppModelScans, WaitersOfAFinishedScanGetTheRecordInOrder) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    AppModel& model = f.make();
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID list = scanningList(model);
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i)
        model.addScanWaiter(
            [&order, i, list](const ScanResult& r) {
                const KelvaneInfo* info = std::get_if<KelvaneInfo>(&r);
                // A question mark would stand for an error or for the record of some other list.
                order.push_back(std::to_string(i) + (info && info->id == list ? " record" : " ?"));
            },
            list);
    QFuture<KelvaneInfo> future = model.waitForScan(list);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(order, (std::vector<std::string>{"0 record", "1 record", "2 record"}));
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().id, list);
    EXPECT_EQ(future.result().state, State::finished);
}

TEST(AppModelScans, WaitingForAListThatIsNotRunning) {
    ScanFixture f;
    AppModel& model = f.make();
    const ListID finished = writeList(model.store(), ListSpec{});
    ListSpec cancelledSpec;
    cancelledSpec.state = State::cancelled;
    const ListID cancelled = writeList(model.store(), cancelledSpec);
    model.reloadLists();

    // Nothing is pumped before the check: for a list that isn't being scanned, the future is
    // already complete when it is returned.
    QFuture<KelvaneInfo> a = model.waitForScan(finished);
    ASSERT_TRUE(a.isFinished());
    EXPECT_EQ(a.result().id, finished);
    // A cancelled list and an identifier that no list has give the same error, so a caller can't
    // wait forever on either.
    for (ListID list : {cancelled, ListID(999)}) {
        QFuture<KelvaneInfo> b = model.waitForScan(list);
        ASSERT_TRUE(b.isFinished());
        try {
            b.result();
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.kind(), AutomationError::Kind::scanStopped);
            EXPECT_STREQ(e.what(), "The scan was stopped before it finished.");
        }
    }
}

TEST(AppModelScans, AStartBeforeTheLibraryIsReadyHappensOnceItIs) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    // Made without waiting for the library, unlike the fixture's make, so that the start request
    // arrives too early and has to be kept.
    auto model = AppModel::create(f.services());
    ASSERT_FALSE(model->isLibraryReady());
    ScanProfile profile = profileNamed("Custom");
    profile.includeSubfolders = false;
    model->startScan({tree.path("a"), tree.path("b")}, profile, std::nullopt, "Documents");
    EXPECT_FALSE(model->activeScan());
    ASSERT_TRUE(pumpUntil([&] { return model->activeScan() != nullptr; }));
    const ListID list = scanningList(*model);
    // waitIdle looks at the fixture's model, so ownership moves there first. The model object
    // itself stays where it is.
    f.model = std::move(model);
    ASSERT_TRUE(f.waitIdle());
    const KelvaneInfo info = f.model->store()->lists().info(list);
    EXPECT_EQ(info.profile->name, "Custom");
    EXPECT_FALSE(info.profile->includeSubfolders);
    // Without subfolders only a/one.txt and b/four.txt count; the two files in a/sub are left out.
    // This also shows that the profile was kept along with the delayed request.
    EXPECT_EQ(info.fileRowCount(), 2) << "only the files at the top of a and b";
    EXPECT_TRUE(f.model->columns().ownLayouts().count(ColumnLayoutOwner::list(list)));
    EXPECT_EQ(f.storedLists().size(), 1u) << "started once";
}

TEST(AppModelScans, NoRootsOrARunningScanDoNothing) {
    TempTree tree;
    fillFixture(tree);
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    ScanFixture f;
    AppModel& model = f.make(script.source());
    model.startScan({});
    EXPECT_FALSE(model.activeScan());
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID list = scanningList(model);
    // A second plain start is ignored without an error, and the running list stays the same.
    model.startScan({tree.path("b"), tree.path("a")});
    EXPECT_EQ(scanningList(model), list);
    // A folder scan reports the conflict by throwing, so that its caller can tell that nothing was
    // started.
    EXPECT_THROW(model.startFolderScan(TrackedFolder{}, ScanProfile{}, {}, std::nullopt, false),
                 AutomationError);
    script.gate->release();
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.storedLists().size(), 1u);
}

TEST(AppModelScans, APresetChosenForOneScanDoesNotCarryOver) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    AppModel& model = f.make();
    ASSERT_GE(model.profiles().presets().size(), 2u);
    const ScanPreset chosen = model.profiles().presets()[1];
    model.profiles().setSelectedID(chosen.id);
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID list = scanningList(model);
    // The start uses up the choice, and the selection returns to the default preset for the next
    // scan.
    EXPECT_EQ(model.profiles().selectedID(), model.profiles().defaultPreset().id);
    ASSERT_TRUE(f.waitIdle());
    // The profile stored with the list carries the name of the chosen preset.
    EXPECT_EQ(model.store()->lists().info(list).profile->name, chosen.name);
}

// ---- One writer per library ----

TEST(AppModelScans, AnotherWriterRefusesTheScan) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    AppModel& model = f.make();
    // The lock conflicts even within one process, so holding it here acts as another writer. It
    // lasts until the end of the test.
    auto held = LibraryLock::tryAcquire(f.library());
    ASSERT_TRUE(held);
    model.startScan({tree.path("a"), tree.path("b")});
    // The refusal is known as soon as startScan returns. No list is made and the selection doesn't
    // move, so there is nothing to undo.
    EXPECT_FALSE(model.activeScan());
    ASSERT_TRUE(model.presentedError());
    EXPECT_EQ(model.presentedError()->message, "The scan couldn't start.");
    EXPECT_EQ(model.presentedError()->detail,
              "Kelvane is already scanning. Try again when that scan ends.");
    EXPECT_TRUE(f.storedLists().empty());
    EXPECT_FALSE(model.sidebarSelection());
}

TEST(AppModelScans, TheLockIsHeldForTheWholeScan) {
    TempTree tree;
    fillFixture(tree);
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    ScanFixture f;
    AppModel& model = f.make(script.source());
    model.startScan({tree.path("a"), tree.path("b")});
    // The gate shows that the scan is in its working phase, beyond the point where it took the
    // lock.
    ASSERT_TRUE(pumpUntil([&] { return script.gate->reached.load(); }));
    EXPECT_FALSE(LibraryLock::tryAcquire(f.library())) << "kelvane scan would be refused";
    script.gate->release();
    ASSERT_TRUE(f.waitIdle());
    // The model lets go of the lock by the time it is idle. The one acquired here is a temporary
    // and is released at the end of the statement.
    EXPECT_TRUE(LibraryLock::tryAcquire(f.library()));
}

// ---- Tear-down ----

TEST(AppModelScans, DestroyingTheModelCancelsTheScanAndFailsItsWaiters) {
    TempTree tree;
    fillFixture(tree);
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    ScanFixture f;
    AppModel& model = f.make(script.source());
    model.startScan({tree.path("a"), tree.path("b")});
    const ListID list = scanningList(model);
    std::string got = "none";
    model.addScanWaiter([&](const ScanResult& r) { got = failureText(r); }, list);
    ASSERT_TRUE(pumpUntil([&] { return script.gate->reached.load(); }));
    // No events run between the reset and the next check, so the waiter must be called during the
    // destruction itself. It writes to a local by reference, which still exists at this point.
    f.model.reset();
    EXPECT_EQ(got, "cancelled");
    EXPECT_EQ(*f.activity->calls, std::vector<std::string>{"begin Scanning folders"});
    pumpFor(std::chrono::milliseconds(50));
    // The activity ends later than the model: the scan has to wind down first, and its end arrives
    // once events run. The shared fake outlives the model to record it.
    EXPECT_EQ(*f.activity->calls, (std::vector<std::string>{"begin Scanning folders", "end"}));
    EXPECT_TRUE(LibraryLock::tryAcquire(f.library()));
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

using namespace kel::testing;

TEST(ScanController, ATrackedFolderScanPrunesNothingItself) {
    TempTree tree;
    tree.dir("p");
    ScanFixture f;
    ScriptedScan script;
    AppModel& model = f.make(script.source());
    // The row is written directly, with a retention of 2. The three scans below and the one run
    // here make four, so pruning would leave a lower count.
    const TrackedFolderID id = model.store()->performWrite([&](db::Connection& c) {
        c.run(
            "INSERT INTO tracked_folder (name, path, volume_uuid, file_id, profile, retention, "
            "created) VALUES ('P', ?, NULL, NULL, ?, 2, 0)",
            tree.path("p"), sortedJsonText(profileNamed("Default").toJson()));
        return TrackedFolderID(c.lastInsertRowID());
    });
    for (int i = 0; i < 3; ++i) {
        ListSpec spec;
        spec.roots = {{tree.path("p").bytes(), true}};
        spec.folder = id;
        // Times of 100, 101 and 102 give the earlier scans a clear order of age.
        spec.created = 100 + i;
        writeList(model.store(), spec);
    }
    // Run directly, not as the model's active scan: the model's retention
    // step doesn't run, so whatever is pruned is the session's doing.
    auto c = std::make_unique<ScanController>(model, model.store()->history().trackedFolder(id),
                                              profileNamed("Default"),
                                              std::vector<FilePath>{tree.path("p")});
    c->start();
    ASSERT_TRUE(pumpUntil([&] { return c->listID() != ListID(0); }));
    // The model doesn't know this controller as its active scan, so waitIdle would return at once.
    // The stored state is watched instead.
    ASSERT_TRUE(pumpUntil(
        [&] { return model.store()->lists().info(c->listID()).state != State::scanning; }));
    // Leaves time for pruning that might follow the end of the scan, so that it would show in the
    // count.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(model.store()->history().snapshots(id).size(), 4u);
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

TEST(AppModelScans, TheOpenListShowsTheScanFromStartToEnd) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    AppModel& model = f.make();
    model.startScan({tree.path("a"), tree.path("b")});
    ASSERT_TRUE(model.activeScan());
    const ListID list = scanningList(model);
    ASSERT_TRUE(model.openList());
    EXPECT_EQ(model.openListForScans(), model.openList()) << "no stand-in: the real open list";
    EXPECT_EQ(model.openList()->listID(), list);
    EXPECT_TRUE(model.openList()->isScanning());

    // Leaving the running scan's list and coming back shows it scanning
    // again (its end is queued to this thread, so it can't have ended).
    model.setSidebarSelection(std::nullopt);
    // Clearing the selection closes the open list, so selecting the list again has to build one
    // that learns anew that the scan is running.
    EXPECT_EQ(model.openList(), nullptr);
    model.setSidebarSelection(SidebarItem::list(list));
    ASSERT_TRUE(model.openList());
    EXPECT_TRUE(model.openList()->isScanning());

    ASSERT_TRUE(f.waitIdle());
    ASSERT_TRUE(model.openList());
    EXPECT_EQ(model.openList()->listID(), list);
    EXPECT_FALSE(model.openList()->isScanning());
    ASSERT_TRUE(model.openList()->info());
    EXPECT_EQ(model.openList()->info()->state, State::finished);
    // The open list must take in the finished record: one.txt, two.txt, three.txt and four.txt
    // make 4.
    EXPECT_EQ(model.openList()->info()->fileRowCount(), 4);
}

// A commit can wait for the disk, so the main thread leaves every write of
// a scan's start (tracking the folder, making the list, linking it) to the
// scan's thread, and hears of the list when it exists.
TEST(AppModelScans, StartingAScanWritesNothingOnTheMainThread) {
    TempTree tree;
    fillFixture(tree);
    enum class Start { oneFolder, twoFolders, trackedFolder };
    for (Start start : {Start::oneFolder, Start::twoFolders, Start::trackedFolder}) {
        SCOPED_TRACE(int(start));
        ScanFixture f;
        AppModel& model = f.make();
        std::optional<TrackedFolderID> known;
        if (start == Start::trackedFolder) {
            // Writes on the main thread, so it has to come before the watch is set or it would be
            // counted.
            known = insertFolder(model.store(), tree.path("a").bytes(), "A");
            model.reloadLists();
        }
        // Atomic, because the watch runs on whichever thread is writing.
        std::atomic<int> mainThreadWrites{0};
        std::atomic<int> otherWrites{0};
        QThread* mainThread = QCoreApplication::instance()->thread();
        // Clears the watch at the end of each round, also when an assertion returns early. It is
        // declared after the counters the watch refers to, so the watch is gone before they are.
        struct ClearWatch {
            ~ClearWatch() { db::setWriterWatch({}); }
        } clearWatch;
        db::setWriterWatch([&] {
            if (QThread::currentThread() == mainThread)
                ++mainThreadWrites;
            else
                ++otherWrites;
        });
        switch (start) {
            case Start::oneFolder:
                model.startScan({tree.path("a")});
                break;
            case Start::twoFolders:
                model.startScan({tree.path("a"), tree.path("b")});
                break;
            case Start::trackedFolder:
                model.startFolderScan(model.store()->history().trackedFolder(*known),
                                      profileNamed("Default"), {tree.path("a")}, std::nullopt,
                                      false);
                break;
        }
        ASSERT_TRUE(model.activeScan());
        // startScan has returned, but the list's identifier is still 0, since making the list is
        // left to the scan's thread.
        EXPECT_EQ(model.activeScan()->listID(), ListID(0));
        const ListID list = scanningList(model);
        ASSERT_NE(list, ListID(0));
        EXPECT_EQ(mainThreadWrites.load(), 0);
        // Shows that the watch is really called; without this, a count of zero on the main thread
        // would prove nothing.
        EXPECT_GT(otherWrites.load(), 0);
        EXPECT_EQ(model.runningScan(), list);
        const std::optional<TrackedFolderID> folder = model.activeScan()->trackedFolderID();
        // A single folder is tracked by the scan itself and a known one keeps its identifier. Two
        // folders give a plain list with no tracked folder.
        EXPECT_EQ(folder.has_value(), start != Start::twoFolders);
        if (known) EXPECT_EQ(folder, known);
        EXPECT_EQ(model.sidebarSelection(),
                  folder ? SidebarItem::folder(*folder) : SidebarItem::list(list));
        ASSERT_TRUE(f.waitIdle());
        EXPECT_EQ(model.store()->lists().info(list).state, State::finished);
    }
}

// A folder that can't be tracked ends the scan before any list exists: the
// start's failure is shown and nothing stays behind.
TEST(AppModelScans, AFolderThatCannotBeTrackedShowsWhyTheScanCouldNotStart) {
    TempTree tree;
    fillFixture(tree);
    ScanFixture f;
    AppModel& model = f.make();
    // The trigger makes each insert into tracked_folder fail, so the scan's thread meets the error
    // at its first write.
    model.store()->performWrite([](db::Connection& c) {
        c.run(
            "CREATE TRIGGER refuse BEFORE INSERT ON tracked_folder "
            "BEGIN SELECT RAISE(ABORT, 'no folders'); END");
    });
    model.startScan({tree.path("a")});
    // The scan counts as active at first, because the failure happens on its own thread after
    // startScan has returned.
    ASSERT_TRUE(model.activeScan());
    // The wait ends with identifier 0 when the scan ends without having made a list.
    EXPECT_EQ(scanningList(model), ListID(0));
    ASSERT_TRUE(f.waitIdle());
    ASSERT_TRUE(model.presentedError());
    // With no list made, this counts as a failed start, and the message differs from the one for a
    // scan that stopped midway.
    EXPECT_EQ(model.presentedError()->message, AppModel::kScanCouldNotStart);
    EXPECT_NE(model.presentedError()->detail.find("no folders"), std::string::npos);
    EXPECT_TRUE(f.storedLists().empty());
    EXPECT_FALSE(model.runningScan());
}

}  // namespace
}  // namespace kel

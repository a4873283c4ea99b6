// The duplicates model over a scanned folder: searching the whole list and
// a view of it, the stored numbers, progress, cancelling, failures,
// reading the stored sets back, the per-list cache and showing the sets in
// the list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <mutex>

#include "analysis/views/DuplicatesOfView.h"
#include "app/duplicates/DuplicatesCache.h"
#include "app/duplicates/SavedGroups.h"
#include "app/duplicates/tests/support/DuplicatesFixture.h"

namespace kel {
namespace {

using namespace kel::testing;

// Gates the next searches wait at: close() makes the one the next search
// takes; a search finding none goes through.
struct SearchGates {
    // close() runs on the test's thread and take() on the searching one, so both go through this
    // mutex.
    std::mutex lock;
    std::shared_ptr<Gate> next;

    // The caller keeps the returned gate to see when a search has reached it. Call this before
    // find(), because a search looks for its gate only as it begins.
    std::shared_ptr<Gate> close() {
        std::lock_guard g(lock);
        next = std::make_shared<Gate>();
        return next;
    }
    // Taking the gate leaves null behind, so one gate holds one search and the following searches
    // pass until close() is called again.
    std::shared_ptr<Gate> take() {
        std::lock_guard g(lock);
        return std::exchange(next, nullptr);
    }
};

// Wraps the standard search: a closed gate is waited at first, then the real search runs with the
// same arguments. All other steps stay standard.
DuplicatesWork gatedSearches(std::shared_ptr<SearchGates> gates) {
    DuplicatesWork work = DuplicatesWork::standard();
    // The standard function is copied out before work.find is replaced, so the wrapper has the
    // real search to call.
    auto find = work.find;
    work.find = [gates, find](FileStore& store, const ViewSpec& view,
                              const DuplicateFinder::ProgressCallback& progress,
                              const CancellationToken& token) {
        // The token goes along to the gate, so cancelling ends the wait even when the test never
        // releases the gate.
        if (std::shared_ptr<Gate> gate = gates->take()) waitAtGate(*gate, token);
        return find(store, view, progress, token);
    };
    return work;
}

// The standard work whose every search waits at `gate` first.
DuplicatesWork gatedSearch(std::shared_ptr<Gate> gate) {
    DuplicatesWork work = DuplicatesWork::standard();
    auto find = work.find;
    work.find = [gate, find](FileStore& store, const ViewSpec& view,
                             const DuplicateFinder::ProgressCallback& progress,
                             const CancellationToken& token) {
        waitAtGate(*gate, token);
        return find(store, view, progress, token);
    };
    return work;
}

TEST(DuplicatesModel, SearchOfTheWholeListStoresItsSetsAndFocusesTheFirst) {
    DuplicatesFixture f;
    ListViewModel& list = f.scan();
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    // The first settling ends the read-back of stored sets. Nothing is stored after a fresh scan,
    // hence idle and no report.
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.phase(), DuplicatesPhase::idle());
    EXPECT_FALSE(model.report());

    // A mark from before the search, on a record number of no importance; it must be gone once the
    // new result is shown.
    model.setMarked({99});
    const int64_t generation = list.dataGeneration();
    const int64_t revision = model.revision();
    model.find();
    // find() changes the phase before it returns, so this holds without running the event loop.
    EXPECT_EQ(model.phase().kind, DuplicatesPhase::Kind::finding);
    EXPECT_TRUE(model.hasFindTask());
    ASSERT_TRUE(settled(model));

    EXPECT_EQ(model.phase(), DuplicatesPhase::ready());
    ASSERT_TRUE(model.report());
    const DuplicateReport& report = *model.report();
    ASSERT_EQ(report.groups.size(), 2u);
    // The big file's set first (it wastes most), with its hard link.
    EXPECT_EQ(report.groups[0].fileSize, 70000);
    EXPECT_EQ(report.groups[0].members.size(), 3u);
    // Three members but two distinct files: a hard link is another name for a file already
    // counted, so deleting one of the two names frees nothing.
    EXPECT_EQ(report.groups[0].distinctFiles(), 2);
    EXPECT_EQ(report.groups[1].members.size(), 3u);
    // The big set wastes one extra file of 70000 bytes, as its hard link adds nothing; the text
    // set has three separate files of 14 bytes and wastes two. Together that is 70028.
    EXPECT_EQ(report.wastedBytes(), 70000 + 2 * 14);
    EXPECT_EQ(model.focusedGroup(), report.groups[0].number);
    EXPECT_FALSE(model.fromSavedGroups());
    EXPECT_TRUE(model.marked().empty());
    EXPECT_GT(model.revision(), revision);
    EXPECT_FALSE(model.notice());
    // The annotated spec tells which view the stored numbers belong to. Without a scope it is the
    // whole list.
    ASSERT_TRUE(model.annotatedSpec());
    EXPECT_EQ(model.annotatedSpec()->list, list.listID());
    EXPECT_FALSE(model.annotatedSpec()->scope);
    EXPECT_GT(model.lastFindSeconds(), 0);
    // The list's generation rises by exactly one, so its rows are refreshed once after the numbers
    // are written.
    EXPECT_EQ(list.dataGeneration(), generation + 1);

    const std::map<std::string, int64_t> stored = f.storedNumbers(list.listID());
    const int64_t big = report.groups[0].number, text = report.groups[1].number;
    // Both sets are stored on every one of their rows, the hard link included. The last name holds
    // the single byte e9, which is not valid UTF-8 there, so paths have to be compared as bytes.
    EXPECT_EQ(stored, (std::map<std::string, int64_t>{{"a/big.bin", big},
                                                      {"b/big.bin", big},
                                                      {"c/big link.bin", big},
                                                      {"a/one.txt", text},
                                                      {"b/one copy.txt", text},
                                                      {"c/caf\xe9.txt", text}}));
}

TEST(DuplicatesModel, UnreadableFilesAreCountedInTheNoticeWithTheirPaths) {
    struct Case {
        std::vector<std::string> gone;
        std::optional<std::string> notice;
    };
    // The cases cover no notice at all, the singular wording and the plural wording.
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{"a/one.txt"}, "1 file couldn't be read and was skipped."},
        {{"a/one.txt", "b/big.bin"}, "2 files couldn't be read and were skipped."},
    };
    for (const Case& c : cases) {
        DuplicatesFixture f;
        ListViewModel& list = f.scan();
        // The files are deleted after the scan, so the list still has their records and the search
        // meets paths it cannot open.
        for (const std::string& gone : c.gone) ::unlink(f.tree.path(gone).c_str());
        DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
        model.setNotice("an older notice");
        model.find();
        // Checked before any events are pumped, so it sees what find() itself did and not what the
        // finished search set.
        EXPECT_FALSE(model.notice()) << "a search clears the notice as it starts";
        ASSERT_TRUE(settled(model));
        EXPECT_EQ(model.notice(), c.notice);
        std::vector<std::string> sorted = c.gone;
        // The tooltip lists the paths in sorted order, one to a line with no newline at the end;
        // with no file gone it is empty.
        std::sort(sorted.begin(), sorted.end());
        std::string sortedTip;
        for (const std::string& gone : sorted)
            sortedTip += (sortedTip.empty() ? "" : "\n") + f.tree.path(gone).text();
        EXPECT_EQ(model.noticeToolTip(), sortedTip);
    }
}

TEST(DuplicatesModel, FindIsRefusedWhileBusyOrScanning) {
    DuplicatesFixture f;
    auto gate = std::make_shared<Gate>();
    ListViewModel& list = f.scan(gatedSearch(gate));
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(model));

    // First reason to refuse: this app is scanning the list itself. The phase stays idle and no
    // task is made.
    list.setIsScanning(true);
    model.find();
    EXPECT_EQ(model.phase(), DuplicatesPhase::idle());
    EXPECT_FALSE(model.hasFindTask());
    list.setIsScanning(false);
    // The record says another writer (the command-line tool) still scans it.
    const KelvaneInfo finished = *list.info();
    KelvaneInfo written = finished;
    written.state = KelvaneInfo::State::scanning;
    list.setInfo(written);
    // The scanning flag is off again here, so this answer comes from the record's state alone.
    EXPECT_TRUE(model.isListScanning());
    model.find();
    EXPECT_EQ(model.phase(), DuplicatesPhase::idle());
    list.setInfo(finished);
    EXPECT_FALSE(model.isListScanning());

    model.find();
    // Waiting until the search stands at the gate makes sure it is really running when the second
    // find() comes.
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));
    const DuplicatesPhase running = model.phase();
    model.find();  // a second start while one runs does nothing
    EXPECT_EQ(model.phase(), running);
    gate->release();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.phase(), DuplicatesPhase::ready());
}

TEST(DuplicatesModel, CancellingLeavesTheStoredNumbersAndTheEarlierResult) {
    DuplicatesFixture f;
    auto gates = std::make_shared<SearchGates>();
    ListViewModel& list = f.scan(gatedSearches(gates));
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(model));

    // A first search cancelled: idle again, no message, nothing written.
    auto first = gates->close();
    model.find();
    ASSERT_TRUE(pumpUntil([&] { return first->reached.load(); }));
    // The gate is never released: the cancelled token is what gets the search out of its wait.
    model.cancelFind();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.phase(), DuplicatesPhase::idle());
    EXPECT_FALSE(model.report());
    EXPECT_FALSE(f.app().presentedError());
    EXPECT_TRUE(f.storedNumbers(list.listID()).empty());

    // With a result shown: ready again with that report and its marks.
    model.find();
    ASSERT_TRUE(settled(model));
    const std::shared_ptr<const DuplicateReport> shown = model.report();
    ASSERT_TRUE(shown);
    const auto stored = f.storedNumbers(list.listID());
    ASSERT_FALSE(stored.empty());
    // A mark on one copy of the first set. A finished search would clear it, so it also shows that
    // the cancelled one changed nothing.
    model.setMarked({shown->groups[0].members[1].recordID});
    ::unlink(f.tree.path("b/big.bin").c_str());  // a search now would differ
    auto second = gates->close();
    model.find();
    ASSERT_TRUE(pumpUntil([&] { return second->reached.load(); }));
    model.cancelFind();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.phase(), DuplicatesPhase::ready());
    // Shared pointers compare by address, so this asks for the very same report object, not just
    // one with equal sets.
    EXPECT_EQ(model.report(), shown);
    EXPECT_EQ(model.marked(), DuplicatesModel::RecordSet{shown->groups[0].members[1].recordID});
    EXPECT_EQ(f.storedNumbers(list.listID()), stored);
    EXPECT_FALSE(f.app().presentedError());
}

TEST(DuplicatesModel, FailuresAreAlertsAndAFailedStoreStillShowsTheSets) {
    struct Case {
        const char* name;
        bool findFails;
        bool storeFails;
        const char* message;
        DuplicatesPhase phase;
    };
    // A failed search leaves nothing to show and goes back to idle. A failed store comes after the
    // sets were found, so the model is ready and only the saving is reported.
    const std::vector<Case> cases = {
        {"the search fails", true, false, DuplicatesModel::kFindFailed, DuplicatesPhase::idle()},
        {"the store refuses", false, true, DuplicatesModel::kSaveFailed, DuplicatesPhase::ready()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DuplicatesFixture f;
        DuplicatesWork work = DuplicatesWork::standard();
        // Just one step is replaced in each case; the other stays standard, so the error can come
        // only from the step under test.
        if (c.findFails)
            work.find = [](FileStore&, const ViewSpec&, const DuplicateFinder::ProgressCallback&,
                           const CancellationToken&) -> DuplicateReport {
                throw std::runtime_error("The disk went away.");
            };
        if (c.storeFails)
            work.annotate = [](const DuplicateReport&, FileStore&, const ViewSpec&) {
                throw std::runtime_error("attempt to write a readonly database");
            };
        ListViewModel& list = f.scan(work);
        DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
        ASSERT_TRUE(settled(model));
        const int64_t generation = list.dataGeneration();
        model.find();
        ASSERT_TRUE(settled(model));
        ASSERT_TRUE(f.app().presentedError());
        // The alert has the model's own sentence as its message and the text of the thrown
        // exception as its detail.
        EXPECT_EQ(f.app().presentedError()->message, c.message);
        EXPECT_EQ(f.app().presentedError()->detail,
                  c.findFails ? "The disk went away." : "attempt to write a readonly database");
        EXPECT_EQ(model.phase(), c.phase);
        // The report is there only in the store case: sets that were found are shown even though
        // their numbers could not be written.
        EXPECT_EQ(model.report() != nullptr, c.storeFails);
        // The list is refreshed after a search that found sets, stored or not.
        EXPECT_EQ(list.dataGeneration(), generation + (c.storeFails ? 1 : 0));
        // Empty in both cases: one never got as far as writing, the other was refused.
        EXPECT_TRUE(f.storedNumbers(list.listID()).empty());
    }
}

TEST(DuplicatesModel, ACurrentViewSearchReplacesOnlyThatViewsNumbers) {
    DuplicatesFixture f;
    ListViewModel& list = f.scan();
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(model));
    model.find();
    ASSERT_TRUE(settled(model));
    // The numbers of the whole-list search are kept as the base for what the smaller search may
    // change.
    const std::map<std::string, int64_t> whole = f.storedNumbers(list.listID());

    // Folder "b" holds one copy of each set: its own search finds nothing
    // and clears its two rows alone.
    const std::optional<FolderNode> b =
        f.app().store()->folders().folderAtPath(list.listID(), f.tree.path("b"));
    ASSERT_TRUE(b);
    list.setScope(b->id);
    // A sort is set on the list on purpose, so that the empty sort in searchSpec() below shows it
    // was dropped. The search takes the view's scope but not its order or its folders-first
    // setting.
    list.setSort({QuerySort{ColumnID::size, false}});
    model.setScope(DuplicatesModel::Scope::currentView);
    const ViewSpec spec = model.searchSpec();
    EXPECT_EQ(spec.scope, b->id);
    EXPECT_TRUE(spec.sort.empty());
    EXPECT_FALSE(spec.foldersFirst);
    model.find();
    ASSERT_TRUE(settled(model));
    ASSERT_TRUE(model.report());
    // An empty result is still a result: there is a report without groups, nothing has the focus,
    // and the phase is ready rather than idle.
    EXPECT_TRUE(model.report()->groups.empty());
    EXPECT_FALSE(model.focusedGroup());
    EXPECT_EQ(model.phase(), DuplicatesPhase::ready());
    ASSERT_TRUE(model.annotatedSpec());
    // The annotated spec now names the folder, as the numbers were replaced for that view alone.
    EXPECT_EQ(model.annotatedSpec()->scope, b->id);

    // The expected map is the earlier one less the two rows in folder "b"; the rows in "a" and "c"
    // must keep their numbers.
    std::map<std::string, int64_t> expected = whole;
    expected.erase("b/big.bin");
    expected.erase("b/one copy.txt");
    EXPECT_EQ(f.storedNumbers(list.listID()), expected);

    // A read-back (the whole list) returns what is left of the first search.
    const std::vector<DuplicateGroup> back = readSavedGroups(*f.app().store(), list.listID());
    ASSERT_EQ(back.size(), 2u);
    // Six rows had numbers and two lost them, so four are left. Each set still has two rows,
    // enough to be read back as a set.
    EXPECT_EQ(back[0].members.size() + back[1].members.size(), 4u);
}

TEST(DuplicatesModel, ProgressReachesTheModelThroughOneWaitingCall) {
    DuplicatesFixture f;
    auto gate = std::make_shared<Gate>();
    // Atomic and shared, because the searching thread sets it while the test's thread reads it.
    auto reported = std::make_shared<std::atomic<int>>(0);
    DuplicatesWork work = DuplicatesWork::standard();
    work.find = [gate, reported](FileStore&, const ViewSpec&,
                                 const DuplicateFinder::ProgressCallback& progress,
                                 const CancellationToken& token) {
        // A burst far faster than the main thread takes it.
        for (int i = 1; i <= 20000; ++i)
            progress({DuplicateProgress::Phase::fullHash, i, 20000, int64_t(i) * 10});
        // Set after the last progress call, so a value of 1 means the whole burst has been sent.
        reported->store(1);
        // The search is held here so that the phase stays at finding, with its last progress,
        // while the test looks at it.
        waitAtGate(*gate, token);
        return DuplicateReport();
    };
    ListViewModel& list = f.scan(work);
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(model));
    int changes = 0;
    QObject::connect(&model, &DuplicatesModel::phaseChanged, [&] { ++changes; });
    model.find();
    // Waiting for 20000 proves that the newest report is never lost, however many earlier ones
    // were skipped.
    ASSERT_TRUE(pumpUntil([&] {
        return reported->load() == 1 && model.phase().progress &&
               model.phase().progress->done == 20000;
    }));
    // The byte count is the last one sent: 20000 * 10 = 200000.
    EXPECT_EQ(model.phase(), DuplicatesPhase::finding(DuplicateProgress{
                                 DuplicateProgress::Phase::fullHash, 20000, 20000, 200000}));
    // Far fewer than the reports: only the newest waits for the main thread.
    EXPECT_LT(changes, 2000);
    gate->release();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.phase(), DuplicatesPhase::ready());
}

TEST(DuplicatesModel, TheScanRootsAreOpenWhileTheSearchRuns) {
    DuplicatesFixture f;
    auto events = std::make_shared<std::vector<std::string>>();
    auto lock = std::make_shared<std::mutex>();
    auto gate = std::make_shared<Gate>();
    DuplicatesWork work = gatedSearch(gate);
    // Both hooks write to a shared list under a mutex, as they may run on another thread than the
    // one checking the events.
    work.access.start = [events, lock](const FilePath& folder) {
        std::lock_guard g(*lock);
        events->push_back("start " + folder.bytes());
        return true;
    };
    work.access.stop = [events, lock](const FilePath& folder) {
        std::lock_guard g(*lock);
        events->push_back("stop " + folder.bytes());
    };
    // The app is made here, ahead of scan(), because the root has to be remembered before the
    // search asks for access to it.
    f.fixture.makeWithScanner();
    f.app().folderAccess().remember({f.tree.root()});
    ListViewModel& list = f.scan(work);
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(model));
    model.find();
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));
    {
        // The inner block gives the mutex up before the gate is released. Holding it longer would
        // block the stop hook, and the search could not end.
        std::lock_guard g(*lock);
        // With the search still at the gate there is a start and no stop, so access is open while
        // it runs.
        EXPECT_EQ(*events, std::vector<std::string>{"start " + f.tree.root().bytes()});
    }
    gate->release();
    ASSERT_TRUE(settled(model));
    std::lock_guard g(*lock);
    // After the search there is exactly one stop to match the one start.
    EXPECT_EQ(*events, (std::vector<std::string>{"start " + f.tree.root().bytes(),
                                                 "stop " + f.tree.root().bytes()}));
}

TEST(DuplicatesModel, TheStoredSetsAreReadBackWithTheirHardLinks) {
    DuplicatesFixture f;
    ListViewModel& list = f.scan();
    DuplicatesModel& searched = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(searched));
    searched.find();
    ASSERT_TRUE(settled(searched));
    // The report is copied, so the comparison below does not depend on the first model still being
    // there after the list is reopened.
    const DuplicateReport found = *searched.report();

    // The list opened anew: a new model, which reads the sets back.
    f.app().openSelectedList(true);
    ListViewModel& reopened = *f.app().openList();
    ASSERT_NE(&reopened, &list);
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), reopened);
    // The cache goes by the open list object as well as the list: the reopened one gets a new
    // model, and asking again for the same one returns that model.
    EXPECT_NE(&model, &searched);
    EXPECT_EQ(&DuplicatesModel::cached(f.app(), reopened), &model);
    // Reading back starts as soon as the model is made, and its result arrives only once events
    // are pumped.
    EXPECT_TRUE(model.loadingSaved());
    ASSERT_TRUE(settled(model));
    ASSERT_TRUE(model.report());
    // This flag tells a report read from the store apart from one made by a search in this model.
    EXPECT_TRUE(model.fromSavedGroups());
    EXPECT_EQ(model.phase(), DuplicatesPhase::ready());
    EXPECT_EQ(model.annotatedSpec()->list, reopened.listID());
    EXPECT_FALSE(model.annotatedSpec()->scope);
    const DuplicateReport& back = *model.report();
    ASSERT_EQ(back.groups.size(), found.groups.size());
    EXPECT_EQ(model.focusedGroup(), back.groups[0].number);
    EXPECT_EQ(back.wastedBytes(), found.wastedBytes());
    EXPECT_EQ(back.duplicateFiles(), found.duplicateFiles());
    for (size_t i = 0; i < back.groups.size(); ++i) {
        const DuplicateGroup& a = back.groups[i];
        const DuplicateGroup& b = found.groups[i];
        EXPECT_EQ(a.number, b.number);
        // Only the numbers were written to the list's rows, so the content digest of a set cannot
        // come back and stays empty.
        EXPECT_TRUE(a.digest.empty());
        EXPECT_EQ(a.fileSize, b.fileSize);
        ASSERT_EQ(a.members.size(), b.members.size());
        for (size_t m = 0; m < a.members.size(); ++m) {
            EXPECT_EQ(a.members[m].recordID, b.members[m].recordID);
            EXPECT_EQ(a.members[m].path, b.members[m].path);
            EXPECT_EQ(a.members[m].modified, b.members[m].modified);
        }
        // Equal counts show that hard links are recognised again on reading back, so the wasted
        // bytes are not overstated.
        EXPECT_EQ(a.distinctFiles(), b.distinctFiles());
    }
}

TEST(DuplicatesModel, AReadBackNeverReplacesASearchOrAppliesOutsideIdleOrReady) {
    DuplicatesFixture f;
    auto readGate = std::make_shared<Gate>();
    DuplicatesWork work = DuplicatesWork::standard();
    auto read = work.readSaved;
    work.readSaved = [readGate, read](FileStore& store, ListID list) {
        // The token given here is an empty one, so only releasing the gate lets the read-back go
        // on.
        waitAtGate(*readGate, {});
        return read(store, list);
    };
    ListViewModel& list = f.scan();
    // Numbers from an earlier search, one of them alone (no set).
    DuplicatesModel& first = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(first));
    first.find();
    ASSERT_TRUE(settled(first));

    // The gated work is set after the first model has done its search. The model made for the
    // reopened list picks it up, so its read-back is the one held.
    DuplicatesCache::of(f.app()).setWork(work);
    f.app().openSelectedList(true);
    ListViewModel& reopened = *f.app().openList();
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), reopened);
    ASSERT_TRUE(pumpUntil([&] { return readGate->reached.load(); }));
    // A search may start while the read-back is still waiting; loading stored sets does not count
    // as busy.
    model.find();  // its search ends first
    // Waits for the search alone. The model cannot settle yet, because its read-back is still held
    // at the gate.
    ASSERT_TRUE(pumpUntil([&] { return !model.hasFindTask(); }));
    const std::shared_ptr<const DuplicateReport> searched = model.report();
    ASSERT_TRUE(searched);
    // The late read-back now ends with valid sets of its own, and they must be dropped because a
    // search has given a result in the meantime.
    readGate->release();
    ASSERT_TRUE(settled(model));
    // Same object as before, and not flagged as read from the store: the search's result stands.
    EXPECT_EQ(model.report(), searched);
    EXPECT_FALSE(model.fromSavedGroups());
}

TEST(DuplicatesModel, NumbersHeldByOneRowEachMakeNoSets) {
    DuplicatesFixture f;
    ListViewModel& list = f.scan();
    ViewSpec whole;
    whole.list = list.listID();
    whole.includeFolderRows = false;
    std::vector<RowID> ids = f.app().store()->views().viewIDs(whole);
    std::map<RowID, std::optional<int64_t>> numbers;
    // The rows get 1, 2, 3 and so on, so no two rows share a number.
    for (size_t i = 0; i < ids.size(); ++i) numbers[ids[i]] = int64_t(i + 1);
    f.app().store()->views().storeDuplicateGroups(numbers);
    f.app().openSelectedList(true);
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), *f.app().openList());
    ASSERT_TRUE(settled(model));
    // A set needs at least two rows with the same number. With none, the model acts as if nothing
    // had been stored: no report, idle, no focus.
    EXPECT_FALSE(model.report());
    EXPECT_EQ(model.phase(), DuplicatesPhase::idle());
    EXPECT_FALSE(model.focusedGroup());
}

TEST(DuplicatesModel, TheCacheKeepsAModelPerOpenListAndDropsDeletedLists) {
    DuplicatesFixture f;
    ListViewModel& list = f.scan();
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    EXPECT_EQ(&DuplicatesModel::cached(f.app(), list), &model);
    ASSERT_TRUE(settled(model));
    model.setScope(DuplicatesModel::Scope::currentView);
    // A value set only to show that the cached model keeps its state when it is asked for again.
    model.setFocusedGroup(3);
    EXPECT_EQ(&DuplicatesModel::cached(f.app(), list), &model);
    EXPECT_EQ(model.focusedGroup(), 3);

    // The list leaves the library: its model leaves the cache.
    QPointer<DuplicatesModel> weak(&model);
    // The ID is copied first, since `list` may not be used once the list has been deleted.
    const ListID id = list.listID();
    f.app().setSidebarSelection(std::nullopt);
    f.app().deleteList(id);
    ASSERT_TRUE(pumpUntil([&] { return !f.app().listInfo(id); }));
    EXPECT_EQ(DuplicatesCache::of(f.app()).find(id), nullptr);
    // Qt destroys an object given to deleteLater() only when its deferred-delete event is handled,
    // so those events are sent by hand before the weak pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.isNull());
}

TEST(DuplicatesModel, ShowInListShowsTheDuplicatesGroupedBySet) {
    DuplicatesFixture f;
    ListViewModel& list = f.scan();
    f.app().setSidebarSelection(SidebarItem::duplicates(list.listID()));
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(model));
    // The layout is read afresh at each call, so the same check serves before and after the column
    // is added.
    auto hasColumn = [&] {
        const ColumnLayout& layout = f.app().columns().currentLayout();
        return std::any_of(layout.columns.begin(), layout.columns.end(),
                           [](const auto& c) { return c.id == ColumnID::duplicateGroup; });
    };
    ASSERT_FALSE(hasColumn());
    // The second round begins with the column, filter and grouping already in place. An action
    // that toggled them would undo the first round.
    for (int round = 0; round < 2; ++round) {
        model.showInList();
        EXPECT_TRUE(hasColumn()) << "round " << round;  // added once, never toggled off
        EXPECT_TRUE(list.quickFilter().duplicatesOnly);
        EXPECT_EQ(list.groupBy(), GroupBy::duplicateSet);
        EXPECT_EQ(list.layout(), ListViewModel::Layout::grouped);
        // The selection moves from the duplicates page to the list itself, and the open list stays
        // the same object, so it is not loaded again.
        EXPECT_EQ(f.app().sidebarSelection(), SidebarItem::list(list.listID()));
        EXPECT_EQ(f.app().openList(), &list);
    }
}

TEST(DuplicatesModel, ScopesAndPhasesHaveTheirRawValuesAndEquality) {
    EXPECT_EQ(DuplicatesModel::scopeRawValue(DuplicatesModel::Scope::wholeList), "wholeList");
    EXPECT_EQ(DuplicatesModel::scopeRawValue(DuplicatesModel::Scope::currentView), "currentView");
    EXPECT_EQ(DuplicatesModel::scopeFromRawValue("currentView"),
              DuplicatesModel::Scope::currentView);
    // Only the full raw values are accepted; the beginning of one gives nullopt.
    EXPECT_EQ(DuplicatesModel::scopeFromRawValue("whole"), std::nullopt);
    const DuplicateProgress p{DuplicateProgress::Phase::partialHash, 1, 2, 3};
    EXPECT_EQ(DuplicatesPhase::finding(), DuplicatesPhase::finding());
    // Progress is part of a phase's equality, so a step forward within a search counts as a change
    // of phase.
    EXPECT_NE(DuplicatesPhase::finding(), DuplicatesPhase::finding(p));
    EXPECT_EQ(DuplicatesPhase::finding(p), DuplicatesPhase::finding(p));
    EXPECT_NE(DuplicatesPhase::idle(), DuplicatesPhase::ready());
    EXPECT_TRUE(DuplicatesPhase::ready().isIdleOrReady());
    // Moving, like finding, is a busy phase.
    EXPECT_FALSE(DuplicatesPhase::moving().isIdleOrReady());
}

TEST(DuplicatesModel, AssignmentsNotifyOnChangeAndAlwaysCountRevisions) {
    DuplicatesFixture f;
    ListViewModel& list = f.scan();
    DuplicatesModel& model = DuplicatesModel::cached(f.app(), list);
    ASSERT_TRUE(settled(model));
    int marked = 0, trasher = 0, focus = 0;
    QObject::connect(&model, &DuplicatesModel::markedChanged, [&] { ++marked; });
    QObject::connect(&model, &DuplicatesModel::trasherChanged, [&] { ++trasher; });
    QObject::connect(&model, &DuplicatesModel::focusedGroupChanged, [&] { ++focus; });
    const int64_t revision = model.revision();
    model.setMarked({1, 2});
    model.setMarked({1, 2});
    EXPECT_EQ(marked, 1);
    // The repeated assignment sends no signal but still raises the revision, so two calls add two.
    EXPECT_EQ(model.revision(), revision + 2);
    model.setTrasher(model.trasher());
    model.setTrasher(model.trasher());
    // The trasher differs from the marks and the focus: setting the same value again still sends
    // the signal, once for each call.
    EXPECT_EQ(trasher, 2);
    model.setFocusedGroup(4);
    model.setFocusedGroup(4);
    EXPECT_EQ(focus, 1);
}

}  // namespace
}  // namespace kel

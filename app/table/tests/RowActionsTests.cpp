// The row actions over a real library: open and reveal through the
// desktop, copying, checks, removal with undo and redo against scans and
// failures, and the new list (the Trash: RowActionsBinTests.cpp).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

#include <unicode/locid.h>

#include "app/list/ListViewModel.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/table/RowActions.h"
#include "app/window/tests/support/FakePrompts.h"
#include "testing/StoreTestSupport.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace kel::testing;

// Runs the row actions against a real store in a temporary folder, with fake desktop and prompts
// that record calls and hand out prepared answers. SetUp writes one list, opens its view model and
// builds the actions over both. Removals and many reads end later, so a test calls an action,
// pumps events with settleJobs, and only then looks at the store, the list's checks and selection,
// or the presented error. Removal hands its undo entry to the fixture, which keeps it apart from
// the actions. The shared write functions can be swapped in the middle of a test to make one step
// fail.
class RowActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        app = readyModel(services.make(folder.file("Library.sqlite")));
        ASSERT_TRUE(app);
        std::vector<FileRecord> records;
        // Record 0 is the folder, 1 to 3 are files of 100 bytes inside it, and 4 to 29 are 26
        // files of 10 bytes at the top. The byte sums and row counts expected below rest on these
        // numbers.
        records.push_back(folderRecord(0, "/r/d", "/r"));
        for (int i = 1; i <= 3; ++i)
            records.push_back(fileRecord(i, "/r/d/f" + std::to_string(i), "/r", 100));
        for (int i = 4; i < 30; ++i)
            records.push_back(fileRecord(i, "/r/g" + std::to_string(i), "/r", 10));
        auto writer = app->store()->lists().makeListWriter("Photos", profileNamed("Default"),
                                                           {FilePath("/r")}, std::nullopt, "test",
                                                           TimePoint::fromReferenceSeconds(100));
        ScanStructure structure;
        structure.roots.push_back({FilePath("/r"), true});
        writer->addStructure(structure);
        writer->appendBatch(records);
        listID = writer->listID();
        writer->finish();
        // The list was written straight to the store, so the app model reloads its lists before
        // listInfo is asked about the new one.
        app->reloadLists();
        list = std::make_unique<ListViewModel>(app->store(), listID, app->listInfo(listID),
                                               services.preferences);
        settleList();
        RowActionServices s;
        s.desktop = &desktop;
        s.prompts = &prompts;
        // Takes ownership of each entry in the order of the removals, so undo[0] belongs to the
        // first one.
        s.pushUndo = [this](std::unique_ptr<RemovalUndo> entry) {
            undo.push_back(std::move(entry));
        };
        // A copy of the store's write functions, shared by the fixture and the actions. Replacing
        // a function in it also reaches undo entries made earlier, while the store's own set stays
        // as it was and can be copied back.
        writes = std::make_shared<RowWrites>(*RowWrites::of(app->store()));
        s.writes = writes;
        actions = std::make_unique<RowActions>(*app, *list, s);
    }
    // The actions refer to the list and the app, so they go first. Background work is then waited
    // for and its posted events are delivered while the list and the app still exist.
    void TearDown() override {
        actions.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        list.reset();
        app.reset();
    }
    // Waits for an idle list twice, with 20 ms of event handling between, so that a refresh
    // starting just after the first idle moment is waited for as well.
    void settleList() {
        pumpUntil([this] { return !list->isRefreshing() && !list->refreshPending(); });
        pumpFor(std::chrono::milliseconds(20));
        pumpUntil([this] { return !list->isRefreshing() && !list->refreshPending(); });
    }
    // Undo entries do their work outside the actions' job count, so both are checked. It uses the
    // actions and the list, so a test that has reset them must wait on the entry itself.
    void settleJobs() {
        pumpUntil([this] {
            bool undoBusy = false;
            for (auto& entry : undo) undoBusy = undoBusy || entry->isBusy();
            return actions->pendingJobs() == 0 && !undoBusy;
        });
        settleList();
    }
    // Counts in the store and not in the view model, so the result doesn't depend on a refresh, a
    // search or the open folder. Folder rows are included.
    int64_t rowsInStore() {
        ViewSpec spec;
        spec.list = listID;
        spec.includeFolderRows = true;
        return int64_t(app->store()->views().viewIDs(spec).size());
    }
    RowID row(int record) const { return RowID(listID, uint32_t(record)); }
    // The path is not looked up from the record, so the caller must pass the two that belong
    // together. The folderID stays unset; a test that steps into a folder fills it in.
    RowTarget target(int record, const std::string& path, bool isFolder = false) const {
        RowTarget t;
        t.url = FilePath(path);
        t.rowID = row(record);
        t.isFolder = isFolder;
        t.scanRoot = FilePath("/r");
        return t;
    }

    TemporaryFolder folder;
    FakeServices services;
    std::unique_ptr<AppModel> app;
    ListID listID;
    std::unique_ptr<ListViewModel> list;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::shared_ptr<RowWrites> writes;
    // Declared outside the actions so that entries can still be used after the actions and the
    // list are gone.
    std::vector<std::unique_ptr<RemovalUndo>> undo;
    std::unique_ptr<RowActions> actions;
};

TEST_F(RowActionsTest, OpenTakesTheFirstTwentyAndRevealAsksOnceForAll) {
    RowTargets targets;
    // Records 4 to 28 make 25 targets, five more than open takes; g4 to g23 are opened and the
    // rest are dropped.
    for (int i = 4; i < 29; ++i) targets.push_back(target(i, "/r/g" + std::to_string(i)));
    actions->open(targets);
    EXPECT_EQ(desktop.calls.size(), 20u);
    EXPECT_EQ(desktop.calls.front(), "open /r/g4");
    desktop.calls.clear();
    actions->reveal({target(1, "/r/d/f1"), target(2, "/r/d/f2")});
    EXPECT_EQ(desktop.calls, std::vector<std::string>{"reveal all /r/d/f1 /r/d/f2"});
}

TEST_F(RowActionsTest, CopyWritesNamesPathsAndFilesOnePerLine) {
    // The byte E9 alone is not valid UTF-8. Copied as text it becomes the replacement character,
    // but the file copy must keep the raw byte, or the path would no longer name the same file.
    const RowTargets targets = {target(1, "/r/d/f1"), target(5, "/r/caf\xE9")};
    actions->copyNames(targets);
    actions->copyPaths(targets);
    actions->copyFiles(targets);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"copy text f1\ncaf\uFFFD",
                                                       "copy text /r/d/f1\n/r/caf\uFFFD",
                                                       "copy files /r/d/f1 /r/caf\xE9"}));
}

TEST_F(RowActionsTest, RemovalUndoAndRedoAlternate) {
    const int64_t before = rowsInStore();
    // Row 4 is checked before it is removed, so the empty set below shows that a removal also
    // clears the checks of its rows.
    list->setChecked({row(4)});
    actions->removeFromList({target(4, "/r/g4"), target(5, "/r/g5")});
    settleJobs();
    EXPECT_EQ(rowsInStore(), before - 2);
    EXPECT_TRUE(list->checked().empty());
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo[0]->actionName(), "Remove 2 Rows from List");
    undo[0]->undo();
    settleJobs();
    EXPECT_EQ(rowsInStore(), before);
    // Undo selects the rows it put back.
    EXPECT_EQ(list->selection(), (ListViewModel::RowSet{row(4), row(5)}));
    undo[0]->redo();
    settleJobs();
    EXPECT_EQ(rowsInStore(), before - 2);
    undo[0]->undo();
    settleJobs();
    EXPECT_EQ(rowsInStore(), before);
    // One entry serves the whole chain of undo, redo and undo; success never makes it obsolete.
    EXPECT_FALSE(undo[0]->isObsolete());
}

TEST_F(RowActionsTest, ScanningAndReadOnlyListsRefuseRemovalAndUndoWaits) {
    const int64_t before = rowsInStore();
    list->setIsReadOnly(true);
    // The key counts as handled although the read-only list refuses the removal, and no undo entry
    // is made.
    EXPECT_TRUE(actions->handleKey(
        Qt::Key_Backspace, Qt::NoModifier,
        [&](RowActions::RowsDone done) { done(RowTargetPages({target(4, "/r/g4")})); }));
    settleJobs();
    EXPECT_EQ(rowsInStore(), before);
    EXPECT_TRUE(undo.empty());
    list->setIsReadOnly(false);

    actions->removeFromList({target(4, "/r/g4")});
    settleJobs();
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo[0]->actionName(), "Remove from List");
    // An undo during a scan is refused without using up the entry: the row stays out, isUndone
    // stays false, and the same entry works once the scan is over.
    list->setIsScanning(true);
    undo[0]->undo();
    settleJobs();
    EXPECT_EQ(rowsInStore(), before - 1);
    EXPECT_FALSE(undo[0]->isUndone());
    list->setIsScanning(false);
    undo[0]->undo();
    settleJobs();
    EXPECT_EQ(rowsInStore(), before);
}

TEST_F(RowActionsTest, AFailedUndoIsPresentedAndTheEntryNeverActsAgain) {
    actions->removeFromList({target(4, "/r/g4")});
    settleJobs();
    ASSERT_EQ(undo.size(), 1u);
    const int64_t removed = rowsInStore();
    // Swapped after the removal has settled, so only putting the rows back fails.
    writes->restore = [](const RemovedRows&) { throw std::runtime_error("disk full"); };
    undo[0]->undo();
    settleJobs();
    ASSERT_TRUE(app->presentedError());
    EXPECT_EQ(app->presentedError()->message, "The rows couldn't be put back in the list.");
    EXPECT_EQ(app->presentedError()->detail, "disk full");
    EXPECT_TRUE(undo[0]->isObsolete());
    *writes = *RowWrites::of(app->store());
    // The working functions are in place again, so what stops both calls is the obsolete entry and
    // not another failure.
    undo[0]->undo();
    undo[0]->redo();
    settleJobs();
    EXPECT_EQ(rowsInStore(), removed);
}

TEST_F(RowActionsTest, AnUndoAfterTheListWasDeletedSaysSoInTheUsersWords) {
    actions->removeFromList({target(4, "/r/g4")});
    settleJobs();
    ASSERT_EQ(undo.size(), 1u);
    // Deletes the list directly in the store, leaving the entry with captured rows but no list to
    // put them in.
    app->store()->lists().deleteList(listID);
    undo[0]->undo();
    settleJobs();
    ASSERT_TRUE(app->presentedError());
    EXPECT_EQ(app->presentedError()->message, "The rows couldn't be put back in the list.");
    EXPECT_EQ(app->presentedError()->detail, "The list these rows came from no longer exists.");
}

TEST_F(RowActionsTest, AFailedRedoSaysNothingAndLeavesTheRows) {
    actions->removeFromList({target(4, "/r/g4")});
    settleJobs();
    undo[0]->undo();
    settleJobs();
    const int64_t restored = rowsInStore();
    // Redo captures the rows anew before it removes them, so a failure here leaves the restored
    // rows in place.
    writes->capture = [](const std::vector<RowID>&) -> RemovedRows {
        throw std::runtime_error("locked");
    };
    undo[0]->redo();
    settleJobs();
    // Unlike a failed undo, a failed redo presents no error, but the entry becomes obsolete in the
    // same way.
    EXPECT_FALSE(app->presentedError());
    EXPECT_TRUE(undo[0]->isObsolete());
    EXPECT_EQ(rowsInStore(), restored);
}

TEST_F(RowActionsTest, AFailedRemovalIsPresentedWithoutAnUndo) {
    // Capture fails before anything is removed, so there is nothing to undo and no entry is
    // pushed.
    writes->capture = [](const std::vector<RowID>&) -> RemovedRows {
        throw std::runtime_error("locked");
    };
    actions->removeFromList({target(4, "/r/g4")});
    settleJobs();
    ASSERT_TRUE(app->presentedError());
    EXPECT_EQ(app->presentedError()->message, "The rows couldn't be removed from the list.");
    EXPECT_TRUE(undo.empty());
}

TEST_F(RowActionsTest, AnUndoAfterTheListClosedStillRestores) {
    const int64_t before = rowsInStore();
    actions->removeFromList({target(4, "/r/g4")});
    settleJobs();
    // The entry needs neither object to restore its rows. The actions are reset first because they
    // refer to the list.
    actions.reset();
    list.reset();
    undo[0]->undo();
    pumpUntil([&] { return !undo[0]->isBusy(); });
    EXPECT_EQ(rowsInStore(), before);
}

TEST_F(RowActionsTest, ANameOfSpacesMakesTheDefaultName) {
    // An answer of spaces counts as no name, so the suggested one is used: the source list's name
    // and the number of rows, here "Photos, 3 items".
    prompts.alertAnswers.push_back(AlertAnswer{AlertAnswer::kFirstButton, "   "});
    const size_t lists = app->lists().size();
    actions->newListFromItems({row(1), row(2), row(3)}, std::nullopt, true);
    ASSERT_EQ(prompts.alerts.size(), 1u);
    ASSERT_TRUE(prompts.alerts[0].field);
    EXPECT_EQ(prompts.alerts[0].field->text, "Photos, 3 items");
    EXPECT_EQ(prompts.alerts[0].field->width, 280);
    EXPECT_EQ(prompts.alerts[0].field->height, 24);
    pumpUntil([&] { return app->lists().size() == lists + 1; });
    bool found = false;
    for (const KelvaneInfo& info : app->lists()) found = found || info.name == "Photos, 3 items";
    EXPECT_TRUE(found);
}

TEST_F(RowActionsTest, ChecksAndCheckedTargets) {
    actions->setChecked({target(1, "/r/d/f1"), target(5, "/r/g5")}, true);
    EXPECT_EQ(list->checked(), (ListViewModel::RowSet{row(1), row(5)}));
    // Checking rows also turns on the check column, so that the checks can be seen.
    EXPECT_EQ(app->columns().currentLayout().checkColumn, true);
    BinTargets checked;
    actions->checkedBinTargets([&](BinTargets t) { checked = std::move(t); });
    settleJobs();
    EXPECT_EQ(checked.size(), 2u);
    // f1 has 100 bytes and g5 has 10.
    EXPECT_EQ(checked.fileBytes, 110);
    actions->checkAll();
    settleJobs();
    EXPECT_EQ(list->checked().size(), list->orderedIDs().size());
    actions->uncheckAll();
    // Unchecking takes effect at once, while Check All has to be waited for.
    EXPECT_TRUE(list->checked().empty());
}

// The Trash's targets of the checked rows hold ids, not paths: what the
// question and the job need is read with them. A row gone from the list is
// left out; the folder's path is kept, its size is not counted.
TEST_F(RowActionsTest, CheckedBinTargetsKeepWhatTheBinNeeds) {
    // Four ids are checked, but no row has record 999, so three targets remain.
    list->changeChecked({row(5), row(2), row(0), RowID(listID, 999)}, true);
    BinTargets checked;
    actions->checkedBinTargets([&](BinTargets t) { checked = std::move(t); });
    settleJobs();
    EXPECT_EQ(checked.size(), 3u);
    // The folder was named after the two files, yet it comes first because its record 0 is the
    // lowest id.
    EXPECT_EQ(checked.first, FilePath("/r/d"));
    EXPECT_EQ(checked.folders, BinFolders{"/r/d"});
    EXPECT_TRUE(checked.anyFolder());
    // 100 bytes for f2 and 10 for g5; the folder adds nothing.
    EXPECT_EQ(checked.fileBytes, 110);
    RowTargets whole;
    actions->targetsOf({row(0), row(2), row(5)}, [&](RowTargets t) { whole = std::move(t); });
    settleJobs();
    // The page read from the ids must equal the full targets of the same rows, field by field and
    // in ascending order.
    EXPECT_EQ(checked.rows.page(*list->store(), 0), whole);
}

// The checked rows have no order; what is made of them must not depend on
// the set's: ids and targets come in ascending id order.
TEST_F(RowActionsTest, CheckedIDsAndTargetsAscend) {
    std::vector<RowTarget> targets;
    // Goes down from 29 to 5 in steps of 3, which gives nine targets; with record 2 there are ten,
    // all in descending order, so an unsorted result would not match.
    for (int record = 29; record >= 4; record -= 3)
        targets.push_back(target(record, "/r/g" + std::to_string(record)));
    targets.push_back(target(2, "/r/d/f2"));
    actions->setChecked(targets, true);
    std::vector<RowID> expected;
    for (const RowTarget& t : targets) expected.push_back(*t.rowID);
    std::sort(expected.begin(), expected.end());

    std::vector<RowID> ids;
    actions->checkedIDs([&](std::vector<RowID> sorted) { ids = std::move(sorted); });
    BinTargets checked;
    actions->checkedBinTargets([&](BinTargets t) { checked = std::move(t); });
    settleJobs();
    EXPECT_EQ(ids, expected);
    std::vector<RowID> targetIDs;
    for (const RowTarget& t : checked.rows.page(*list->store(), 0)) targetIDs.push_back(*t.rowID);
    EXPECT_EQ(targetIDs, expected);

    // New List from Checked asks about those ids once the pool has them.
    prompts.alertAnswers.push_back(AlertAnswer{AlertAnswer::kSecondButton, {}});
    // The menu is built for one row, but this command works on the checked rows, hence the ten
    // items in its question.
    for (const RowMenuItem& item : actions->buildRowMenu({target(2, "/r/d/f2")}))
        if (item.command == RowCommand::newListFromChecked && item.action) item.action();
    settleJobs();
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_NE(prompts.alerts[0].informativeText.find("these 10 items"), std::string::npos);
}

// Check All builds its set on the pool; when the rows change before it is
// done, the rows shown then are the ones checked.
TEST_F(RowActionsTest, CheckAllChecksTheRowsShownWhenItEnds) {
    // The pool's only thread is kept busy until release is set, so the job of Check All has to
    // queue while the rows change.
    QThreadPool held;
    held.setMaxThreadCount(1);
    std::atomic<bool> release{false};
    held.start([&release] {
        while (!release.load()) QThread::msleep(1);
    });
    RowActionServices s;
    s.pool = &held;
    // A second set of actions on the same list, since only its work should go to the held pool.
    RowActions checking(*app, *list, s);
    const int64_t before = list->version();
    checking.checkAll();
    // The search leaves the 26 files g4 to g29 and hides the folder d and its three files.
    list->setSearchText("g");
    settleList();
    // Without a new version the rows would not have changed under the waiting job, and the test
    // would prove nothing.
    ASSERT_NE(list->version(), before);
    const ListViewModel::RowSet shown(list->orderedIDs().begin(), list->orderedIDs().end());
    ASSERT_EQ(shown.size(), 26u);
    release = true;
    // The fixture's settleJobs watches its own actions, so this waits on the second set's job
    // count.
    ASSERT_TRUE(pumpUntil([&] { return checking.pendingJobs() == 0; }));
    EXPECT_EQ(list->checked(), shown);
    held.waitForDone();
}

TEST_F(RowActionsTest, KeysStepOutOfAFolderAndIntoOne) {
    const FolderID d = app->store()->folders().folderAtPath(listID, FilePath("/r/d"))->id;
    RowTarget folderTarget = target(0, "/r/d", true);
    // Stepping in needs the folder's id, which the target helper leaves unset.
    folderTarget.folderID = d;
    EXPECT_TRUE(actions->handleKey(
        Qt::Key_Down, Qt::ControlModifier,
        [&](RowActions::RowsDone done) { done(RowTargetPages({folderTarget})); }));
    EXPECT_EQ(list->scope(), d);
    settleList();
    // Stepping out starts from the list's scope and not from a row, so no rows callback is passed.
    EXPECT_TRUE(actions->handleKey(Qt::Key_Up, Qt::ControlModifier, {}));
    EXPECT_EQ(list->scope(), app->store()->folders().folderAtPath(listID, FilePath("/r"))->id);
    // A plain arrow key is not handled and is left to the caller.
    EXPECT_FALSE(actions->handleKey(Qt::Key_Down, Qt::NoModifier, {}));
    int previews = 0;
    actions->togglePreview = [&] { ++previews; };
    // Space goes straight to the preview callback and needs no rows either.
    EXPECT_TRUE(actions->handleKey(Qt::Key_Space, Qt::NoModifier, {}));
    EXPECT_EQ(previews, 1);
}

}  // namespace
}  // namespace kel

/*
 * Checks when an open list re-reads the store, what it signals, and what becomes of its selection,
 * checks, filters and remembered sort. The fixture writes five records and builds models whose
 * background reads pass through a gate that can hold, count or fail them. A setter changes state
 * at once, but its refresh starts on a later turn of the event loop and runs on the pool, so tests
 * settle the model before looking at rows or counts. A held gate must be released before settling,
 * which first waits for the pool. Tests without the fixture call static helpers and need no store.
 */
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>

#include "app/list/tests/ListViewTestSupport.h"
#include "store/FileStore.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;
using Layout = ListViewModel::Layout;

// Record numbers are what row() takes, so expected sets such as {row(2), row(4)} refer to this
// list: 1 is the folder, 2 and 4 are images, 3 and 5 are text. Sizes step from 100 to 400, so a
// filter for more than 150 separates file 2 from the other files. Changing an entry shifts the
// expectations of tests that name rows or count five.
std::vector<FileRecord> sampleRecords() {
    return {folderRecord(1, "/r/a", "/r"), fileRecord(2, "/r/a/x.jpg", "/r", 100, FileKind::image),
            fileRecord(3, "/r/a/y.txt", "/r", 200, FileKind::text),
            fileRecord(4, "/r/b/z.jpg", "/r", 300, FileKind::image),
            fileRecord(5, "/r/c.txt", "/r", 400, FileKind::text)};
}

// Each test gets its own list, preferences and gate. Models built within one test share them, and
// with them the read counts and the remembered sort.
class ListViewModelTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        // The base class has to set up the store first, and the info record can be asked for only
        // once the list has been written.
        list = writeList(store, sampleRecords());
        info = store->lists().info(list);
    }
    void TearDown() override {
        // A test may end, or leave through a failed assertion, with the gate still held. Releasing
        // comes first because a held read would keep waitForDone from returning. Events are
        // processed last so that results posted by the finished reads are delivered while the
        // fixture still exists.
        gate->release();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }

    // Building a model already starts its first refresh, so a test that wants the gate held or a
    // list of unreadable folders in place must arrange that before calling this. The read
    // functions keep just a weak pointer to the gate, so a model does not keep it alive.
    std::unique_ptr<ListViewModel> make(std::optional<KelvaneInfo> record) {
        return std::make_unique<ListViewModel>(store, list, std::move(record), preferences,
                                               gate->reads(gate));
    }
    // Returns a model after its first refresh, at version 1 and, on a fresh gate, with one id read
    // counted. Tests that start here therefore expect 2 after one further refresh. The check is an
    // EXPECT because ASSERT returns without a value and cannot be used in a function that returns
    // one.
    std::unique_ptr<ListViewModel> makeSettled() {
        auto model = make(info);
        EXPECT_TRUE(settle(*model));
        return model;
    }
    RowID row(int64_t record) const { return RowID(list, uint32_t(record)); }

    ListID list{0};
    std::optional<KelvaneInfo> info;
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    std::shared_ptr<ReadGate> gate = std::make_shared<ReadGate>();
};

TEST_F(ListViewModelTest, StartsWithTheFirstRefreshAndTheUnreadableFolders) {
    // Set before the model exists, because the read that copies this plain vector runs on a pool
    // thread without a lock.
    gate->unreadable = {"/r/locked"};
    auto model = make(info);
    EXPECT_EQ(model->layout(), Layout::list);
    EXPECT_EQ(model->groupBy(), GroupBy::folder);
    EXPECT_EQ(model->sort(), (std::vector<QuerySort>{{ColumnID::path, true}}));
    EXPECT_TRUE(model->includeFolderRows());
    // No event has been processed yet, so the first refresh starts in the constructor and not on a
    // later turn.
    EXPECT_TRUE(model->isRefreshing());
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->version(), 1);
    // The expected rows come from asking the store directly with the model's own spec. This checks
    // that the background result was applied, not which rows a query ought to give.
    EXPECT_EQ(model->orderedIDs(), store->views().viewIDs(model->viewSpec()));
    ASSERT_TRUE(model->totals());
    EXPECT_EQ(*model->totals(), store->views().viewTotals(model->viewSpec()));
    EXPECT_EQ(model->unreadableFolders(), std::vector<std::string>{"/r/locked"});
    EXPECT_EQ(gate->idReads, 1);
}

TEST_F(ListViewModelTest, AProfileWithoutFoldersStartsWithoutFolderRows) {
    KelvaneInfo record = *info;
    // A profile is assigned first so that there is one to write to, whatever the stored record
    // held.
    record.profile = ScanProfile();
    record.profile->includeFolders = false;
    auto model = make(record);
    ASSERT_TRUE(settle(*model));
    EXPECT_FALSE(model->includeFolderRows());
    EXPECT_FALSE(gate->lastSpec().includeFolderRows);
    // The switch's setter asked for a refresh that the initialiser's first
    // refresh, started at once with the switch in place, already answers.
    EXPECT_EQ(gate->idReads, 1);
}

// Each row assigns one property on a settled model and states the exact consequences. Assigning
// the current value must cause none of them. Layout, grouping and the smart filter's name and id
// signal a change but leave the view's rows alone, so they must not cost a read.
TEST_F(ListViewModelTest, AssignmentsNotifyAndStartTheirFollowUpWork) {
    const FolderID folderA = store->folders().folderAtPath(list, FilePath("/r/a"))->id;
    KelvaneInfo cancelled = *info;
    cancelled.state = KelvaneInfo::State::cancelled;
    KelvaneInfo moreRows = *info;
    // Differs from the current info in its row count alone. The change is signalled, but the
    // unreadable folders are read again only when the state differs.
    moreRows.rowCount += 7;
    QuickFilter images;
    images.kind = FileKind::image;
    const QueryFilter big =
        QueryFilter::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(150));
    struct Row {
        const char* name;
        std::function<void(ListViewModel&)> assign;
        void (ListViewModel::*signal)();
        // In order: the property's own signal fires, the view's ids are read again, the scope
        // folder is reloaded, the unreadable folders are read again. Each true stands for exactly
        // one occurrence, so a doubled signal or read fails too.
        bool notified, refreshed, scopeReloaded, unreadableReloaded;
    };
    const std::vector<Row> rows = {
        {"layout", [](ListViewModel& m) { m.setLayout(Layout::tree); },
         &ListViewModel::layoutChanged, true, false, false, false},
        {"layout again", [](ListViewModel& m) { m.setLayout(Layout::list); },
         &ListViewModel::layoutChanged, false, false, false, false},
        {"scope", [&](ListViewModel& m) { m.setScope(folderA); }, &ListViewModel::scopeChanged,
         true, true, true, false},
        {"quick filter", [&](ListViewModel& m) { m.setQuickFilter(images); },
         &ListViewModel::quickFilterChanged, true, true, false, false},
        {"equal quick filter", [](ListViewModel& m) { m.setQuickFilter(QuickFilter{}); },
         &ListViewModel::quickFilterChanged, false, false, false, false},
        {"extra filter", [&](ListViewModel& m) { m.setExtraFilter(big); },
         &ListViewModel::extraFilterChanged, true, true, false, false},
        {"filter", [&](ListViewModel& m) { m.setFilter(big); }, &ListViewModel::filterChanged, true,
         true, false, false},
        {"search", [](ListViewModel& m) { m.setSearchText("x"); },
         &ListViewModel::searchTextChanged, true, true, false, false},
        {"sort",
         [](ListViewModel& m) {
             m.setSort({{ColumnID::size, false}});
         },
         &ListViewModel::sortChanged, true, true, false, false},
        {"equal sort",
         [](ListViewModel& m) {
             m.setSort({{ColumnID::path, true}});
         },
         &ListViewModel::sortChanged, false, false, false, false},
        {"folders first", [](ListViewModel& m) { m.setFoldersFirst(true); },
         &ListViewModel::foldersFirstChanged, true, true, false, false},
        {"folder rows", [](ListViewModel& m) { m.setIncludeFolderRows(false); },
         &ListViewModel::includeFolderRowsChanged, true, true, false, false},
        {"smart filter name", [](ListViewModel& m) { m.setSmartFilterName("Big"); },
         &ListViewModel::smartFilterNameChanged, true, false, false, false},
        {"smart filter id", [](ListViewModel& m) { m.setSmartFilterID(Uuid::random()); },
         &ListViewModel::smartFilterIDChanged, true, false, false, false},
        {"group by", [](ListViewModel& m) { m.setGroupBy(GroupBy::kind); },
         &ListViewModel::groupByChanged, true, false, false, false},
        {"info of another state", [&](ListViewModel& m) { m.setInfo(cancelled); },
         &ListViewModel::infoChanged, true, false, false, true},
        {"info of the same state", [&](ListViewModel& m) { m.setInfo(moreRows); },
         &ListViewModel::infoChanged, true, false, false, false},
        {"info gone", [](ListViewModel& m) { m.setInfo(std::nullopt); },
         &ListViewModel::infoChanged, true, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new model for every row keeps assignments from building on each other. The "again" and
        // "equal" rows depend on this, as they assign the starting values: list layout, an empty
        // quick filter and path ascending.
        auto model = makeSettled();
        // The gate outlives the models of earlier rows and its counters keep growing, so the
        // checks below compare differences. The baseline is taken after settling, which leaves out
        // the new model's own first reads.
        const int reads = gate->idReads, unreadable = gate->unreadableReads;
        int notified = 0, scopeFolder = 0;
        QObject::connect(model.get(), r.signal, [&] { ++notified; });
        QObject::connect(model.get(), &ListViewModel::scopeFolderChanged, [&] { ++scopeFolder; });
        r.assign(*model);
        ASSERT_TRUE(settle(*model));
        EXPECT_EQ(notified, r.notified ? 1 : 0);
        EXPECT_EQ(gate->idReads - reads, r.refreshed ? 1 : 0);
        EXPECT_EQ(scopeFolder, r.scopeReloaded ? 1 : 0);
        EXPECT_EQ(gate->unreadableReads - unreadable, r.unreadableReloaded ? 1 : 0);
    }
}

TEST_F(ListViewModelTest, TheFilterCombinesTheQuickAndTheExtraFilter) {
    auto model = makeSettled();
    const QueryFilter big =
        QueryFilter::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(150));
    model->setExtraFilter(big);
    // A single filter is passed through as it is, without being wrapped in an "and" of one part.
    EXPECT_EQ(model->filter(), big);
    QuickFilter images;
    images.kind = FileKind::image;
    model->setQuickFilter(images);
    // The quick filter's part comes first and the extra filter second, although the extra one was
    // set first. The comparison depends on that order.
    EXPECT_EQ(model->filter(), QueryFilter::andOf({QueryFilter::kind({FileKind::image}), big}));
    model->setQuickFilter({});
    model->setExtraFilter(std::nullopt);
    // With both parts cleared there is no filter at all, rather than an empty one, and the five
    // sample rows come back.
    EXPECT_FALSE(model->filter());
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->orderedIDs().size(), 5u);
}

TEST_F(ListViewModelTest, RequestsDuringARefreshGiveExactlyOneMore) {
    // Held before the model is made, so its first read is certain to be still waiting when the
    // three requests arrive.
    gate->hold();
    auto model = make(info);
    EXPECT_TRUE(model->isRefreshing());
    model->scheduleRefresh();
    model->scheduleRefresh();
    model->scheduleRefresh();
    EXPECT_TRUE(model->refreshPending());
    gate->release();
    ASSERT_TRUE(settle(*model));
    // One read from the constructor and one for the three requests together. The version counts
    // applied refreshes, so it reaches 2 as well.
    EXPECT_EQ(gate->idReads, 2);
    EXPECT_EQ(model->version(), 2);
    EXPECT_FALSE(model->refreshPending());
}

TEST_F(ListViewModelTest, ABurstOfAssignmentsIsReadOnceAtTheEndOfTheTurn) {
    auto model = makeSettled();
    QuickFilter images;
    images.kind = FileKind::image;
    model->setQuickFilter(images);
    model->setSearchText("f");
    model->setFoldersFirst(true);
    model->setQuickFilter({});
    // The four assignments above have only marked a refresh as pending, as no event has been
    // processed since. Settling then runs one read for them together, which brings the count from
    // 1 to 2.
    EXPECT_FALSE(model->isRefreshing());
    EXPECT_TRUE(model->refreshPending());
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(gate->idReads, 2);
    EXPECT_EQ(model->version(), 2);
    EXPECT_TRUE(gate->lastSpec().foldersFirst);
}

TEST_F(ListViewModelTest, OnlyTheReferenceTimeDifferingStartsNoFurtherRefresh) {
    auto model = makeSettled();
    // Nothing is assigned here; time alone passes. A model that compared the spec it has read with
    // a newly built one, time included, would see a difference on each turn and keep reading.
    pumpListFor(std::chrono::milliseconds(150));
    EXPECT_EQ(gate->idReads, 1);
    EXPECT_EQ(model->version(), 1);
}

TEST_F(ListViewModelTest, AChangeDuringARefreshIsReadAfterIt) {
    auto model = makeSettled();
    gate->hold();
    model->setSearchText("x");
    // Waits until the search refresh is really under way. Without this, the next assignment would
    // fall into the same turn, and both changes would be answered by one read instead of two.
    ASSERT_TRUE(pumpListUntil([&] { return model->isRefreshing(); }));
    model->setFoldersFirst(true);
    gate->release();
    ASSERT_TRUE(settle(*model));
    // Read 1 is the first refresh, read 2 the search held at the gate, read 3 the change made
    // meanwhile. The last spec must carry that change, or the view would stay out of date.
    EXPECT_EQ(gate->idReads, 3);
    EXPECT_TRUE(gate->lastSpec().foldersFirst);
    EXPECT_EQ(model->orderedIDs(), store->views().viewIDs(model->viewSpec()));
}

TEST_F(ListViewModelTest, TheSelectionKeepsRowsInTheViewAndRowsSelectedMeanwhile) {
    auto model = makeSettled();
    // Row 2 stays in the view; row A (3) leaves it; row B (5) is selected
    // while the refresh runs and leaves it too.
    model->setSelection({row(2), row(3)});
    model->setChecked({row(3)});
    gate->hold();
    QuickFilter images;
    images.kind = FileKind::image;
    model->setQuickFilter(images);
    // The refresh must have begun before row 5 is added, since rows selected at its start are
    // treated differently from rows added later.
    ASSERT_TRUE(pumpListUntil([&] { return model->isRefreshing(); }));
    model->setSelection({row(2), row(3), row(5)});
    gate->release();
    ASSERT_TRUE(settle(*model));
    // The image filter leaves rows 2 and 4. Row 3 was selected at the start and is no longer
    // shown, so it is dropped. Row 5 is not shown either but was added during the refresh, so it
    // stays. Row 4 is shown but was never selected.
    EXPECT_EQ(model->selection(), (ListViewModel::RowSet{row(2), row(5)}));
    // Checks are not tied to what is shown: row 3 has left the view and is still checked.
    EXPECT_EQ(model->checked(), ListViewModel::RowSet{row(3)});
}

TEST_F(ListViewModelTest, AnUnchangedSelectionKeepsTheRowsStillShown) {
    auto model = makeSettled();
    ListViewModel::RowSet all(model->orderedIDs().begin(), model->orderedIDs().end());
    model->setSelection(all);
    QuickFilter images;
    images.kind = FileKind::image;
    model->setQuickFilter(images);
    ASSERT_TRUE(settle(*model));
    // From five selected rows only the two images remain. The folder, row 1, goes as well, since
    // it does not match the kind filter.
    EXPECT_EQ(model->selection(), (ListViewModel::RowSet{row(2), row(4)}));
}

TEST_F(ListViewModelTest, AFailedReadEmptiesTheViewAndStillRaisesTheVersion) {
    auto model = makeSettled();
    model->setSelection({row(2)});
    model->setChecked({row(2)});
    // Makes both the id read and the totals read throw, so neither may leave its earlier result
    // behind.
    gate->fail = true;
    model->setSearchText("x");
    ASSERT_TRUE(settle(*model));
    EXPECT_TRUE(model->orderedIDs().empty());
    EXPECT_FALSE(model->totals());
    EXPECT_EQ(model->version(), 2);
    // The empty view comes from a failure, so it must not be used to prune. Otherwise one failed
    // read would cost the user the selection.
    EXPECT_EQ(model->selection(), ListViewModel::RowSet{row(2)});
    EXPECT_EQ(model->checked(), ListViewModel::RowSet{row(2)});
    gate->fail = false;
    // Clearing the search is a real change and so starts the next refresh, which brings back the
    // rows once reads succeed again.
    model->setSearchText("");
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->orderedIDs().size(), 5u);
}

TEST_F(ListViewModelTest, TheScopeLoadsItsFolderAndParents) {
    auto model = makeSettled();
    const FolderNode a = *store->folders().folderAtPath(list, FilePath("/r/a"));
    model->setScope(a.id);
    // Checked before settling: the folder and its ancestors are loaded within setScope itself,
    // while the rows follow with the refresh.
    EXPECT_EQ(model->scopeFolder(), a);
    EXPECT_EQ(model->ancestors(), store->folders().ancestors(a.id));
    EXPECT_FALSE(model->ancestors().empty());
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->totals()->count, store->views().viewTotals(model->viewSpec()).count);
    model->setScope(std::nullopt);
    EXPECT_FALSE(model->scopeFolder());
    EXPECT_TRUE(model->ancestors().empty());
}

TEST_F(ListViewModelTest, AScopeWhoseFolderIsGoneStaysAndIsRefreshed) {
    auto model = makeSettled();
    // No folder has number 9999 in this list, so the lookup finds nothing. The scope is kept all
    // the same and passed on to the view read, which still raises the version to 2.
    const FolderID gone(list, 9999);
    model->setScope(gone);
    EXPECT_FALSE(model->scopeFolder());
    EXPECT_TRUE(model->ancestors().empty());
    EXPECT_EQ(model->scope(), gone);
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(gate->lastSpec().scope, gone);
    EXPECT_EQ(model->version(), 2);
}

TEST_F(ListViewModelTest, AScanningListHasNoUnreadableFoldersUntilItFinishes) {
    gate->unreadable = {"/r/locked"};
    KelvaneInfo scanning = *info;
    scanning.state = KelvaneInfo::State::scanning;
    auto model = make(scanning);
    ASSERT_TRUE(settle(*model));
    EXPECT_TRUE(model->unreadableFolders().empty());
    // The read is not started at all while the list is scanning; it is not merely that its result
    // is hidden.
    EXPECT_EQ(gate->unreadableReads, 0);
    model->setInfo(info);
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->unreadableFolders(), std::vector<std::string>{"/r/locked"});
    model->setInfo(scanning);
    // Going back to scanning empties the folders at once, before any event is processed.
    EXPECT_TRUE(model->unreadableFolders().empty());
}

TEST_F(ListViewModelTest, AListDroppedWhileItsReadsRunDiscardsTheirResults) {
    gate->hold();
    // Without an info record the unreadable folders are read too, which is why a count of one is
    // expected for that read below.
    auto model = make(std::nullopt);
    int applied = 0;
    QObject::connect(model.get(), &ListViewModel::versionChanged, [&] { ++applied; });
    model.reset();
    // The model is destroyed while its reads are still held. They must be let go before waiting
    // for the pool, and the events pumped afterwards give any posted result its chance to arrive.
    gate->release();
    ListViewModel::backgroundPool().waitForDone();
    pumpListFor(std::chrono::milliseconds(50));
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(gate->idReads, 1);
    EXPECT_EQ(gate->unreadableReads, 1);
    // The running read was told to stop as the list closed.
    EXPECT_TRUE(gate->lastToken().isCancelled());
}

// Closing a list hands its rows to the pool: they are not freed on the
// closing thread, and are freed once the pool has run.
TEST_F(ListViewModelTest, AClosedListsRowsAreFreedOnThePool) {
    auto model = makeSettled();
    model->setChecked({row(2), row(3)});
    model->setSelection({row(4)});
    // Weak pointers show when the containers are freed without keeping them alive. A shared
    // pointer held here would hide the effect being tested.
    std::weak_ptr<const std::vector<RowID>> ids = model->sharedOrderedIDs();
    std::weak_ptr<const ListViewModel::RowSet> checked = model->sharedChecked();
    std::weak_ptr<const ListViewModel::RowSet> selection = model->sharedSelection();
    ASSERT_FALSE(model->orderedIDs().empty());

    QThreadPool& pool = ListViewModel::backgroundPool();
    QSemaphore busy;
    QSemaphore go;
    // Occupies every thread of the pool, so that work queued by the closing model cannot run until
    // go is released. The tasks refer to the local semaphores, so the test must not return before
    // they finish. That is why the checks in between are EXPECT and not ASSERT.
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([&] {
            busy.release();
            go.acquire();
        });
    busy.acquire(pool.maxThreadCount());
    model.reset();
    // Still alive although the model is gone, so the closing thread has freed none of the three.
    EXPECT_FALSE(ids.expired());
    EXPECT_FALSE(checked.expired());
    EXPECT_FALSE(selection.expired());

    go.release(pool.maxThreadCount());
    pool.waitForDone();
    EXPECT_TRUE(ids.expired());
    EXPECT_TRUE(checked.expired());
    EXPECT_TRUE(selection.expired());
}

TEST_F(ListViewModelTest, CheckedRowsChangeOneSignalPerRealChange) {
    auto model = makeSettled();
    int changes = 0;
    QObject::connect(model.get(), &ListViewModel::checkedChanged, [&] { ++changes; });
    model->insertChecked(row(2));
    model->insertChecked(row(2));
    model->removeChecked(row(3));
    model->removeChecked(row(2));
    // Only the first insert and the last removal change the set. Inserting row 2 twice and
    // removing row 3, which was not checked, stay silent.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(model->checked().empty());
}

// Background work holds the checks without a copy; a change made while it
// holds them makes a new set, and one made while no one does edits in
// place.
TEST_F(ListViewModelTest, CheckedRowsAreSharedAndAHeldSetNeverChanges) {
    using RowSet = ListViewModel::RowSet;
    auto model = makeSettled();
    int changes = 0;
    QObject::connect(model.get(), &ListViewModel::checkedChanged, [&] { ++changes; });
    model->setChecked({row(1), row(2)});
    const RowSet* own = &model->checked();
    model->insertChecked(row(3));
    // The same address as before shows that the set was edited in place.
    EXPECT_EQ(&model->checked(), own);

    std::shared_ptr<const RowSet> held = model->sharedChecked();
    EXPECT_EQ(held.get(), &model->checked());
    // False unchecks the given rows. Row 4 is not checked and is ignored, so {1, 2, 3} becomes {2,
    // 3} in a new set while the held one keeps its three rows.
    model->changeChecked({row(1), row(4)}, false);
    EXPECT_EQ(*held, (RowSet{row(1), row(2), row(3)}));
    EXPECT_EQ(model->checked(), (RowSet{row(2), row(3)}));
    held.reset();

    model->changeChecked({row(2), row(3)}, true);  // nothing new: no signal
    model->changeChecked({row(5), row(2)}, true);
    EXPECT_EQ(model->checked(), (RowSet{row(2), row(3), row(5)}));
    // One signal each for setChecked, insertChecked, the removal of row 1 and the addition of row
    // 5. A call that changes several rows still counts once.
    EXPECT_EQ(changes, 4);
}

TEST_F(ListViewModelTest, SortedIDsAscend) {
    const std::vector<std::pair<ListViewModel::RowSet, std::vector<RowID>>> cases = {
        {{}, {}},
        {{row(7)}, {row(7)}},
        {{row(9), row(1), row(5), row(3)}, {row(1), row(3), row(5), row(9)}},
        {{RowID(int64_t(2) << 32), row(4), RowID(1)}, {RowID(1), row(4), RowID(int64_t(2) << 32)}},
    };
    // The last case needs the full 64-bit value to be compared: the low 32 bits of int64_t(2) <<
    // 32 are 0, so looking at those alone would put it first instead of last.
    for (const auto& [rows, sorted] : cases) EXPECT_EQ(ListViewModel::sortedIDs(rows), sorted);
}

TEST_F(ListViewModelTest, TheViewSpecFollowsTheState) {
    auto model = makeSettled();
    int changes = 0;
    QObject::connect(model.get(), &ListViewModel::viewSpecChanged, [&] { ++changes; });
    model->setSearchText("tax  2023");
    model->setFoldersFirst(true);
    model->setLayout(Layout::gallery);
    const ViewSpec spec = model->viewSpec();
    // The search text and folders first are part of the spec; the layout is not, so the third
    // assignment gives no signal. The spec is up to date without any event having been processed.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(spec.list, list);
    EXPECT_EQ(spec.nameSearch, std::optional<std::string>("\"tax\"* \"2023\"*"));
    EXPECT_TRUE(spec.foldersFirst);
    EXPECT_EQ(spec.sort, model->sort());
}

// A stored value that is missing, malformed, empty or names an unknown column gives path
// ascending. An object in place of the array counts as malformed, even if its fields would make a
// valid entry. Several entries keep their stored order.
TEST(ListViewModelSort, TheRememberedSort) {
    const std::vector<QuerySort> fallback{{ColumnID::path, true}};
    struct Row {
        const char* name;
        std::optional<PreferenceValue> stored;
        std::vector<QuerySort> expected;
    };
    const std::vector<Row> rows = {
        {"absent", std::nullopt, fallback},
        {"not JSON", PreferenceValue::data("{nope"), fallback},
        {"empty array", PreferenceValue::data("[]"), fallback},
        {"not an array", PreferenceValue::data("{\"column\":\"size\",\"ascending\":true}"),
         fallback},
        {"an unknown column", PreferenceValue::data("[{\"column\":\"nope\",\"ascending\":true}]"),
         fallback},
        {"stored",
         PreferenceValue::data("[{\"column\":\"size\",\"ascending\":false},{\"column\":\"name\","
                               "\"ascending\":true}]"),
         {{ColumnID::size, false}, {ColumnID::name, true}}},
    };
    for (const Row& r : rows) {
        auto prefs = Preferences::inMemory();
        if (r.stored) prefs->set("ListSort", *r.stored);
        EXPECT_EQ(ListViewModel::loadListSort(*prefs), r.expected) << r.name;
    }
}

// Applying a user's sort writes it even when it equals the current one. An empty sort is applied
// but not written, and setSort never writes, so the last non-empty choice of the user survives
// both.
TEST_F(ListViewModelTest, TheUsersSortIsRememberedEvenWhenUnchanged) {
    auto model = makeSettled();
    model->applyUserSort({{ColumnID::size, false}});
    EXPECT_EQ(preferences->writeCount("ListSort"), 1);
    EXPECT_EQ(ListViewModel::loadListSort(*preferences),
              (std::vector<QuerySort>{{ColumnID::size, false}}));
    model->applyUserSort({{ColumnID::size, false}});
    EXPECT_EQ(preferences->writeCount("ListSort"), 2);
    model->applyUserSort({});
    EXPECT_TRUE(model->sort().empty());
    EXPECT_EQ(preferences->writeCount("ListSort"), 2);
    model->setSort({{ColumnID::name, true}});
    EXPECT_EQ(preferences->writeCount("ListSort"), 2);
    auto next = make(info);
    // The new model starts from the saved size sort, not from the name sort that the first model
    // holds at this point.
    EXPECT_EQ(next->sort(), (std::vector<QuerySort>{{ColumnID::size, false}}));
    ASSERT_TRUE(settle(*model));
    ASSERT_TRUE(settle(*next));
}

TEST(ListViewModelSearch, NameSearchQueries) {
    struct Row {
        const char* text;
        std::optional<std::string> expected;
    };
    // Each word becomes a quoted prefix term, and a quote inside a word is doubled, so say"hi"
    // stays one term. Blank text gives no query. The last row shows that non-ASCII spacing
    // separates words too; its literal is split because a hex escape would otherwise swallow the
    // digits of 2023.
    const std::vector<Row> rows = {
        {"", std::nullopt},
        {"   \t ", std::nullopt},
        {"tax", "\"tax\"*"},
        {"tax   2023", "\"tax\"* \"2023\"*"},
        {"say\"hi\"", "\"say\"\"hi\"\"\"*"},
        {"\xC2\xA0tax\xE2\x80\x83"
         "2023",
         "\"tax\"* \"2023\"*"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ListViewModel::nameSearchQuery(r.text), r.expected) << r.text;
}

TEST(ListViewModelLayout, RawWords) {
    // Must stand in the order of allLayouts, since both are walked with the same index. Matching
    // is exact, so "List" with a capital is refused.
    const std::vector<std::string_view> words = {"list", "tree", "grouped", "gallery", "insights"};
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(ListViewModel::layoutRawValue(ListViewModel::allLayouts[i]), words[i]);
        EXPECT_EQ(ListViewModel::layoutFromRawValue(words[i]), ListViewModel::allLayouts[i]);
    }
    EXPECT_FALSE(ListViewModel::layoutFromRawValue("bogus"));
    EXPECT_FALSE(ListViewModel::layoutFromRawValue("List"));
}

TEST_F(ListViewModelTest, TheFilterStateRoundTrips) {
    auto model = makeSettled();
    ListViewModel::FilterState state;
    state.quick.largerThan = 10;
    state.extra = QueryFilter::duplicatesOnly();
    state.smartID = Uuid::random();
    state.smartName = "Mine";
    model->restoreFilterState(state);
    // The whole state is restored at once, before the refresh it leads to has run.
    EXPECT_EQ(model->filterState(), state);
    ASSERT_TRUE(settle(*model));
}

}  // namespace
}  // namespace kel

// The Insights model over a real list with its jobs behind a gate: which
// requests start, wait or cancel a computation, the pause between a scan's
// computations, the order in which the pieces' outcomes are settled, the
// folder of the folder map, and the cache of models.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/insights/InsightsModelCache.h"
#include "app/insights/tests/InsightsTestSupport.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;
using Piece = InsightsJobGate::Piece;

class InsightsModelTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        std::vector<FileRecord> records;
        for (int i = 0; i < 60; ++i) {
            FileRecord r =
                fileRecord(i,
                           "/r/d" + std::to_string(i % 3) + "/f" + std::to_string(i) +
                               (i % 2 ? ".txt" : ".jpg"),
                           "/r", i == 7 ? 0 : 100 + i, i % 2 ? FileKind::text : FileKind::image);
            r.setValue(ColumnID::genre, CellValue::text(i % 4 ? "Jazz" : "Folk"));
            records.push_back(std::move(r));
        }
        list = writeList(store, records);
    }
    void TearDown() override {
        gate->release();
        model.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<ListViewModel> open(ListID id) {
        auto made =
            std::make_unique<ListViewModel>(store, id, store->lists().info(id), preferences);
        EXPECT_TRUE(settle(*made));
        return made;
    }
    InsightsModel& makeModel() {
        model = std::make_unique<InsightsModel>(gatedServices(gate, pause));
        return *model;
    }
    // Until the model is idle: nothing computing and every piece ended.
    bool idle() {
        return pumpListUntil([&] {
            return !model->isComputing() &&
                   size_t(gate->finished()) == gate->callCount(Piece::statistics) +
                                                   gate->callCount(Piece::cards) +
                                                   gate->callCount(Piece::breakdowns);
        });
    }
    // Until `count` computations have started their statistics.
    bool started(size_t count) {
        return pumpListUntil([&] { return gate->callCount(Piece::statistics) >= count; });
    }

    ListID list{0};
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    std::shared_ptr<InsightsJobGate> gate = std::make_shared<InsightsJobGate>();
    ManualPause pause;
    std::unique_ptr<InsightsModel> model;
};

TEST_F(InsightsModelTest, TheFirstRequestComputesTheViewsFiguresAndAnEqualOneNothingMore) {
    auto open = this->open(list);
    InsightsModel& m = makeModel();
    EXPECT_FALSE(m.isComputing());
    gate->hold();
    m.update(*open, {ColumnID::genre});
    EXPECT_TRUE(m.isComputing());
    ASSERT_TRUE(started(1));
    // The same key while it runs: no pending request, no cancellation.
    m.update(*open, {ColumnID::genre});
    EXPECT_FALSE(m.hasPendingRequest());
    EXPECT_FALSE(gate->calls(Piece::statistics)[0].token.isCancelled());
    gate->release();
    ASSERT_TRUE(idle());

    ASSERT_TRUE(m.stats());
    EXPECT_EQ(m.stats()->totals.files, 60);
    EXPECT_EQ(m.stats()->totals.filesWithoutSize, 0);
    ASSERT_EQ(m.columnBreakdowns().size(), 1u);
    EXPECT_EQ(m.columnBreakdowns().at(ColumnID::genre).front().key, "Jazz");
    ASSERT_FALSE(m.cards().empty());
    EXPECT_EQ(m.cards().back().id, Insight::ID::emptyFiles);
    EXPECT_FALSE(m.errorText());
    EXPECT_EQ(gate->callCount(Piece::statistics), 1u);

    // Each piece read the view without its sort and folders-first, at the
    // computation's time; the breakdowns the requested columns.
    const InsightsJobCall call = gate->calls(Piece::statistics)[0];
    EXPECT_TRUE(call.view.sort.empty());
    EXPECT_FALSE(call.view.foldersFirst);
    EXPECT_EQ(call.view.now, TimePoint::fromReferenceSeconds(740000000));
    EXPECT_EQ(call.folderMap, "/r");
    EXPECT_EQ(gate->calls(Piece::breakdowns)[0].columns, std::vector<ColumnID>{ColumnID::genre});
}

TEST_F(InsightsModelTest, SortFoldersFirstAndTimeDoNotChangeTheKey) {
    auto open = this->open(list);
    InsightsModel& m = makeModel();
    m.update(*open, {});
    ASSERT_TRUE(idle());
    open->setSort({QuerySort{ColumnID::size, false}});
    open->setFoldersFirst(true);
    ASSERT_TRUE(settle(*open));
    m.update(*open, {});
    EXPECT_FALSE(m.isComputing());
    EXPECT_EQ(gate->callCount(Piece::statistics), 1u);
    EXPECT_EQ(InsightsModel::Key::of(*open, {}), *m.key());

    // The columns, their order included, are part of the key.
    EXPECT_NE(InsightsModel::Key::of(*open, {ColumnID::genre, ColumnID::kind}),
              InsightsModel::Key::of(*open, {ColumnID::kind, ColumnID::genre}));
    // So are the search and the data generation.
    InsightsModel::Key before = InsightsModel::Key::of(*open, {});
    open->setDataGeneration(1);
    EXPECT_NE(InsightsModel::Key::of(*open, {}), before);
}

TEST_F(InsightsModelTest, OutsideAScanANewRequestCancelsTheRunningComputation) {
    auto open = this->open(list);
    InsightsModel& m = makeModel();
    gate->hold();
    m.update(*open, {});
    ASSERT_TRUE(started(1));
    // Two more requests while it runs: only the last one waits.
    open->setSearchText("f1");
    m.update(*open, {});
    open->setSearchText("f2");
    m.update(*open, {ColumnID::genre});
    EXPECT_TRUE(m.hasPendingRequest());
    EXPECT_TRUE(gate->calls(Piece::statistics)[0].token.isCancelled());
    gate->release();
    ASSERT_TRUE(idle());

    // Exactly one more computation, for the list's state when the first
    // ended; nothing of the cancelled one reached the fields.
    ASSERT_EQ(gate->callCount(Piece::statistics), 2u);
    EXPECT_EQ(gate->calls(Piece::statistics)[1].view.nameSearch,
              ViewSpec::nameSearchFromText("f2"));
    // The pieces run side by side: the cancelled computation's breakdowns
    // may enter the gate after the new one's.
    const std::vector<InsightsJobCall> breakdowns = gate->calls(Piece::breakdowns);
    const auto latest = std::find_if(breakdowns.begin(), breakdowns.end(), [](const auto& call) {
        return call.view.nameSearch == ViewSpec::nameSearchFromText("f2");
    });
    ASSERT_NE(latest, breakdowns.end());
    EXPECT_EQ(latest->columns, std::vector<ColumnID>{ColumnID::genre});
    ASSERT_TRUE(m.stats());
    EXPECT_EQ(m.key()->spec.nameSearch, ViewSpec::nameSearchFromText("f2"));
    EXPECT_TRUE(m.columnBreakdowns().contains(ColumnID::genre));
}

TEST_F(InsightsModelTest, ACancelledComputationAppliesNothing) {
    auto open = this->open(list);
    InsightsModel& m = makeModel();
    m.update(*open, {});
    ASSERT_TRUE(idle());
    const FolderStats first = *m.stats();
    bool told = false;
    QObject::connect(&m, &InsightsModel::statsChanged, [&] { told = true; });

    // A second open-list object, whose request will be the pending one.
    auto other = this->open(list);
    other->setSearchText("f3");
    // The walk is let through once cancelled, and stops at its first row.
    gate->hold();
    open->setSearchText("f1");
    m.update(*open, {});
    ASSERT_TRUE(started(2));
    const int rowsBefore = gate->statisticsRows();
    m.update(*other, {});
    // The pending request's list goes before the running computation ends.
    other.reset();
    gate->release();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(told);
    EXPECT_EQ(*m.stats(), first);
    EXPECT_LT(gate->statisticsRows() - rowsBefore, 60);
    // The pending list was gone: nothing more started.
    EXPECT_EQ(gate->callCount(Piece::statistics), 2u);
    EXPECT_FALSE(m.isComputing());
}

TEST_F(InsightsModelTest, DuringAScanTheRunningComputationEndsAndTheNextWaitsTwoSeconds) {
    auto open = this->open(list);
    open->setIsScanning(true);
    InsightsModel& m = makeModel();
    // The first computation of a scanning list starts at once.
    gate->hold();
    m.update(*open, {});
    ASSERT_TRUE(started(1));
    EXPECT_TRUE(pause.state->started.empty());
    // A request while it runs does not cancel it.
    open->setSearchText("f1");
    m.update(*open, {});
    EXPECT_TRUE(m.hasPendingRequest());
    EXPECT_FALSE(gate->calls(Piece::statistics)[0].token.isCancelled());
    gate->release();
    ASSERT_TRUE(pumpListUntil([&] { return pause.waiting(); }));
    // Its results are applied; the pending one waits out the pause.
    ASSERT_TRUE(m.stats());
    EXPECT_EQ(m.stats()->totals.files, 60);
    EXPECT_TRUE(m.isComputing());
    EXPECT_EQ(pause.state->started,
              std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)});
    EXPECT_EQ(gate->callCount(Piece::statistics), 1u);
    pause.end();
    ASSERT_TRUE(idle());
    ASSERT_EQ(gate->callCount(Piece::statistics), 2u);
    EXPECT_EQ(gate->calls(Piece::statistics)[1].view.nameSearch,
              ViewSpec::nameSearchFromText("f1"));
}

TEST_F(InsightsModelTest, ARequestAfterTheScanEndedDoesNotWaitOutThePause) {
    auto open = this->open(list);
    open->setIsScanning(true);
    InsightsModel& m = makeModel();
    m.update(*open, {});
    ASSERT_TRUE(idle());
    open->setSearchText("f1");
    m.update(*open, {});
    ASSERT_TRUE(pause.waiting());
    open->setIsScanning(false);
    open->setSearchText("f2");
    m.update(*open, {});
    EXPECT_FALSE(pause.waiting());
    ASSERT_TRUE(idle());
    // The paused computation never ran; the newest one did.
    ASSERT_EQ(gate->callCount(Piece::statistics), 2u);
    EXPECT_EQ(gate->calls(Piece::statistics)[1].view.nameSearch,
              ViewSpec::nameSearchFromText("f2"));
}

// The pieces' outcomes are settled in the order statistics, cards,
// breakdowns: the first failure in that order is the outcome.
TEST_F(InsightsModelTest, FailuresAreSettledInThePiecesOrder) {
    struct Case {
        std::vector<std::pair<Piece, std::string>> failures;
        std::string errorText;
    };
    const std::vector<Case> cases = {
        {{{Piece::cards, "cards failed"}}, "cards failed"},
        {{{Piece::breakdowns, "breakdowns failed"}}, "breakdowns failed"},
        {{{Piece::breakdowns, "breakdowns failed"}, {Piece::statistics, "statistics failed"}},
         "statistics failed"},
        {{{Piece::breakdowns, "breakdowns failed"}, {Piece::cards, "cards failed"}},
         "cards failed"},
    };
    for (const Case& c : cases) {
        gate = std::make_shared<InsightsJobGate>();
        auto open = this->open(list);
        InsightsModel& m = makeModel();
        m.update(*open, {ColumnID::genre});
        ASSERT_TRUE(idle());
        const FolderStats shown = *m.stats();

        for (const auto& [piece, text] : c.failures) gate->fail(piece, text);
        open->setSearchText("f1");
        ASSERT_TRUE(settle(*open));
        m.update(*open, {ColumnID::genre});
        ASSERT_TRUE(idle());
        EXPECT_EQ(m.errorText(), c.errorText);
        // The figures on show stay.
        EXPECT_EQ(*m.stats(), shown);

        // The same key again starts nothing; the error stays.
        m.update(*open, {ColumnID::genre});
        EXPECT_FALSE(m.isComputing());
        EXPECT_EQ(m.errorText(), c.errorText);

        // A success clears it.
        gate = std::make_shared<InsightsJobGate>();
        model.reset();
        InsightsModel& again = makeModel();
        again.update(*open, {ColumnID::genre});
        ASSERT_TRUE(idle());
        EXPECT_FALSE(again.errorText());
    }
}

TEST_F(InsightsModelTest, AReadFailingMidwayBeforeAnyFiguresLeavesOnlyTheError) {
    auto open = this->open(list);
    InsightsModel& m = makeModel();
    gate->failStatisticsAfter(5, "The library couldn't be read.");
    m.update(*open, {});
    ASSERT_TRUE(idle());
    EXPECT_FALSE(m.stats());
    EXPECT_EQ(m.errorText(), "The library couldn't be read.");
    EXPECT_EQ(gate->statisticsRows(), 5);
}

TEST_F(InsightsModelTest, AListDeletedWhileComputingAppliesNothing) {
    auto open = this->open(list);
    InsightsModel& m = makeModel();
    gate->hold();
    m.update(*open, {});
    ASSERT_TRUE(started(1));
    store->lists().deleteList(list);
    gate->release();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(m.stats());
    EXPECT_FALSE(m.errorText());
    EXPECT_TRUE(m.cards().empty());
}

TEST_F(InsightsModelTest, AModelGoneWhileComputingIsLeftAlone) {
    auto open = this->open(list);
    makeModel();
    gate->hold();
    model->update(*open, {});
    ASSERT_TRUE(started(1));
    model.reset();
    // Its flag stopped the pieces; their results find no model.
    EXPECT_TRUE(gate->calls(Piece::statistics)[0].token.isCancelled());
    gate->release();
    ListViewModel::backgroundPool().waitForDone();
    pumpListFor(std::chrono::milliseconds(50));
}

TEST_F(InsightsModelTest, WithoutColumnsTheBreakdownsAreEmpty) {
    auto open = this->open(list);
    InsightsModel& m = makeModel();
    m.update(*open, {ColumnID::genre});
    ASSERT_TRUE(idle());
    ASSERT_FALSE(m.columnBreakdowns().empty());
    m.update(*open, {});
    ASSERT_TRUE(idle());
    EXPECT_TRUE(m.columnBreakdowns().empty());
}

TEST_F(InsightsModelTest, TheFolderMapsFolder) {
    auto open = this->open(list);
    const auto mapFolderOf = [&](ListViewModel& m) {
        return InsightsModel::folderMapFolder(*store, m.viewSpec(), m.info()->roots);
    };
    EXPECT_EQ(mapFolderOf(*open), "/r");
    std::optional<FolderNode> folder = store->folders().folderAtPath(list, FilePath("/r/d1"));
    ASSERT_TRUE(folder);
    open->setScope(folder->id);
    EXPECT_EQ(mapFolderOf(*open), "/r/d1");
    // A scope folder that is gone: no folder.
    open->setScope(FolderID(RowID(list, 999999).rawValue));
    EXPECT_EQ(mapFolderOf(*open), std::nullopt);

    // Two roots and no scope: no folder.
    auto writer =
        store->lists().makeListWriter("Two", std::nullopt, {FilePath("/a/"), FilePath("/b")},
                                      std::nullopt, std::nullopt, TimePoint::now());
    writer->appendBatch({fileRecord(0, "/a/x", "/a/", 1), fileRecord(1, "/b/y", "/b", 1)});
    const ListID two = writer->listID();
    writer->finish();
    EXPECT_EQ(mapFolderOf(*this->open(two)), std::nullopt);
    // One root is given without its trailing slash.
    auto one = store->lists().makeListWriter("One", std::nullopt, {FilePath("/a/")}, std::nullopt,
                                             std::nullopt, TimePoint::now());
    one->appendBatch({fileRecord(0, "/a/x", "/a/", 1)});
    const ListID single = one->listID();
    one->finish();
    EXPECT_EQ(mapFolderOf(*this->open(single)), "/a");
}

// The view asks as soon as the scope is announced, before the list has
// loaded the new scope folder: the map still breaks down the new folder,
// at each step down and back up again.
TEST_F(InsightsModelTest, TheFolderMapFollowsTheScopeAskedForAtItsAnnouncement) {
    auto open = this->open(list);
    InsightsModel& m = makeModel();
    QObject::connect(open.get(), &ListViewModel::viewSpecChanged, &m, [&] { m.update(*open, {}); });
    m.update(*open, {});
    ASSERT_TRUE(idle());
    std::optional<FolderNode> d1 = store->folders().folderAtPath(list, FilePath("/r/d1"));
    std::optional<FolderNode> d2 = store->folders().folderAtPath(list, FilePath("/r/d2"));
    ASSERT_TRUE(d1 && d2);
    struct Step {
        std::optional<FolderID> scope;
        std::string mapFolder;
    };
    const Step steps[] = {{d1->id, "/r/d1"}, {d2->id, "/r/d2"}, {std::nullopt, "/r"}};
    for (const Step& step : steps) {
        open->setScope(step.scope);
        ASSERT_TRUE(settle(*open));
        ASSERT_TRUE(idle());
        EXPECT_EQ(gate->calls(Piece::statistics).back().folderMap, step.mapFolder);
    }
}

TEST_F(InsightsModelTest, TheCacheKeepsTheLastFiveListsModels) {
    std::vector<ListID> lists = {list};
    for (int i = 1; i < 6; ++i)
        lists.push_back(
            writeList(store, {fileRecord(0, "/s/x" + std::to_string(i), "/s", i)}, "/s"));
    InsightsModelCache cache(gatedServices(gate, pause));
    std::vector<std::unique_ptr<ListViewModel>> opened;
    for (ListID id : lists) opened.push_back(open(id));

    std::shared_ptr<InsightsModel> first = cache.model(*opened[0]);
    first->update(*opened[0], {});
    ASSERT_TRUE(pumpListUntil([&] { return first->stats().has_value(); }));
    // Reopening the list (another open-list object) gives the same model.
    auto reopened = open(list);
    EXPECT_EQ(cache.model(*reopened), first);
    for (size_t i = 1; i < 5; ++i) cache.model(*opened[i]);
    EXPECT_EQ(cache.size(), 5u);
    EXPECT_EQ(cache.model(*opened[0]), first);
    // The sixth list empties the cache first.
    cache.model(*opened[5]);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.contains(lists[5]));
    std::shared_ptr<InsightsModel> again = cache.model(*opened[0]);
    EXPECT_NE(again, first);
    EXPECT_FALSE(again->stats());
    // The dropped model lives on with whoever holds it.
    EXPECT_TRUE(first->stats());
    ListViewModel::backgroundPool().waitForDone();
}

TEST_F(InsightsModelTest, TheCacheDoesNotReuseAModelOfAnotherLibrary) {
    InsightsModelCache cache(gatedServices(gate, pause));
    auto open = this->open(list);
    std::shared_ptr<InsightsModel> first = cache.model(*open);
    TemporaryFolder elsewhere;
    auto otherStore = FileStore::open(elsewhere.file("Library.sqlite"), testOptions());
    const ListID sameNumber = writeList(otherStore, {fileRecord(0, "/s/x", "/s", 1)}, "/s");
    ASSERT_EQ(sameNumber, list);
    ListViewModel other(otherStore, sameNumber, otherStore->lists().info(sameNumber), preferences);
    ASSERT_TRUE(settle(other));
    EXPECT_NE(cache.model(other), first);
}

}  // namespace
}  // namespace kel

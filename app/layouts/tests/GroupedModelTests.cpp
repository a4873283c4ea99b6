// The grouped table model over a real list: its header and record rows, the
// header details, and the build's states (one build at a time, requests
// during a build giving exactly one more, teardown and another list never
// showing an old build's groups).
#include <gtest/gtest.h>

#include <QSemaphore>

#include <unicode/locid.h>

#include <mutex>

#include "app/layouts/GroupedModel.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/values/ValueFormatter.h"
#include "store/FileStore.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

// Sets the default ICU locale for one scope. That default belongs to the whole process, so the
// earlier one is saved before the change and put back by the destructor, also when a test returns
// early.
class GroupedLocale {
  public:
    explicit GroupedLocale(const char* name) : saved_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~GroupedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

  private:
    icu::Locale saved_;
};

// The expected sizes come from the same formatter as the result, so the cases pin the wording and
// the arithmetic, not how a byte count is written. The locale decides the comma in "1,234 files".
TEST(GroupedModelTexts, HeaderDetails) {
    GroupedLocale english("en_US");
    ValueFormatter formatter(SizeUnit::automatic, "en_US", "UTC");
    auto bytes = [&](int64_t n) { return formatter.byteCountText(n); };
    struct Case {
        GroupIndex::Group group;
        GroupBy by;
        std::string detail;
    };
    // A duplicate set shows the size of one copy and the waste of all copies but one: 3,000,000 /
    // 3 = 1,000,000 each, and 2 x 1,000,000 wasted. The division drops the remainder first, so 10
    // bytes in 3 copies read 3 each and 6 wasted. A set with one copy, or a group without a set
    // number, gets the plain file count.
    const std::vector<Case> cases = {
        {{"A", 1, 4096, 0, {}}, GroupBy::folder, "1 file, " + bytes(4096)},
        {{"A", 1234, 5000000, 0, {}}, GroupBy::kind, "1,234 files, " + bytes(5000000)},
        {{"Duplicate set 4", 3, 3000000, 0, 4},
         GroupBy::duplicateSet,
         "3 copies, " + bytes(1000000) + " each, " + bytes(2000000) + " wasted"},
        {{"Duplicate set 4", 3, 10, 0, 4},
         GroupBy::duplicateSet,
         "3 copies, " + bytes(3) + " each, " + bytes(6) + " wasted"},
        {{"Duplicate set 4", 1, 10, 0, 4}, GroupBy::duplicateSet, "1 file, " + bytes(10)},
        {{"Not duplicated", 2, 10, 0, {}}, GroupBy::duplicateSet, "2 files, " + bytes(10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupedModel::headerDetail(c.group, c.by, formatter), c.detail);
}

// A build behind a gate: while held each build waits; counts the builds and
// keeps the view and grouping of each.
struct GroupedBuildGate {
    // Each waiting build takes one permit. Tests release more than they need, so it doesn't matter
    // how many builds reached the gate.
    QSemaphore released;
    // Guards the list of started builds, which the builds append to from pool threads while the
    // test polls its size.
    std::mutex mutex;
    std::vector<std::pair<ViewSpec, GroupBy>> started;
    std::atomic<int> finished{0};
    std::atomic<bool> held{false};

    // The returned builder points back to this gate, so the gate has to outlive any running build;
    // the fixture's TearDown waits for the pool to ensure that. The store is captured as a shared
    // pointer and stays open as long as the builder does.
    GroupedModel::Builder builder(std::shared_ptr<FileStore> store) {
        return [this, store](const ViewSpec& view, GroupBy by, const CancellationToken& cancel) {
            {
                std::lock_guard lock(mutex);
                started.emplace_back(view, by);
            }
            // The build is recorded before it waits, so a started count of 1 tells the test that a
            // worker has got this far. Tests clear the flag first and release permits second: a
            // build that starts later then passes straight through, and one already waiting gets
            // its permit.
            if (held) released.acquire();
            // Counted however the build ends (a cancelled one throws).
            struct Finish {
                std::atomic<int>& count;
                ~Finish() { ++count; }
            } finish{finished};
            // The result is complete before the counter's destructor runs, but the model receives
            // it later. Tests therefore wait for both the finished count and the end of the
            // building state.
            return GroupIndex::build(*store, view, by, Calendar::utc(), cancel);
        };
    }
    size_t startedCount() {
        std::lock_guard lock(mutex);
        return started.size();
    }
};

// Holds two lists with different roots and contents, so a result can be traced to the list it came
// from.
class GroupedModelTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        std::vector<FileRecord> records;
        // Even numbers are .jpg images and odd ones .txt text, 20 of each, spread over the folders
        // d0, d1 and d2. Kind and extension thus give two groups, folder gives three.
        for (int i = 0; i < 40; ++i)
            records.push_back(fileRecord(i,
                                         "/r/d" + std::to_string(i % 3) + "/f" + std::to_string(i) +
                                             (i % 2 ? ".txt" : ".jpg"),
                                         "/r", 100, i % 2 ? FileKind::text : FileKind::image));
        list = writeList(store, records);
        other = writeList(store, {fileRecord(1, "/s/x.png", "/s", 5, FileKind::image)}, "/s");
    }
    // The gate opens before the wait, because a build still held there would block waitForDone for
    // good. Events are processed last so that results queued by the finished builds are delivered
    // while the fixture's members still exist.
    void TearDown() override {
        gate.held = false;
        gate.released.release(100);
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<ListViewModel> makeList(ListID id) {
        auto model =
            std::make_unique<ListViewModel>(store, id, store->lists().info(id), preferences);
        EXPECT_TRUE(settle(*model));
        return model;
    }
    // The model has no parent, so the returned pointer is its sole owner. Row reads are dropped:
    // these tests look at headers, ids and counts, none of which needs a loaded record.
    std::unique_ptr<GroupedModel> makeModel(ListViewModel& listModel) {
        return std::make_unique<GroupedModel>(
            listModel, nullptr, [](RowRead) {}, gate.builder(store));
    }
    static std::vector<std::string> titles(const GroupedModel& model) {
        std::vector<std::string> out;
        for (const auto& g : model.groupIndex().groups) out.push_back(g.title);
        return out;
    }

    ListID list{0};
    ListID other{0};
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    GroupedBuildGate gate;
};

// 40 records and 2 headers make 42 rows. The first group takes rows 0 to 20, so the second header
// is row 21.
TEST_F(GroupedModelTest, HeaderRowsHaveNoFlagsAndAnswerTitleAndDetail) {
    auto listModel = makeList(list);
    auto model = makeModel(*listModel);
    listModel->setGroupBy(GroupBy::kind);
    EXPECT_TRUE(model->setInputs(listModel->version(), listModel->groupBy()));
    ASSERT_TRUE(pumpListUntil([&] { return !model->isBuilding(); }));
    EXPECT_EQ(titles(*model), (std::vector<std::string>{"Images", "Text"}));
    EXPECT_EQ(model->rowCount(), 42);
    EXPECT_TRUE(model->isHeader(0));
    EXPECT_TRUE(model->isHeader(21));
    EXPECT_FALSE(model->rowID(0));
    EXPECT_TRUE(model->rowID(1));
    EXPECT_EQ(model->flags(model->index(0, 0)), Qt::NoItemFlags);
    EXPECT_TRUE(model->flags(model->index(1, 0)) & Qt::ItemIsSelectable);
    // The title is asked for in column 3 and the detail in column 0, so a header's texts don't
    // depend on one particular column.
    EXPECT_EQ(model->data(model->index(21, 3), Qt::DisplayRole).toString(), "Text");
    EXPECT_TRUE(model->data(model->index(21, 0), DetailRole).toString().startsWith("20 files, "));
    EXPECT_EQ(model->mimeData({model->index(0, 0)}), nullptr);
}

TEST_F(GroupedModelTest, OnlyANewVersionOrGroupingBuilds) {
    auto listModel = makeList(list);
    auto model = makeModel(*listModel);
    EXPECT_TRUE(model->setInputs(listModel->version(), GroupBy::folder));
    ASSERT_TRUE(pumpListUntil([&] { return !model->isBuilding(); }));
    // The same version and grouping again ask for nothing and return false, which keeps the total
    // at two builds.
    EXPECT_FALSE(model->setInputs(listModel->version(), GroupBy::folder));
    listModel->setGroupBy(GroupBy::fileExtension);
    EXPECT_TRUE(model->setInputs(listModel->version(), GroupBy::fileExtension));
    ASSERT_TRUE(pumpListUntil([&] { return !model->isBuilding(); }));
    EXPECT_EQ(titles(*model), (std::vector<std::string>{"JPG", "TXT"}));
    EXPECT_EQ(model->buildsStarted(), 2);
}

TEST_F(GroupedModelTest, RequestsDuringABuildGiveOneMoreBuildWithTheNewestView) {
    auto listModel = makeList(list);
    auto model = makeModel(*listModel);
    std::vector<int> built;
    // The signal passes the number of groups. The held folder build would have reported 3 and the
    // extension build reports 2, so the collected values show which results were applied.
    QObject::connect(model.get(), &GroupedModel::built,
                     [&](int groups, qint64, double) { built.push_back(groups); });
    gate.held = true;
    model->setInputs(listModel->version(), GroupBy::folder);
    ASSERT_TRUE(pumpListUntil([&] { return gate.startedCount() == 1; }));
    const std::vector<GroupBy> requests = {GroupBy::kind, GroupBy::yearModified,
                                           GroupBy::fileExtension};
    // Each request replaces the one waiting behind the held build. Kind and year are overwritten
    // before they start, which leaves the extension grouping as the single follow-up.
    for (GroupBy by : requests) {
        listModel->setGroupBy(by);
        model->setInputs(listModel->version(), by);
        EXPECT_TRUE(model->buildPending());
    }
    gate.held = false;
    gate.released.release(10);
    ASSERT_TRUE(pumpListUntil([&] { return !model->isBuilding() && gate.finished == 2; }));
    // Gives a stray third build or a late result time to show up before the counts are checked.
    pumpListFor(std::chrono::milliseconds(50));
    EXPECT_EQ(gate.startedCount(), 2u);
    // Read without the mutex, which is fine here because both builds have finished and nothing
    // appends to the list any more.
    EXPECT_EQ(gate.started.back().second, GroupBy::fileExtension);
    EXPECT_EQ(titles(*model), (std::vector<std::string>{"JPG", "TXT"}));
    // The cancelled build left no trace.
    EXPECT_EQ(built, (std::vector<int>{2}));
}

TEST_F(GroupedModelTest, AFailedBuildShowsNoRows) {
    auto listModel = makeList(list);
    GroupedModel model(
        *listModel, nullptr, [](RowRead) {},
        [](const ViewSpec&, GroupBy, const CancellationToken&) -> GroupIndex {
            // The body just throws, so its deduced return type would be void; the lambda names
            // GroupIndex to fit the builder's signature.
            throw std::runtime_error("disk I/O error");
        });
    listModel->setGroupBy(GroupBy::kind);
    model.setInputs(listModel->version(), GroupBy::kind);
    ASSERT_TRUE(pumpListUntil([&] { return !model.isBuilding(); }));
    EXPECT_EQ(model.rowCount(), 0);
    // The empty index still carries the requested grouping, so the model shows which request
    // failed and not the state before it.
    EXPECT_EQ(model.groupIndex().by, GroupBy::kind);
}

// The old build is held at the gate while its model is destroyed, and it finishes after the new
// model has made its own request. The first list would give Images and Text, the second gives
// Images alone: one header and one record. The list id inside the row id settles the origin.
TEST_F(GroupedModelTest, AnotherListDuringABuildNeverShowsTheOldGroups) {
    auto first = makeList(list);
    auto second = makeList(other);
    auto oldModel = makeModel(*first);
    first->setGroupBy(GroupBy::kind);
    gate.held = true;
    oldModel->setInputs(first->version(), GroupBy::kind);
    ASSERT_TRUE(pumpListUntil([&] { return gate.startedCount() == 1; }));
    // The window opens the other list: the old model goes, a new one comes.
    oldModel.reset();
    auto newModel = makeModel(*second);
    second->setGroupBy(GroupBy::kind);
    newModel->setInputs(second->version(), GroupBy::kind);
    gate.held = false;
    gate.released.release(10);
    ASSERT_TRUE(pumpListUntil([&] { return !newModel->isBuilding() && gate.finished == 2; }));
    pumpListFor(std::chrono::milliseconds(50));
    EXPECT_EQ(titles(*newModel), (std::vector<std::string>{"Images"}));
    EXPECT_EQ(newModel->rowCount(), 2);
    EXPECT_EQ(newModel->groupIndex().ids.front().list(), other);
}

// The build is still waiting when the model is torn down. After the pool is done and events have
// run, the model must hold no rows, and even a newer version with another grouping is refused.
TEST_F(GroupedModelTest, TeardownCancelsTheRunningBuild) {
    auto listModel = makeList(list);
    auto model = makeModel(*listModel);
    gate.held = true;
    model->setInputs(listModel->version(), GroupBy::kind);
    ASSERT_TRUE(pumpListUntil([&] { return gate.startedCount() == 1; }));
    model->teardown();
    gate.held = false;
    gate.released.release(10);
    ListViewModel::backgroundPool().waitForDone();
    pumpListFor(std::chrono::milliseconds(50));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->setInputs(listModel->version() + 1, GroupBy::folder));
}

TEST_F(GroupedModelTest, ManyRowsAreAnnouncedInStepsAndAppliedAfterTheLast) {
    auto listModel = makeList(list);
    // With the header the table has 2 x step + 1001 rows, so the last row index equals the record
    // count. That takes two full steps and a third of 1001 rows.
    const int64_t count = 2 * GroupedModel::kRowsPerStep + 1000;
    GroupedModel model(
        *listModel, nullptr, [](RowRead) {},
        [this, count](const ViewSpec&, GroupBy by, const CancellationToken&) {
            std::vector<RowID> ids;
            ids.reserve(size_t(count));
            for (int64_t i = 0; i < count; ++i) ids.push_back(RowID(list, uint32_t(i)));
            return GroupIndex(by, {{"All", count, 0, 0, {}}}, std::move(ids));
        });
    std::vector<std::pair<int, int>> inserted;
    std::vector<int> rowsWhenApplied;
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    // The row count is read inside the slot, which proves that the rows were all announced by the
    // time the index was reported as applied, and that this was reported once.
    QObject::connect(&model, &GroupedModel::indexApplied,
                     [&](bool) { rowsWhenApplied.push_back(model.rowCount()); });
    model.setInputs(listModel->version(), GroupBy::folder);
    ASSERT_TRUE(pumpListUntil([&] { return !model.isBuilding() && !model.isAnnouncingRows(); }));
    const int step = GroupedModel::kRowsPerStep;
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{
                            {0, step - 1}, {step, 2 * step - 1}, {2 * step, int(count)}}));
    EXPECT_EQ(rowsWhenApplied, (std::vector<int>{int(count) + 1}));
    EXPECT_EQ(model.rowID(int(count)), RowID(list, uint32_t(count - 1)));
}

// Group a fills rows 0 to 2 and group b rows 3 to 5, headers included. Records 2, 3 and 4 sit on
// rows 2, 4 and 5. They are neighbours in the id list, but the header on row 3 splits them into
// {2, 2} and {4, 5}, with both ends inclusive.
TEST_F(GroupedModelTest, SelectionRangesSkipHeaders) {
    std::vector<GroupIndex::Group> groups = {{"a", 2, 0, 0, {}}, {"b", 2, 0, 2, {}}};
    std::vector<RowID> ids = {RowID(list, 1), RowID(list, 2), RowID(list, 3), RowID(list, 4)};
    const GroupIndex index(GroupBy::folder, groups, ids);
    const ListViewModel::RowSet selection = {RowID(list, 2), RowID(list, 3), RowID(list, 4)};
    EXPECT_EQ(GroupedModel::selectionRanges(index, selection),
              (std::vector<std::pair<int, int>>{{2, 2}, {4, 5}}));
    EXPECT_TRUE(GroupedModel::selectionRanges(index, {}).empty());
}

}  // namespace
}  // namespace kel

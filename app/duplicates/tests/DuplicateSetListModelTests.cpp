// The set list's rows over a model's report: their order, texts and
// numbers, a new report, and the marks; and the thumbnail loads.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <mutex>

#include "app/duplicates/CopyThumbnailLoads.h"
#include "app/duplicates/DuplicateSetListModel.h"
#include "app/duplicates/tests/support/DuplicatesFixture.h"

namespace kel {
namespace {

using namespace kel::testing;

// Record IDs are number * 10 + i, so set 1 with three copies holds records 10, 11 and 12, the
// first at /data/s1/0.jpg. Tests mark copies by these IDs; sets with neighbouring numbers keep
// separate IDs only up to ten copies each.
DuplicateGroup set(int64_t number, int64_t size, int copies) {
    DuplicateGroup g;
    g.number = number;
    g.fileSize = size;
    for (int i = 0; i < copies; ++i)
        g.members.push_back(
            {number * 10 + i,
             FilePath("/data/s" + std::to_string(number) + "/" + std::to_string(i) + ".jpg"),
             std::nullopt, std::nullopt});
    return g;
}

// A model whose searches find `next` and store nothing.
struct ReportedModel {
    WindowFixture fixture;
    // The search lambda holds this same object, so a test changes its groups in place. Pointing
    // `next` at another report would leave the searches returning the old one.
    std::shared_ptr<DuplicateReport> next = std::make_shared<DuplicateReport>();
    DuplicatesModel* model = nullptr;

    ReportedModel() {
        fixture.make();
        ListViewModel& list = fixture.openList();
        DuplicatesWork work = DuplicatesWork::standard();
        // A local copy of the pointer lets the lambda share ownership of the report without
        // capturing `this`.
        auto next = this->next;
        work.find = [next](FileStore&, const ViewSpec&, const DuplicateFinder::ProgressCallback&,
                           const CancellationToken&) { return *next; };
        work.annotate = [](const DuplicateReport&, FileStore&, const ViewSpec&) {};
        DuplicatesCache::of(*fixture.model).setWork(work);
        model = &DuplicatesModel::cached(*fixture.model, list);
        // A new model first reads its list's stored sets back. Waiting for that here keeps it out
        // of the searches the tests start.
        settled(*model);
    }
    void find(std::vector<DuplicateGroup> groups) {
        // The groups are swapped while no search runs, since each earlier call waited for the
        // model to settle; the next search then copies the new ones.
        next->groups = std::move(groups);
        model->find();
        settled(*model);
    }
};

TEST(DuplicateSetListModel, RowsFollowTheReportInWasteOrder) {
    ReportedModel m;
    DuplicateSetListModel sets(*m.model);
    EXPECT_EQ(sets.rowCount(), 0);
    QSignalSpy resets(&sets, &QAbstractItemModel::modelReset);

    // 10 MB, 30 MB and 10 MB wasted in this report order.
    m.find({set(1, 10000000, 2), set(2, 15000000, 3), set(3, 5000000, 3)});
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(sets.rowCount(), 3);
    // Waste is the size times the copies beyond the first: set 2 wastes 2 * 15 MB = 30 MB and
    // leads. Sets 1 and 3 tie at 10 MB and stay in report order.
    EXPECT_EQ(sets.number(0), 2);
    EXPECT_EQ(sets.number(1), 1);
    EXPECT_EQ(sets.number(2), 3);
    EXPECT_EQ(sets.number(3), std::nullopt);
    // row() is the reverse of number(): set 3 sits in the last row, and a number no set has gives
    // nullopt, not a row.
    EXPECT_EQ(sets.row(3), 2);
    EXPECT_EQ(sets.row(9), std::nullopt);

    const QModelIndex first = sets.index(0);
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), "0.jpg");
    EXPECT_EQ(first.data(DuplicateSetListModel::DetailsRole).toString(), "3 copies, 15 MB each");
    EXPECT_EQ(first.data(DuplicateSetListModel::WastedRole).toString(), "30 MB");
    EXPECT_EQ(first.data(DuplicateSetListModel::StatusRole).toString(), "wasted");
    EXPECT_EQ(first.data(DuplicateSetListModel::FirstPathRole).toByteArray(), "/data/s2/0.jpg");
    EXPECT_EQ(first.data(DuplicateSetListModel::NumberRole).toLongLong(), 2);
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), "/data/s2/0.jpg");
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
              "0.jpg, 3 copies, 15 MB each, 30 MB wasted");

    // A new report: other rows.
    m.find({set(5, 1000, 2)});
    EXPECT_EQ(resets.count(), 2);
    ASSERT_EQ(sets.rowCount(), 1);
    EXPECT_EQ(sets.number(0), 5);

    // No sets: no rows.
    m.find({});
    EXPECT_EQ(sets.rowCount(), 0);
}

TEST(DuplicateSetListModel, MarksRedrawTheStatusOfTheRows) {
    ReportedModel m;
    DuplicateSetListModel sets(*m.model);
    m.find({set(1, 100, 3), set(2, 100, 2)});
    QSignalSpy changed(&sets, &QAbstractItemModel::dataChanged);
    // Records 10 and 11 are two of set 1's three copies. That set wastes 200 bytes against set 2's
    // 100, so it is row 0.
    m.model->setMarked({10, 11});
    // Two marks set together give one dataChanged signal, not one for each mark.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(sets.index(0).data(DuplicateSetListModel::StatusRole).toString(), "2 to Trash");
    EXPECT_EQ(sets.index(0).data(DuplicateSetListModel::MarkedCountRole).toLongLong(), 2);
    EXPECT_EQ(sets.index(1).data(DuplicateSetListModel::StatusRole).toString(), "wasted");
    m.model->setMarked({});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(sets.index(0).data(DuplicateSetListModel::StatusRole).toString(), "wasted");
}

TEST(DuplicateSetListModel, ASetWithoutCopiesIsNamedByItsNumber) {
    ReportedModel m;
    DuplicateSetListModel sets(*m.model);
    // With no members there is no first path to take a file name from, so the title falls back to
    // the set's number.
    m.find({set(42, 100, 0)});
    ASSERT_EQ(sets.rowCount(), 1);
    EXPECT_EQ(sets.index(0).data(Qt::DisplayRole).toString(), "Set 42");
    EXPECT_TRUE(sets.index(0).data(DuplicateSetListModel::FirstPathRole).toByteArray().isEmpty());
}

TEST(CopyThumbnailLoads, AccessIsHeldUntilTheProviderAnswers) {
    QThreadPool pool;
    auto events = std::make_shared<std::vector<std::string>>();
    auto lock = std::make_shared<std::mutex>();
    // The lambda owns the list and its mutex through shared pointers, so the copies kept in the
    // hooks and the renderer stay valid, and calls from a pool thread do not race with the test's
    // reading.
    auto record = [events, lock](std::string event) {
        std::lock_guard g(*lock);
        events->push_back(std::move(event));
    };
    ScopedAccess::Hooks hooks;
    hooks.start = [record](const FilePath& f) {
        record("start " + f.bytes());
        return true;
    };
    hooks.stop = [record](const FilePath& f) { record("stop " + f.bytes()); };
    CopyThumbnailLoads loads(
        pool,
        [record](const FilePath& file, double side, double scale) -> ThumbnailBytes {
            // The casts make 88.0 print as "88"; std::to_string of a double would give
            // "88.000000".
            record("render " + file.bytes() + " " + std::to_string(int(side)) + " " +
                   std::to_string(int(scale)));
            return std::string("png");
        },
        hooks);
    TemporaryFolder folder;
    auto preferences = Preferences::inMemory();
    FolderAccess access(preferences);
    access.remember({folder.path()});
    const FilePath file = folder.file("a.jpg");

    QObject receiver;
    std::optional<ThumbnailBytes> answer;
    loads.load({file, folder.path(), 88, 2}, access, &receiver,
               [&](ThumbnailBytes bytes) { answer = bytes; });
    // The answer is delivered through the event loop, so the test has to pump events; blocking
    // here would keep it from arriving.
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::string("png"));
    std::lock_guard g(*lock);
    // The order is the point: access to the folder starts before the file is rendered and stops
    // after it.
    EXPECT_EQ(*events, (std::vector<std::string>{"start " + folder.path().bytes(),
                                                 "render " + file.bytes() + " 88 2",
                                                 "stop " + folder.path().bytes()}));
}

TEST(CopyThumbnailLoads, AnEmptyPathRequestsNothingAndAGoneReceiverHearsNothing) {
    QThreadPool pool;
    auto renders = std::make_shared<std::atomic<int>>(0);
    CopyThumbnailLoads loads(pool, [renders](const FilePath&, double, double) -> ThumbnailBytes {
        ++*renders;
        return std::nullopt;
    });
    FolderAccess access(Preferences::inMemory());
    bool called = false;
    QObject receiver;
    loads.load({FilePath(), std::nullopt, 32, 1}, access, &receiver,
               [&](ThumbnailBytes) { called = true; });
    // An absent call cannot be waited for, so the test first lets the pool finish what it may
    // have, then runs the event loop briefly for any answer still queued.
    pool.waitForDone();
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(renders->load(), 0);
    EXPECT_FALSE(called);

    auto gone = std::make_unique<QObject>();
    loads.load({FilePath("/x/a.jpg"), std::nullopt, 32, 1}, access, gone.get(),
               [&](ThumbnailBytes) { called = true; });
    // The receiver goes before the event loop runs again, so no answer can have reached it yet.
    // The render itself still takes place, which the count of 1 shows.
    gone.reset();
    pool.waitForDone();
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(renders->load(), 1);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace kel

// The inspector model over a real open list: when it loads and when not,
// which states the content passes through, that the last update wins, the
// totals of several items and a file's copies read after what shows first,
// and
// the measurement of a folder on disk (one at a time, dropped when the
// folder is no longer shown, stopped with the model or the list).
#include <gtest/gtest.h>

#include <QSemaphore>

#include <atomic>
#include <mutex>

#include "app/inspector/InspectorLoads.h"
#include "app/inspector/InspectorModel.h"
#include "app/inspector/tests/InspectorFixture.h"
#include "app/list/ListViewModel.h"
#include "app/model/FolderAccess.h"
#include "app/model/tests/support/AppHarness.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::pumpUntil;

// The content's case after each change, by name.
struct ContentTrail {
    std::vector<std::string> cases;
    void watch(InspectorModel& model) {
        QObject::connect(&model, &InspectorModel::contentChanged, [this, &model] {
            static const char* names[] = {"file", "folder", "multiple", "empty", "loading"};
            cases.push_back(names[model.content().index()]);
        });
    }
};

class InspectorModelTest : public testing::InspectorStoreTest {
  protected:
    void SetUp() override {
        InspectorStoreTest::SetUp();
        listID = write({folderRecord(0, "/r", "/r"), folderRecord(1, "/r/a", "/r"),
                        fileRecord(2, "/r/a/one", "/r", 10), fileRecord(3, "/r/b/two", "/r", 20),
                        fileRecord(4, "/r/three", "/r", 30)});
        list = std::make_unique<ListViewModel>(store, listID, store->lists().info(listID),
                                               Preferences::inMemory());
        pumpUntil([this] { return list->totals().has_value() && !list->isRefreshing(); });
    }
    void TearDown() override {
        list.reset();
        ListViewModel::backgroundPool().waitForDone();
    }
    // Work that counts its loads and can be held.
    InspectorModel::Work countingWork() {
        InspectorModel::Work work = InspectorModel::Work::standard();
        work.load = [this](FileStore& s, const InspectorKey& key, bool sized) {
            loads += 1;
            gate.acquire();
            gate.release();
            return loadInspectorContent(s, key, sized);
        };
        return work;
    }
    void select(std::vector<int64_t> records) {
        ListViewModel::RowSet rows;
        for (int64_t r : records) rows.insert(row(listID, r));
        list->setSelection(rows);
    }

    ListID listID;
    std::unique_ptr<ListViewModel> list;
    std::atomic<int> loads{0};
    QSemaphore gate{1};
};

TEST_F(InspectorModelTest, LoadsOnlyWhenTheKeyChanges) {
    InspectorModel model(ListViewModel::backgroundPool(), countingWork());
    ContentTrail trail;
    trail.watch(model);
    model.update(list.get());
    EXPECT_TRUE(std::holds_alternative<InspectorEmpty>(model.content()));
    EXPECT_EQ(loads, 0);  // nothing selected: nothing to load

    select({4});
    model.update(list.get());
    EXPECT_TRUE(std::holds_alternative<InspectorLoading>(model.content()));
    ASSERT_TRUE(pumpUntil([&] { return model.content().index() == 0; }));
    EXPECT_EQ(loads, 1);
    // The same key again: no load.
    model.update(list.get());
    testing::pumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(loads, 1);

    // A new data generation reloads without passing through loading.
    list->setDataGeneration(list->dataGeneration() + 1);
    model.update(list.get());
    EXPECT_EQ(model.content().index(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return loads == 2; }));
    testing::pumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(trail.cases, (std::vector<std::string>{"loading", "file"}));

    // Another selection while a file shows keeps it until the result.
    select({2, 3});
    model.update(list.get());
    EXPECT_EQ(model.content().index(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return model.content().index() == 2; }));
    EXPECT_EQ(std::get<MultipleDetails>(model.content()), (MultipleDetails{2, 0, 30}));

    // Nothing selected, then no list: empty at once.
    select({});
    model.update(list.get());
    EXPECT_TRUE(std::holds_alternative<InspectorEmpty>(model.content()));
    model.update(nullptr);
    EXPECT_FALSE(model.key().has_value());
}

TEST_F(InspectorModelTest, TheLastUpdateWins) {
    InspectorModel model(ListViewModel::backgroundPool(), countingWork());
    gate.acquire();  // hold every load
    select({4});
    model.update(list.get());
    select({2});
    model.update(list.get());
    select({4});
    model.update(list.get());
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return loads == 3; }));
    ListViewModel::backgroundPool().waitForDone();
    testing::pumpFor(std::chrono::milliseconds(50));
    ASSERT_EQ(model.content().index(), 0u);
    EXPECT_EQ(std::get<FileDetails>(model.content()).rowID, row(listID, 4));
}

TEST_F(InspectorModelTest, AResultForAnOlderKeyIsDropped) {
    InspectorModel model(ListViewModel::backgroundPool(), countingWork());
    gate.acquire();
    select({4});
    model.update(list.get());
    select({});
    model.update(list.get());
    gate.release();
    ListViewModel::backgroundPool().waitForDone();
    testing::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::holds_alternative<InspectorEmpty>(model.content()));
}

// Several items show their count at once and their totals when counted;
// the totals are those the whole load gives.
TEST_F(InspectorModelTest, TheTotalsFollowTheCountAndMatchTheWholeLoad) {
    const FolderID a = folderAt(listID, "/r/a"), b = folderAt(listID, "/r/b");
    struct Case {
        std::vector<int64_t> rows;
        std::vector<FolderID> folders;
        int64_t count;
    };
    const Case cases[] = {
        {{2, 3}, {}, 2},
        {{0, 1, 4}, {}, 3},
        {{}, {a, b}, 2},
        {{1, 4}, {a, b}, 4},  // the folder row and the tree folder are one
    };
    for (const Case& c : cases) {
        InspectorModel model(ListViewModel::backgroundPool());
        select(c.rows);
        list->setSelectedFolders(std::unordered_set<FolderID>(c.folders.begin(), c.folders.end()));
        model.update(list.get());
        const auto* first = std::get_if<MultipleDetails>(&model.content());
        ASSERT_NE(first, nullptr) << c.count;
        EXPECT_EQ(first->counting, c.count);
        ASSERT_TRUE(pumpUntil([&] {
            const auto* shown = std::get_if<MultipleDetails>(&model.content());
            return shown && !shown->counting;
        }));
        EXPECT_EQ(model.content(), loadInspectorContent(*store, *model.key(), false)) << c.count;
    }
}

// Totals the test hands out by hand: each call waits for a release or its
// stop, and answers with a marker of its key (files = selected rows × 100).
struct HeldTotals {
    std::mutex lock;
    std::vector<CancellationToken> stops;
    QSemaphore release{0};

    InspectorModel::Work work() {
        InspectorModel::Work work = InspectorModel::Work::standard();
        work.totals = [this](FileStore&, const InspectorKey& key, const CancellationToken& stop) {
            {
                std::lock_guard guard(lock);
                stops.push_back(stop);
            }
            // Ignores its stop on purpose: a late result must be dropped.
            release.tryAcquire(1, 10000);
            return MultipleDetails{int64_t(key.rows->size()) * 100, 0, 0};
        };
        return work;
    }
    size_t started() {
        std::lock_guard guard(lock);
        return stops.size();
    }
};

TEST_F(InspectorModelTest, ASelectionChangeStopsTheCountAndItsResultIsNeverShown) {
    HeldTotals held;
    InspectorModel model(ListViewModel::backgroundPool(), held.work());
    std::vector<MultipleDetails> shown;
    QObject::connect(&model, &InspectorModel::contentChanged, [&] {
        if (const auto* m = std::get_if<MultipleDetails>(&model.content())) shown.push_back(*m);
    });
    select({2, 3});
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return held.started() == 1; }));
    select({2, 3, 4});
    model.update(list.get());
    // The new count replaces the old one at once; the old count is stopped.
    EXPECT_EQ(std::get<MultipleDetails>(model.content()).counting, 3);
    ASSERT_TRUE(pumpUntil([&] { return held.started() == 2; }));
    EXPECT_TRUE(held.stops[0].isCancelled());
    EXPECT_FALSE(held.stops[1].isCancelled());
    held.release.release(2);
    ASSERT_TRUE(pumpUntil([&] { return !std::get<MultipleDetails>(model.content()).counting; }));
    ListViewModel::backgroundPool().waitForDone();
    testing::pumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(std::get<MultipleDetails>(model.content()).files, 300);
    for (const MultipleDetails& m : shown) EXPECT_NE(m.files, 200);

    // A new data generation alone counts again but keeps the totals shown.
    shown.clear();
    list->setDataGeneration(list->dataGeneration() + 1);
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return held.started() == 3; }));
    EXPECT_EQ(std::get<MultipleDetails>(model.content()).files, 300);
    held.release.release();
    ListViewModel::backgroundPool().waitForDone();
    testing::pumpFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(shown.empty());  // the same totals: nothing changed

    // Nothing selected stops the count; its result is dropped.
    select({2, 4});
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return held.started() == 4; }));
    select({});
    model.update(list.get());
    EXPECT_TRUE(held.stops[3].isCancelled());
    held.release.release();
    ListViewModel::backgroundPool().waitForDone();
    testing::pumpFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(std::holds_alternative<InspectorEmpty>(model.content()));
}

TEST_F(InspectorModelTest, OtherDetailsGiveWayToTheCountOnlyWhenTheTotalsAreSlow) {
    HeldTotals held;
    InspectorModel model(ListViewModel::backgroundPool(), held.work());
    select({4});
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return model.content().index() == 0; }));
    select({2, 3});
    model.update(list.get());
    // The file stays a moment, then the count replaces it.
    EXPECT_EQ(model.content().index(), 0u);
    ASSERT_TRUE(pumpUntil([&] {
        const auto* m = std::get_if<MultipleDetails>(&model.content());
        return m && m->counting == 2;
    }));
    held.release.release();
    ASSERT_TRUE(pumpUntil([&] { return !std::get<MultipleDetails>(model.content()).counting; }));
}

// A file of a duplicate group shows before its copies, which follow; when
// the file is read again the copies shown stay until the new ones come.
TEST_F(InspectorModelTest, AGroupFilesCopiesFollowTheFile) {
    group(listID, {2, 3, 4}, 5);
    QSemaphore release;
    InspectorModel::Work work = InspectorModel::Work::standard();
    work.copies = [&release](FileStore& s, const FileRecord& record, ListID l) {
        release.tryAcquire(1, 10000);
        return loadSiblings(s, record, l);
    };
    InspectorModel model(ListViewModel::backgroundPool(), work);
    std::vector<FileDetails> shown;
    QObject::connect(&model, &InspectorModel::contentChanged, [&] {
        if (const auto* f = std::get_if<FileDetails>(&model.content())) shown.push_back(*f);
    });
    select({4});
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return shown.size() == 1; }));
    EXPECT_TRUE(shown[0].copiesPending);
    EXPECT_TRUE(shown[0].siblings.empty());
    release.release();
    ASSERT_TRUE(pumpUntil([&] { return !std::get<FileDetails>(model.content()).copiesPending; }));
    const FileDetails whole =
        std::get<FileDetails>(loadInspectorContent(*store, *model.key(), false));
    EXPECT_EQ(std::get<FileDetails>(model.content()), whole);
    EXPECT_EQ(whole.siblings.size(), 2u);

    list->setDataGeneration(list->dataGeneration() + 1);
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return std::get<FileDetails>(model.content()).copiesPending; }));
    EXPECT_EQ(std::get<FileDetails>(model.content()).siblings, whole.siblings);
    release.release();
    ASSERT_TRUE(pumpUntil([&] { return !std::get<FileDetails>(model.content()).copiesPending; }));
    EXPECT_EQ(std::get<FileDetails>(model.content()), whole);

    // Another file meanwhile: the held copies of the first are dropped.
    list->setDataGeneration(list->dataGeneration() + 1);
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return std::get<FileDetails>(model.content()).copiesPending; }));
    select({2});
    model.update(list.get());
    ASSERT_TRUE(
        pumpUntil([&] { return std::get<FileDetails>(model.content()).rowID == row(listID, 2); }));
    release.release(2);
    ASSERT_TRUE(pumpUntil([&] { return !std::get<FileDetails>(model.content()).copiesPending; }));
    ListViewModel::backgroundPool().waitForDone();
    testing::pumpFor(std::chrono::milliseconds(30));
    const auto& last = std::get<FileDetails>(model.content());
    EXPECT_EQ(last.rowID, row(listID, 2));
    for (const InspectorSibling& copy : last.siblings) EXPECT_NE(copy.id, row(listID, 2));
}

// A measurement the test finishes by hand, one per call, and whether its
// stop was seen.
struct HeldMeasurements {
    std::mutex lock;
    std::vector<FilePath> asked;
    QSemaphore release{0};
    std::atomic<int> stopped{0};
    std::atomic<int> finished{0};

    InspectorModel::Work work() {
        InspectorModel::Work work = InspectorModel::Work::standard();
        work.measure = [this](const FilePath& path,
                              const CancellationToken& stop) -> std::optional<DiskSize> {
            {
                std::lock_guard guard(lock);
                asked.push_back(path);
            }
            while (!release.tryAcquire(1, 5)) {
                if (stop.isCancelled()) {
                    stopped += 1;
                    throw CancellationError();
                }
            }
            finished += 1;
            return DiskSize{1234, 5};
        };
        return work;
    }
};

class MeasureTest : public InspectorModelTest {
  protected:
    std::unique_ptr<FolderAccess> access = std::make_unique<FolderAccess>(Preferences::inMemory());
};

TEST_F(MeasureTest, ASecondRequestIsIgnoredAndAResultForAnotherFolderIsDropped) {
    HeldMeasurements held;
    InspectorModel model(ListViewModel::backgroundPool(), held.work());
    select({1});  // the folder row of /r/a
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return model.content().index() == 1; }));
    model.calculateSize(*access);
    EXPECT_TRUE(model.calculatingSize());
    model.calculateSize(*access);  // ignored while the first runs

    // Another folder comes on screen; its own "Calculate" is ignored too.
    list->setSelectedFolders({folderAt(listID, "/r/b")});
    select({});
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] {
        const auto* f = std::get_if<FolderDetails>(&model.content());
        return f && f->folder.path == FilePath("/r/b");
    }));
    model.calculateSize(*access);
    held.release.release();
    ASSERT_TRUE(pumpUntil([&] { return !model.calculatingSize(); }));
    EXPECT_EQ(held.asked, (std::vector<FilePath>{FilePath("/r/a")}));
    EXPECT_FALSE(std::get<FolderDetails>(model.content()).onDisk.has_value());

    // Measured for the folder still shown, the size is stored.
    model.calculateSize(*access);
    held.release.release();
    ASSERT_TRUE(pumpUntil([&] { return !model.calculatingSize(); }));
    EXPECT_EQ(std::get<FolderDetails>(model.content()).onDisk, (DiskSize{1234, 5}));
}

TEST_F(MeasureTest, ClosingThePaneOrTheListStopsTheMeasurement) {
    HeldMeasurements held;
    {
        InspectorModel model(ListViewModel::backgroundPool(), held.work());
        select({1});
        model.update(list.get());
        ASSERT_TRUE(pumpUntil([&] { return model.content().index() == 1; }));
        model.calculateSize(*access);
    }
    ASSERT_TRUE(pumpUntil([&] { return held.stopped == 1; }, std::chrono::seconds(5)));

    InspectorModel model(ListViewModel::backgroundPool(), held.work());
    model.update(list.get());
    ASSERT_TRUE(pumpUntil([&] { return model.content().index() == 1; }));
    model.calculateSize(*access);
    model.update(nullptr);
    EXPECT_FALSE(model.calculatingSize());
    ASSERT_TRUE(pumpUntil([&] { return held.stopped == 2; }, std::chrono::seconds(5)));
    testing::pumpFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(std::holds_alternative<InspectorEmpty>(model.content()));
    EXPECT_EQ(held.finished, 0);
}

TEST_F(MeasureTest, AFolderDeletedAfterTheScanGoesBackToCalculate) {
    testing::TempTree tree;
    tree.dir("kept");
    tree.dir("kept/gone");
    tree.file("kept/a.txt", std::string(300, 'a'));
    tree.file("kept/b.txt", "b");
    tree.file("kept/gone/c.txt", "c");
    const std::string kept = tree.path("kept").bytes(), gone = kept + "/gone";
    const ListID disk =
        write({folderRecord(0, kept, kept), fileRecord(1, kept + "/a.txt", kept, 300),
               folderRecord(2, gone, kept)},
              kept);
    // Deleted after the scan.
    testing::removeTree(gone);
    ListViewModel diskList(store, disk, store->lists().info(disk), Preferences::inMemory());
    InspectorModel model(ListViewModel::backgroundPool());
    for (auto [record, expected] :
         {std::pair<int64_t, std::optional<DiskSize>>{0, DiskSize{301, 2}}, {2, std::nullopt}}) {
        diskList.setSelection({RowID(disk, uint32_t(record))});
        model.update(&diskList);
        // The details of this folder, not of the one selected before.
        const std::string path = record == 0 ? kept : gone;
        ASSERT_TRUE(pumpUntil([&] {
            const auto* shown = std::get_if<FolderDetails>(&model.content());
            return shown && shown->record && shown->record->url.bytes() == path &&
                   !model.calculatingSize();
        }));
        model.calculateSize(*access);
        ASSERT_TRUE(pumpUntil([&] { return !model.calculatingSize(); }));
        const auto& details = std::get<FolderDetails>(model.content());
        if (expected) {
            ASSERT_TRUE(details.onDisk.has_value());
            EXPECT_EQ(details.onDisk->files, expected->files);
            EXPECT_GE(details.onDisk->bytes, expected->bytes);
        } else {
            EXPECT_FALSE(details.onDisk.has_value());
        }
    }
    ListViewModel::backgroundPool().waitForDone();
}

}  // namespace
}  // namespace kel

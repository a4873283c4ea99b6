// The comparison model: the comparison on the pool and its failure text,
// filtering by types and search (only the newest filtering applies), pages
// of rows by position, the folder tree, the context menu's choices and the
// texts of refused comparisons.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>

#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "model/MountTable.h"
#include "store/types/HistoryError.h"

namespace kel {
namespace {

using testing::ListSpec;
using testing::pumpUntil;
using testing::TemporaryFolder;
using testing::testOptions;
using testing::writeList;

// Builds one entry with the row ids its type implies: an added entry has no base row, a removed
// one no target row, and the other types have both. The ids are 1 and 2 for each entry, so the
// tests tell entries apart by path alone.
ChangeEntry change(ChangeType type, std::string path, std::optional<std::string> previous = {},
                   ChangeDetail detail = {}) {
    ChangeEntry e;
    e.change = type;
    e.detail = detail;
    e.setPath(std::move(path));
    if (previous) e.setPreviousPath(std::move(*previous));
    if (type != ChangeType::added) e.setBase(RowID(1));
    if (type != ChangeType::removed) e.setTarget(RowID(2));
    return e;
}

// A result of `entries` (sorted by path as the engine sorts them).
DiffResultPtr resultOf(std::vector<ChangeEntry> entries) {
    auto result = std::make_shared<DiffResult>();
    result->entries = std::move(entries);
    return result;
}

// Both lists get the root "/r" unless a test passes another, so two lists made with the default
// count as scans of the same folder.
KelvaneInfo listNamed(int64_t id, std::string name, std::string root = "/r") {
    KelvaneInfo info;
    info.id = ListID(id);
    info.name = std::move(name);
    info.roots = {FilePath(std::move(root))};
    return info;
}

// Gives the tests a thread pool of their own and shorthand for the steps they share: make a model
// from a finished result, wait until it has settled, read the shown paths. A model works on the
// pool and publishes on the main thread, so a test has to wait with ready() before it reads the
// outcome of a change.
class ComparisonModelTest : public ::testing::Test {
  protected:
    // Runs once the test body's locals, its models among them, are gone, so a job that outlives
    // its model still ends within its own test.
    void TearDown() override { pool.waitForDone(); }

    // Passing a result skips the comparison: the model only has to filter it, and no store is
    // needed unless the test reads rows.
    std::unique_ptr<ComparisonModel> make(DiffResultPtr result,
                                          std::shared_ptr<FileStore> store = nullptr) {
        auto model = std::make_unique<ComparisonModel>(nullptr, std::move(store),
                                                       listNamed(1, "Old"), listNamed(2, "New"),
                                                       std::move(result), nullptr, &pool);
        return model;
    }
    // Turns the event loop until a result is there and no filtering is pending. It gives false
    // when the wait runs out, which is why the callers assert it. A refused comparison has no
    // result, so it can't be awaited this way.
    static bool ready(ComparisonModel& model) {
        return pumpUntil([&] { return model.result() && !model.isFiltering(); });
    }
    // Reads by position among the shown entries, so the outcome reflects both the filter and the
    // order.
    static std::vector<std::string> paths(const ComparisonModel& model) {
        std::vector<std::string> out;
        for (int64_t i = 0; i < model.entryCount(); ++i)
            out.push_back(std::string(model.entry(i)->path()));
        return out;
    }

    // Not the global pool: a test can limit it to one thread, block it or wait for it to drain
    // without touching other work.
    QThreadPool pool;
};

// The word "photos" is in the old path of b/x.jpg and in the path of photos/a.jpg, and nowhere
// else, so a search for it shows whether both paths are looked at.
TEST_F(ComparisonModelTest, FiltersByTypesAndTrimmedSearch) {
    auto model = make(resultOf({change(ChangeType::added, "a.txt"),
                                change(ChangeType::moved, "b/x.jpg", "photos/x.jpg",
                                       ChangeDetail(ChangeDetail::folderChanged)),
                                change(ChangeType::removed, "photos/a.jpg"),
                                change(ChangeType::unchanged, "same.txt")}));
    ASSERT_TRUE(ready(*model));
    // The first filtering, started by the model itself, already counts as version 1.
    EXPECT_EQ(model->version(), 1);
    // An empty set shows every type but unchanged.
    EXPECT_EQ(paths(*model), (std::vector<std::string>{"a.txt", "b/x.jpg", "photos/a.jpg"}));

    // Only spaces filter nothing by text; Photos finds a path and a previous path.
    model->setSearch("   ");
    ASSERT_TRUE(ready(*model));
    EXPECT_EQ(model->entryCount(), 3);
    model->setSearch(" Photos\t");
    ASSERT_TRUE(ready(*model));
    // The space, the tab and the capital P make no difference: " Photos\t" finds "photos/x.jpg",
    // the previous path of the moved entry, and "photos/a.jpg".
    EXPECT_EQ(paths(*model), (std::vector<std::string>{"b/x.jpg", "photos/a.jpg"}));

    // The search stays in force, so the types narrow its two matches: the moved entry drops out
    // and the removed one is left.
    model->toggleType(ChangeType::removed);
    ASSERT_TRUE(ready(*model));
    EXPECT_EQ(model->shownTypes(), (std::set<ChangeType>{ChangeType::removed}));
    EXPECT_EQ(paths(*model), (std::vector<std::string>{"photos/a.jpg"}));
    model->toggleType(ChangeType::removed);
    // Toggling a shown type takes it out again, which brings back the empty set and its default
    // choice of types.
    EXPECT_TRUE(model->shownTypes().empty());

    // The same text again filters nothing again.
    ASSERT_TRUE(ready(*model));
    const int64_t version = model->version();
    model->setSearch(" Photos\t");
    // Checked without turning the event loop: the repeated text must not even start a filtering,
    // and the version must stand still.
    EXPECT_FALSE(model->isFiltering());
    EXPECT_EQ(model->version(), version);
}

TEST_F(ComparisonModelTest, FastTypingAppliesOnlyTheNewestFiltering) {
    // With a single thread, the one job that waits on the gate holds back whatever is queued after
    // it. A second thread would run the filterings beside it.
    pool.setMaxThreadCount(1);
    std::vector<ChangeEntry> entries;
    for (int i = 0; i < 20000; ++i)
        entries.push_back(change(ChangeType::added, "f" + std::to_string(i) + ".txt"));
    auto model = make(resultOf(std::move(entries)));
    ASSERT_TRUE(ready(*model));
    ASSERT_EQ(model->version(), 1);

    // The pool is held while five letters arrive: every filtering queues.
    QSemaphore gate;
    // The semaphore starts at zero, so this job occupies the only thread until release().
    pool.start([&] { gate.acquire(); });
    int versions = 0;
    // Connected after version 1 was published, so the counter sees only what the typing causes.
    QObject::connect(model.get(), &ComparisonModel::versionChanged, [&] { ++versions; });
    // The final dot makes the last text match one file: "f1234" would also find f12340.txt to
    // f12349.txt among the 20000 names.
    for (std::string text : {"f", "f1", "f12", "f123", "f1234."}) {
        model->setSearch(text);
        // An expectation and not an assertion: leaving the test here would keep the gate shut with
        // the pool's thread still waiting on it.
        EXPECT_TRUE(model->isFiltering());
    }
    gate.release();
    ASSERT_TRUE(ready(*model));
    // Five filterings were asked for but one was published, taking the version from 1 to 2; the
    // four outdated ones leave no trace.
    EXPECT_EQ(versions, 1);
    EXPECT_EQ(model->version(), 2);
    EXPECT_EQ(paths(*model), (std::vector<std::string>{"f1234.txt"}));
}

TEST_F(ComparisonModelTest, RowsArriveByPagesOfFifty) {
    TemporaryFolder folder;
    auto store = FileStore::open(folder.file("Library.sqlite"), testOptions());
    std::vector<ChangeEntry> entries;
    for (int i = 0; i < 120; ++i) {
        char name[16];
        // Three digits with leading zeros keep the names sorted by number, so the row at position
        // i is the file numbered i.
        std::snprintf(name, sizeof name, "f%03d", i);
        entries.push_back(change(ChangeType::added, name));
    }
    auto model = make(resultOf(std::move(entries)), store);
    ASSERT_TRUE(ready(*model));
    std::vector<std::pair<int64_t, int64_t>> fetched;
    QObject::connect(model.get(), &ComparisonModel::rowsFetched,
                     [&](int64_t first, int64_t count) { fetched.emplace_back(first, count); });

    // Asking for a row that isn't cached returns null and requests its whole page. Row 49 is on
    // page 49 / 50 = 0, which covers rows 0 to 49, so row 0 is there afterwards without another
    // read.
    EXPECT_EQ(model->row(49), nullptr);  // queued
    ASSERT_TRUE(pumpUntil([&] { return model->row(49) != nullptr; }));
    EXPECT_EQ(model->row(49)->entry.path(), "f049");
    EXPECT_EQ(model->row(0)->entry.path(), "f000");
    EXPECT_EQ(model->row(50), nullptr);  // page 1 is another read
    ASSERT_TRUE(pumpUntil([&] { return model->row(50) != nullptr; }));
    EXPECT_EQ(model->row(50)->entry.path(), "f050");
    // Row 119 is on page 119 / 50 = 2, which starts at row 100 and has only the 20 rows that are
    // left.
    ASSERT_TRUE(pumpUntil([&] { return model->row(119) != nullptr; }));
    // The waits above ask for the same row over and over, yet each page was fetched once: a page
    // that is already on its way isn't requested again.
    EXPECT_EQ(fetched, (std::vector<std::pair<int64_t, int64_t>>{{0, 50}, {50, 50}, {100, 20}}));
    // Valid positions run from 0 to 119; one past the end and one before the start give null.
    EXPECT_EQ(model->row(120), nullptr);
    EXPECT_EQ(model->row(-1), nullptr);
    // The rows' lists don't exist: their records are absent, no error.
    EXPECT_FALSE(model->row(0)->record());

    // A filtering empties the cache.
    model->setSearch("f11");
    ASSERT_TRUE(ready(*model));
    // Positions mean other entries after a filtering: row 0 was f000 and is now f110, the first of
    // the ten names with "f11". A page kept from before would show the wrong file.
    EXPECT_EQ(model->row(0), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return model->row(0) != nullptr; }));
    EXPECT_EQ(model->row(0)->entry.path(), "f110");
}

// The result's indexes are 0 for b/x.txt, 1 for empty, 2 for new, 3 for new/f10, 4 for new/f9 and
// 5 for top.txt; the leaves of the tree refer to them.
TEST_F(ComparisonModelTest, TheTreeHasFolderNodesBeforeLeaves) {
    auto model = make(resultOf(
        {change(ChangeType::moved, "b/x.txt", "a/x.txt", ChangeDetail(ChangeDetail::folderChanged)),
         change(ChangeType::added, "empty", {}, ChangeDetail(ChangeDetail::folder)),
         change(ChangeType::added, "new", {}, ChangeDetail(ChangeDetail::folder)),
         change(ChangeType::added, "new/f10"), change(ChangeType::added, "new/f9"),
         change(ChangeType::removed, "top.txt")}));
    ASSERT_TRUE(ready(*model));
    // The tree is built on demand: the first call returns null and starts the work, and a later
    // call returns the finished tree.
    EXPECT_EQ(model->treeRoot(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return model->treeRoot() != nullptr; }));
    ComparisonModel::TreePtr root = model->treeRoot();
    // The root carries the name of the newer list.
    EXPECT_EQ(root->name, "New");
    // Folders first, then changes, by name; a change is its entry index.
    auto namesOf = [&](const ComparisonModel::TreeNode& folder) {
        std::vector<std::string> names;
        for (const auto& child : folder.children) names.push_back(child->name + "/");
        for (uint32_t index : folder.entries)
            names.push_back(std::string(model->entry(index)->path()));
        return names;
    };
    // The old folder of the move stays, empty; the added folder row "new" is
    // its folder node; the empty added folder is a leaf after the folders.
    EXPECT_EQ(namesOf(*root), (std::vector<std::string>{"a/", "b/", "new/", "empty", "top.txt"}));
    // The move is listed where the file is now, under "b", so "a" has no rows of its own.
    EXPECT_EQ(root->children[0]->rowCount(), 0u);
    const ComparisonModel::TreeNode& added = *root->children[2];
    EXPECT_EQ(added.path, "new");
    EXPECT_TRUE(added.children.empty());
    // Digits by value.
    EXPECT_EQ(namesOf(added), (std::vector<std::string>{"new/f9", "new/f10"}));
    // The result is sorted by character, which puts f10 (index 3) before f9 (index 4); the tree
    // compares 9 with 10 and swaps them.
    EXPECT_EQ(added.entries, (std::vector<uint32_t>{4, 3}));
}

TEST_F(ComparisonModelTest, MenuChoicesFollowTheChosenEntries) {
    auto model =
        make(resultOf({change(ChangeType::added, "a.txt"), change(ChangeType::removed, "gone.txt"),
                       change(ChangeType::modified, "sub/m.txt")}));
    ASSERT_TRUE(ready(*model));

    // Index 1 is the removed file. It isn't in the newer scan, so there is nothing to reveal, and
    // the older scan is offered instead.
    ComparisonModel::MenuChoice removed = model->menuChoice({1});
    EXPECT_TRUE(removed.showsOlderScan);
    EXPECT_TRUE(removed.revealPaths.empty());
    EXPECT_EQ(removed.copyText, "gone.txt");

    // Index 7 is beyond the three entries and is dropped; the others are put in order, so the
    // copied text follows the rows and not the order of choosing.
    ComparisonModel::MenuChoice several = model->menuChoice({2, 0, 1, 7});
    EXPECT_EQ(several.indexes, (std::vector<int64_t>{0, 1, 2}));
    // A path to reveal is the root "/r" joined with the entry's path; the removed gone.txt is left
    // out.
    EXPECT_EQ(several.revealPaths, (std::vector<std::string>{"/r/a.txt", "/r/sub/m.txt"}));
    EXPECT_EQ(several.copyText, "a.txt\ngone.txt\nsub/m.txt");
    // With no valid index left, the choice is empty.
    EXPECT_TRUE(model->menuChoice({9}).indexes.empty());
}

TEST_F(ComparisonModelTest, TitlesFollowTheRoots) {
    // Without an application model, the roots are compared as stored: both are "/r", so the title
    // names only the newer list.
    ComparisonModel same(nullptr, nullptr, listNamed(1, "Old"), listNamed(2, "New"), resultOf({}),
                         nullptr, &pool);
    EXPECT_FALSE(same.rootsDiffer());
    EXPECT_EQ(same.title(), "Changes in New");
    EXPECT_NE(same.subtitle().find(" to "), std::string::npos);
    ComparisonModel other(nullptr, nullptr, listNamed(1, "Old", "/a"), listNamed(2, "New", "/b"),
                          resultOf({}), nullptr, &pool);
    EXPECT_TRUE(other.rootsDiffer());
    EXPECT_EQ(other.title(), "Old and New");
    EXPECT_NE(other.subtitle().find(" and "), std::string::npos);
}

// The roots are compared as the application model resolved them in the
// background: the title never resolves a path itself, so a link to the same
// folder is the same folder, and a root on a mount that stopped answering
// holds nothing up (its resolution never comes back; its path as stored
// stands in).
TEST_F(ComparisonModelTest, TitlesCompareTheRootsTheApplicationResolved) {
    TemporaryFolder folder;
    testing::FakeServices fakes;
    AppServices services = fakes.make(folder.file("Library.sqlite"));
    // Shared with the normalizer, which may still be running on another thread, so the gate lasts
    // as long as either side needs it.
    auto gate = std::make_shared<testing::Gate>();
    auto mainThreadCalls = std::make_shared<std::atomic<int>>(0);
    // Taken here, on the main thread; inside the function, currentThread() is whichever thread
    // does the resolving.
    QThread* mainThread = QThread::currentThread();
    services.normalizePath = [gate, mainThreadCalls, mainThread](const FilePath& path) {
        if (QThread::currentThread() == mainThread) ++*mainThreadCalls;
        if (path.bytes() == "/mnt/dead") {
            std::unique_lock held(gate->lock);
            gate->changed.wait(held, [&] { return gate->open; });
        }
        return FilePath(path.bytes() == "/data/link" ? "/data/Photos" : path.bytes());
    };
    std::unique_ptr<AppModel> app = testing::readyModel(std::move(services));
    ListSpec spec;
    spec.roots = {{"/data/Photos"}};
    const ListID plain = writeList(app->store(), spec);
    spec.roots = {{"/data/link"}};
    const ListID viaLink = writeList(app->store(), spec);
    app->reloadLists();
    // Before this, the link might still be compared as stored, and "/data/link" differs from
    // "/data/Photos".
    ASSERT_TRUE(pumpUntil([&] { return app->rootsResolved(); }));
    ComparisonModel same(app.get(), nullptr, *app->listInfo(plain), *app->listInfo(viaLink),
                         resultOf({}), nullptr, &pool);
    EXPECT_FALSE(same.rootsDiffer());
    // rfind with position 0 tests only the start of the title, so the list's name after it stays
    // open.
    EXPECT_EQ(same.title().rfind("Changes in ", 0), 0u) << same.title();

    spec.roots = {{"/mnt/dead"}};
    const ListID dead = writeList(app->store(), spec);
    app->reloadLists();
    QElapsedTimer clock;
    clock.start();
    // Made without waiting for the roots, since the dead one is blocked. The comparison is then
    // "/data/Photos" against the stored "/mnt/dead".
    ComparisonModel hanging(app.get(), nullptr, *app->listInfo(plain), *app->listInfo(dead),
                            resultOf({}), nullptr, &pool);
    EXPECT_TRUE(hanging.rootsDiffer());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(mainThreadCalls->load(), 0);
    // Opened before the test ends, so the blocked resolution can finish while the application
    // model still exists.
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return app->rootsResolved(); }));
}

// A result whose moves can't be recognized by identity: the newer scan's
// folder is looked at on the pool, and named when its volume has no UUID
// (as the system says for the temporary folder); without that warning
// nothing is looked at.
TEST_F(ComparisonModelTest, TheMovesWarningsCauseIsLookedUpOnThePool) {
    TemporaryFolder folder;
    const std::string root = folder.path().bytes();
    auto warned = std::make_shared<DiffResult>();
    warned->entries = {change(ChangeType::added, "a.txt")};
    warned->summary.warnings = {DiffWarning::of(DiffWarning::Kind::noFileIdentity)};
    ComparisonModel model(nullptr, nullptr, listNamed(1, "Old", root), listNamed(2, "New", root),
                          warned, nullptr, &pool);
    // Whether the temporary folder's volume has a UUID depends on the machine, so the expected
    // answer is worked out here and the test holds either way.
    const bool withoutUUID = isOnLocalVolumeWithoutUUID(folder.path(), MountTable::read());
    // The event loop hasn't turned since the model was made, so no answer can have been delivered
    // yet.
    EXPECT_FALSE(model.volumeWithoutUUIDRoot());
    ASSERT_TRUE(ready(model));
    // Two steps are needed: the pool finishes the lookup, then the event loop hands its answer to
    // the model on the main thread.
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.volumeWithoutUUIDRoot(), withoutUUID ? std::optional(root) : std::nullopt);

    ComparisonModel quiet(nullptr, nullptr, listNamed(1, "Old", root), listNamed(2, "New", root),
                          resultOf({}), nullptr, &pool);
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(quiet.volumeWithoutUUIDRoot());
}

TEST_F(ComparisonModelTest, ComparesOnThePoolOrSaysWhyNot) {
    TemporaryFolder folder;
    std::shared_ptr<FileStore> store =
        FileStore::open(folder.file("Library.sqlite"), testOptions());
    ListSpec older;
    older.files = 2;
    ListSpec newer = older;
    newer.files = 4;
    newer.created = 200;
    const ListID base = writeList(store, older);
    const ListID target = writeList(store, newer);
    // With no result passed in, the model reads both lists from the store and compares them on the
    // pool itself.
    ComparisonModel model(nullptr, store, store->lists().info(base), store->lists().info(target),
                          nullptr, nullptr, &pool);
    EXPECT_EQ(model.result(), nullptr);
    ASSERT_TRUE(ready(model));
    EXPECT_TRUE(model.errorText().empty());
    EXPECT_EQ(model.version(), 1);
    // The newer scan has 4 files and the older one 2, so at least two entries must be shown.
    EXPECT_GE(model.entryCount(), 2);

    ListSpec stopped = older;
    stopped.state = KelvaneInfo::State::cancelled;
    const ListID cancelled = writeList(store, stopped);
    ComparisonModel refused(nullptr, store, store->lists().info(cancelled),
                            store->lists().info(target), nullptr, nullptr, &pool);
    // Waits for the text, because a refused comparison leaves result() null and ready() would only
    // run out of time.
    ASSERT_TRUE(pumpUntil([&] { return !refused.errorText().empty(); }));
    EXPECT_EQ(refused.errorText(),
              "The older scan was stopped before it finished, so it can't be compared.");
    EXPECT_EQ(refused.result(), nullptr);
}

TEST(ComparisonErrorText, NamesTheRefusals) {
    // Takes an error of whatever type and wraps it as a caught exception, the form in which the
    // function receives it.
    auto text = [](auto error) { return comparisonErrorText(std::make_exception_ptr(error)); };
    // The differing settings are named in the order given, separated by commas.
    EXPECT_EQ(text(HistoryError::settingsMismatch(
                  {ScanSettingDifference::includeHidden, ScanSettingDifference::quickScan})),
              "The scans used different settings (hidden files, quick scan), so they list "
              "different files.");
    EXPECT_EQ(text(HistoryError::notAFolderScan(ListID(1))),
              "Only scans of a single folder can be compared.");
    EXPECT_EQ(text(HistoryError::targetStillScanning(ListID(1))), "The scan is still running.");
    // An error that isn't one of the known refusals is shown with its own message.
    EXPECT_EQ(text(std::runtime_error("disk I/O error")), "disk I/O error");
}

}  // namespace
}  // namespace kel

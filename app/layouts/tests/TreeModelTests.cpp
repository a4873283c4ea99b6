// The tree layout's model: the top level for one root, several roots and a
// scope; the coalesced inputs and the throttle while scanning; the match
// counts and their cache on the list; expansion and selection kept across
// a reload; reveal; budgeted branch expansion; the arrows, the badges and
// the kind counts.
//
// Most tests run over a made-up outline (TreeOutline below) through the
// model's replaceable reads, so the shapes are exact; one runs over a
// stored list.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <unicode/locid.h>

#include <atomic>
#include <mutex>
#include <set>

#include "app/layouts/TreeModel.h"
#include "app/list/TableColumnPlan.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/values/ValueFormatter.h"
#include "store/FileStore.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

// A view stand-in: expansion and selection by key, forgotten on a reset
// as a tree view forgets them.
class FakeOutline : public TreeOutlineHost {
  public:
    // The outline registers itself as the model's host. Because a reset empties both sets,
    // whatever a test finds in them after a reload was put back by the model.
    explicit FakeOutline(TreeModel& model) : model_(model) {
        model.setHost(this);
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
            expanded.clear();
            selected.clear();
        });
    }
    // Looks up by key, since a model index doesn't survive a reset while the key of the same
    // folder does.
    bool isExpanded(const QModelIndex& index) const override {
        const TreeNode* item = model_.node(index);
        return item && expanded.count(item->key);
    }
    // Like a real view, opening a row also asks for its children if they aren't loaded. They may
    // arrive later, so callers settle the tree before using the child rows.
    void expand(const QModelIndex& index) override {
        if (const TreeNode* item = model_.node(index)) expanded.insert(item->key);
        if (model_.canFetchMore(index)) model_.fetchMore(index);
    }
    // Turns the stored keys into current indexes. A selected key whose item has no valid index,
    // for example a file in a collapsed folder, is left out of the answer.
    QModelIndexList selectedRows() const override {
        QModelIndexList rows;
        for (const TreeKey& key : selected) {
            const TreeNode* item =
                key.isFolder() ? model_.folderItem(key.folderID()) : model_.fileItem(key.rowID());
            const QModelIndex at = model_.indexOf(item);
            if (at.isValid()) rows.push_back(at);
        }
        return rows;
    }
    // Replaces the selection. The indexes must be valid, as their nodes are used without a check.
    void selectRows(const QModelIndexList& rows) override {
        selected.clear();
        for (const QModelIndex& row : rows) selected.insert(model_.node(row)->key);
    }
    void reveal(const QModelIndex& index) override {
        selectRows({index});
        revealed = model_.node(index)->key;
    }
    void refreshShownRows() override { ++refreshes; }

    std::unordered_set<TreeKey> expanded;
    std::unordered_set<TreeKey> selected;
    std::optional<TreeKey> revealed;
    int refreshes = 0;

  private:
    TreeModel& model_;
};

// A made-up outline: folders by number under a parent, each holding a number
// of files; the reads answer from it and count themselves.
struct TreeOutline {
    // Part of every folder and row id made here, so it must be set before the first folder is
    // added; the fixture does so in SetUp.
    ListID list;
    std::map<int64_t, FolderNode> folders;
    // The entries under a parent hold copies of the folder nodes, in the order they were added. A
    // change to a node in the folder map reaches them through refreshEntries.
    std::map<int64_t, std::vector<TreeEntry>> children;
    std::vector<int64_t> roots;
    std::map<int64_t, std::string> filePaths;
    std::vector<FolderMatch> found;
    // Atomic, like the counters below, because reads can run on pool threads while the test looks
    // at them.
    std::atomic<bool> failMatches{false};
    std::atomic<int> childReads{0};
    std::atomic<int> kindReads{0};
    // File numbers start above the folder numbers in use (30 at most) and above the row 900 that
    // one test gives to a folder, so a row number names one thing.
    int64_t nextFile = 1000;

    // Adds a folder with the given number of files and passes its totals up to its ancestors. The
    // parent must have been added before, or the map lookup throws. Without totals the folder
    // looks like one that hasn't been counted yet, and its ancestors aren't changed either.
    int64_t addFolder(std::optional<int64_t> parent, int64_t number, const std::string& name,
                      int files, bool withTotals = true) {
        FolderNode node;
        node.id = FolderID(list, uint32_t(number));
        node.name = name;
        // A root is placed below /r as well, so the root named r gets the path /r/r.
        const std::string parentPath =
            parent ? folders.at(*parent).path.bytes() : std::string("/r");
        node.path = FilePath(parentPath + "/" + name);
        node.relativePath = FilePath(name);
        if (parent) node.parentID = folders.at(*parent).id;
        if (withTotals) {
            FolderAggregates totals;
            totals.directFiles = files;
            totals.totalFiles = files;
            // 100 bytes a file, the same size that recordOf gives to each file, so totals and
            // records agree.
            totals.totalBytes = int64_t(files) * 100;
            node.aggregates = totals;
        }
        folders[number] = node;
        // Creates the empty entry list. Without it, reading the children of a folder with no
        // content would throw.
        children[number];
        if (parent) {
            children[*parent].push_back(TreeEntry::folder(node));
            // Totals of the parents grow with the child's.
            for (std::optional<int64_t> up = parent; up;) {
                // Only the direct parent gains a subfolder, while files and bytes are added at
                // each level that has totals. A folder of 1500 files below an empty root raises
                // the root to 1500 files and 150,000 bytes.
                FolderNode& above = folders.at(*up);
                if (above.aggregates && withTotals) {
                    above.aggregates->directFolders += up == parent ? 1 : 0;
                    above.aggregates->totalFiles += files;
                    above.aggregates->totalBytes += int64_t(files) * 100;
                }
                // The low 32 bits of a folder id are the folder's number, the key of the maps
                // here; the rest identifies the list.
                up = above.parentID ? std::optional<int64_t>(above.parentID->rawValue & 0xFFFFFFFF)
                                    : std::nullopt;
            }
            // The copy inside the parent's entries follows.
            refreshEntries();
        } else {
            roots.push_back(number);
        }
        // Names start again at file0.txt in each folder, but the ids keep counting, so a row id
        // identifies one file. A folder's own files are added at once and thus stand before
        // subfolders added later.
        for (int i = 0; i < files; ++i) {
            const int64_t id = nextFile++;
            filePaths[id] = node.path.bytes() + "/file" + std::to_string(i) + ".txt";
            children[number].push_back(TreeEntry::file(RowID(list, uint32_t(id))));
        }
        return number;
    }
    // Copies the current nodes from the folder map over the entries. Call it after changing a
    // folder by hand, for instance its row id or its kind totals; otherwise children reads still
    // return the old copy.
    void refreshEntries() {
        for (auto& [number, entries] : children)
            for (TreeEntry& entry : entries)
                if (const FolderNode* node = entry.folderNode())
                    entry = TreeEntry::folder(folders.at(int64_t(node->id.rawValue & 0xFFFFFFFF)));
    }
    FileRecord recordOf(RowID row) const {
        const std::string& path = filePaths.at(int64_t(row.record()));
        FileRecord r = fileRecord(int64_t(row.record()), path, "/r", 100, FileKind::text);
        return r;
    }

    // Makes the set of reads the model uses in place of the store. The lambdas point back to this
    // outline, so it must outlive the models, and tests change it while no read is running.
    TreeReads reads() {
        TreeReads r;
        r.rootFolders = [this](FileStore&, ListID) {
            std::vector<FolderNode> nodes;
            for (int64_t n : roots) nodes.push_back(folders.at(n));
            return nodes;
        };
        r.folder = [this](FileStore&, FolderID id) {
            return folders.at(int64_t(id.rawValue & 0xFFFFFFFF));
        };
        // A null set means no filter. With a set, subfolders outside it are dropped, but files
        // pass as they are, since the set holds folder ids.
        r.children = [this](FileStore&, const ViewSpec&, FolderID id,
                            const std::unordered_set<FolderID>* matching) {
            ++childReads;
            std::vector<TreeEntry> out;
            for (const TreeEntry& entry : children.at(int64_t(id.rawValue & 0xFFFFFFFF))) {
                const FolderNode* node = entry.folderNode();
                if (matching && node && !matching->count(node->id)) continue;
                out.push_back(entry);
            }
            return out;
        };
        // Ids without a known file are skipped, so the answer can be shorter than the request.
        r.records = [this](FileStore&, const std::vector<RowID>& ids) {
            std::vector<FileRecord> out;
            for (RowID id : ids)
                if (filePaths.count(int64_t(id.record()))) out.push_back(recordOf(id));
            return out;
        };
        // Answers the prepared list whatever the search text is, or throws when the test asks for
        // a failure. The tests thus decide the matches and not a query.
        r.matches = [this](FileStore&, const ViewSpec&, const CancellationToken&) {
            if (failMatches) throw std::runtime_error("disk I/O error");
            return found;
        };
        // Three text files for any folder. The folder that triggers this read in the tests has
        // two, so a total of 3 can't have come from its own totals.
        r.kindCounts = [this](FileStore&, const ViewSpec&) {
            ++kindReads;
            return std::map<FileKind, int64_t>{{FileKind::text, 3}};
        };
        // A row can stand for a file or for a folder's own record. Files are tried first, then the
        // folder with that row id, which is how a reveal request can lead to a folder.
        r.record = [this](FileStore&, RowID row) -> std::optional<FileRecord> {
            if (filePaths.count(int64_t(row.record()))) return recordOf(row);
            for (const auto& [n, folder] : folders)
                if (folder.rowID == row) {
                    FileRecord r = folderRecord(int64_t(row.record()), folder.path.bytes(), "/r");
                    return r;
                }
            return std::nullopt;
        };
        r.folderAtPath = [this](FileStore&, ListID,
                                const FilePath& path) -> std::optional<FolderNode> {
            for (const auto& [n, folder] : folders)
                if (folder.path == path) return folder;
            return std::nullopt;
        };
        // Ancestors from the top down, without the folder itself: for folder 3 in 2 in 1 the
        // answer is 1, 2. Each parent is inserted at the front because the walk goes upward.
        r.ancestors = [this](FileStore&, FolderID id) {
            std::vector<FolderNode> out;
            std::optional<FolderID> up = folders.at(int64_t(id.rawValue & 0xFFFFFFFF)).parentID;
            while (up) {
                const FolderNode& above = folders.at(int64_t(up->rawValue & 0xFFFFFFFF));
                out.insert(out.begin(), above);
                up = above.parentID;
            }
            return out;
        };
        return r;
    }
};

class TreeModelTest : public ViewStoreTest {
  protected:
    // The stored list has one file and serves to give the list model a valid id, version and
    // search state. The rows of the tree come from the outline, which takes the same list id so
    // that the ids match.
    void SetUp() override {
        ViewStoreTest::SetUp();
        listID = writeList(store, {fileRecord(1, "/r/x.txt", "/r", 5)});
        list = std::make_unique<ListViewModel>(store, listID, store->lists().info(listID),
                                               preferences);
        ASSERT_TRUE(settle(*list));
        outline.list = listID;
    }
    // The order matters: reads are settled first, then the host goes before the models it points
    // into, and the models go before the list they were made with. The last two calls drain what
    // the pool still had queued.
    void TearDown() override {
        settleTree();
        host.reset();
        models.clear();
        list.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }
    // Builds a model whose reads, clock and timer are under the test's control. A delayed call is
    // stored and runs when the test calls it. The model is held by pointer in the vector, so the
    // returned reference stays valid when more models are added.
    TreeModel& makeModel() {
        TreeModel::Services services;
        services.reads = outline.reads();
        services.rowReads = [](RowRead) {};
        services.now = [this] { return clockNow; };
        services.after = [this](std::chrono::milliseconds delay, std::function<void()> call) {
            delays.push_back(delay);
            delayed.push_back(std::move(call));
        };
        models.push_back(std::make_unique<TreeModel>(*list, nullptr, std::move(services)));
        return *models.back();
    }
    // The fixture keeps one host. A second call destroys the earlier one, so a reference from the
    // first call must not be used afterwards.
    FakeOutline& attach(TreeModel& model) {
        host = std::make_unique<FakeOutline>(model);
        return *host;
    }
    // One finished read may start another once its result is delivered, so a single wait isn't
    // enough. Each round waits for both pools, delivers the queued results and then asks whether
    // any model still loads or has inputs pending. It gives up quietly after 50 rounds, and the
    // checks that follow in the test then show the unsettled state.
    void settleTree() {
        for (int i = 0; i < 50; ++i) {
            ListViewModel::backgroundPool().waitForDone();
            TreeModel::kindPool().waitForDone();
            QCoreApplication::processEvents();
            bool busy = false;
            for (auto& model : models) busy = busy || model->isLoading() || model->hasPending();
            if (!busy && ListViewModel::backgroundPool().activeThreadCount() == 0) return;
        }
    }
    // Applies a new version as the hosting view would.
    void showVersion(TreeModel& model, int64_t version, SizeUnit unit = SizeUnit::automatic) {
        model.schedulePending({version, {}, {}, unit});
        settleTree();
    }
    std::vector<std::string> topNames(TreeModel& model) {
        std::vector<std::string> names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.push_back(model.index(row, nameColumn()).data().toString().toStdString());
        return names;
    }
    static int nameColumn() { return *sectionOfIdentifier("name"); }
    // Folders are looked up through their item, so the folder must be loaded, meaning that its
    // parent has been expanded or fetched, before this gives a valid index.
    QModelIndex folderIndex(TreeModel& model, int64_t number) {
        return model.indexOf(model.folderItem(FolderID(listID, uint32_t(number))));
    }

    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    ListID listID;
    std::unique_ptr<ListViewModel> list;
    TreeOutline outline;
    std::vector<std::unique_ptr<TreeModel>> models;
    std::unique_ptr<FakeOutline> host;
    // Moves when a test moves it and at no other time, which makes the throttle's delays exact.
    TreeModel::Clock::time_point clockNow = TreeModel::Clock::time_point(std::chrono::hours(1));
    // The delay at one position belongs to the stored call at the same position in the list below.
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::function<void()>> delayed;
};

TEST_F(TreeModelTest, TopLevelFollowsRootsAndScope) {
    // One root: its contents are the top level.
    outline.addFolder(std::nullopt, 1, "r", 2);
    // Added after the two files of r, so it follows them in the top level.
    outline.addFolder(1, 2, "docs", 1);
    TreeModel& one = makeModel();
    showVersion(one, 1);
    EXPECT_EQ(topNames(one), (std::vector<std::string>{"file0.txt", "file1.txt", "docs"}));
    // The single root has no row of its own, so the model exposes it as the parent of the top
    // level. With two roots there is no such parent.
    ASSERT_TRUE(one.rootParent());
    EXPECT_EQ(one.rootParent()->name, "r");

    // Two roots: both are rows.
    outline.addFolder(std::nullopt, 3, "s", 1);
    // A new model is used for each shape, so no rows or items are carried over from the one
    // before.
    TreeModel& two = makeModel();
    showVersion(two, 1);
    EXPECT_EQ(topNames(two), (std::vector<std::string>{"r", "s"}));
    EXPECT_FALSE(two.rootParent());

    // A scope: the scope's contents.
    list->setScope(FolderID(listID, 2));
    TreeModel& scoped = makeModel();
    showVersion(scoped, 1);
    EXPECT_EQ(topNames(scoped), (std::vector<std::string>{"file0.txt"}));
}

// The reload is counted even though it yields no rows, so an empty list also reaches a loaded
// state.
TEST_F(TreeModelTest, EmptyListShowsNothing) {
    TreeModel& model = makeModel();
    showVersion(model, 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.reloadCount(), 1);
}

TEST_F(TreeModelTest, InputsOfOneTurnApplyOnceAndOnlyAVersionReloads) {
    outline.addFolder(std::nullopt, 1, "r", 3);
    TreeModel& model = makeModel();
    FakeOutline& view = attach(model);
    // Both inputs are given before the event loop runs. The second replaces the first, so one
    // application and one reload cover both.
    model.schedulePending({1, {}, {}, SizeUnit::automatic});
    model.schedulePending({2, {}, {}, SizeUnit::automatic});
    settleTree();
    EXPECT_EQ(model.applyCount(), 1);
    EXPECT_EQ(model.reloadCount(), 1);

    struct Case {
        int64_t version;
        SizeUnit unit;
        int reloads;
        int refreshes;
    };
    const std::vector<Case> cases = {
        {2, SizeUnit::mb, 1, 1},         // size unit alone: rows refresh
        {2, SizeUnit::mb, 1, 1},         // nothing new
        {3, SizeUnit::mb, 2, 1},         // a new version reloads
        {3, SizeUnit::automatic, 2, 2},  // and back
    };
    // The cases build on each other: the model keeps the version and unit from the step before,
    // and the counters are running totals.
    for (const Case& c : cases) {
        showVersion(model, c.version, c.unit);
        EXPECT_EQ(model.reloadCount(), c.reloads) << c.version;
        EXPECT_EQ(view.refreshes, c.refreshes) << c.version;
    }
    // The shared formatter outlives this test, so its unit is put back for the tests that follow.
    ValueFormatter::shared().setSizeUnit(SizeUnit::automatic);
}

// Version 2 comes two seconds after the first reload and is shown at once. Version 3 comes 0.5 s
// later, so it must wait the remaining 1.5 - 0.5 = 1.0 s. Version 4 arrives during that wait and
// sets no second timer.
TEST_F(TreeModelTest, ReloadsAtMostEveryOneAndAHalfSecondsWhileScanning) {
    outline.addFolder(std::nullopt, 1, "r", 1);
    TreeModel& model = makeModel();
    showVersion(model, 1);
    ASSERT_EQ(model.reloadCount(), 1);
    list->setIsScanning(true);

    clockNow += std::chrono::seconds(2);
    showVersion(model, 2);
    EXPECT_EQ(model.reloadCount(), 2);  // at once
    clockNow += std::chrono::milliseconds(500);
    showVersion(model, 3);
    EXPECT_EQ(model.reloadCount(), 2);
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_EQ(delays[0], std::chrono::milliseconds(1000));  // 1.5 s after the first
    EXPECT_TRUE(model.reloadScheduled());
    clockNow += std::chrono::milliseconds(200);
    showVersion(model, 4);  // picked up by the waiting reload
    EXPECT_EQ(delays.size(), 1u);

    // 500 + 200 + 800 ms make the full 1.5 s since the last reload. The stored call is then run by
    // hand, and one reload covers versions 3 and 4.
    clockNow += std::chrono::milliseconds(800);
    delayed[0]();
    settleTree();
    EXPECT_EQ(model.reloadCount(), 3);
    EXPECT_FALSE(model.reloadScheduled());
    list->setIsScanning(false);
}

TEST_F(TreeModelTest, FilteringShowsMatchingFoldersWithBadges) {
    // The badge's thousands separator follows the ICU default locale, which is process-wide and
    // therefore saved here and put back at the end.
    icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    outline.addFolder(std::nullopt, 1, "r", 0);
    outline.addFolder(1, 2, "hits", 1500);
    outline.addFolder(1, 3, "none", 4);
    // The numbers are the matches directly in the folder, the matches in its whole subtree and
    // their bytes. The root has none directly and 12 below it. The folder "none" isn't listed, so
    // its row must go.
    outline.found = {FolderMatch{outline.folders.at(1), 0, 12, 1200},
                     FolderMatch{outline.folders.at(2), 12, 12, 1200}};
    TreeModel& model = makeModel();
    attach(model);
    showVersion(model, 1);
    EXPECT_EQ(topNames(model), (std::vector<std::string>{"hits", "none"}));

    list->setSearchText("file");
    EXPECT_TRUE(model.isFiltering());
    model.reload();
    // The matches are read in the background, and the list carries the loading state in the
    // meantime.
    EXPECT_TRUE(list->layoutIsLoading());
    EXPECT_EQ(topNames(model).size(), 2u);  // the old rows stay while counting
    settleTree();
    EXPECT_FALSE(list->layoutIsLoading());
    EXPECT_EQ(topNames(model), (std::vector<std::string>{"hits"}));
    const QModelIndex hits = model.index(0, nameColumn());
    // Matches out of the folder's total files. The 1500 comes from the folder's totals and the 12
    // from the match read.
    EXPECT_EQ(hits.data(BadgeRole).toString(), QStringLiteral("12 of 1,500"));
    EXPECT_EQ(hits.data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("hits, 12 of 1,500 files match"));
    // A folder shown because of what it contains has a fainter name during a search; the same row
    // is back at 1.0 once the search text is empty.
    EXPECT_DOUBLE_EQ(hits.data(NameOpacityRole).toDouble(), 0.55);
    // Expanded toward the matches.
    EXPECT_TRUE(host->isExpanded(hits));
    ASSERT_TRUE(list->treeMatchCache());
    // Both entries are kept, including the one for the root, which has no row here.
    EXPECT_EQ(list->treeMatchCache()->found.size(), 2u);

    list->setSearchText("");
    model.reload();
    settleTree();
    EXPECT_EQ(topNames(model).size(), 2u);
    EXPECT_FALSE(model.matchesFor());
    EXPECT_DOUBLE_EQ(model.index(0, nameColumn()).data(NameOpacityRole).toDouble(), 1.0);
    icu::Locale::setDefault(saved, status);
}

TEST_F(TreeModelTest, MatchCacheOutlivesTheTreeForOneKeyAndVersion) {
    outline.addFolder(std::nullopt, 1, "r", 2);
    outline.found = {FolderMatch{outline.folders.at(1), 2, 2, 200}};
    list->setSearchText("alpha");
    ASSERT_TRUE(settle(*list));
    // The cache depends on the list's version as well as its search, so the real version is used
    // here and not a made-up number.
    const int64_t version = list->version();

    TreeModel& first = makeModel();
    showVersion(first, version);
    EXPECT_EQ(first.matchReads(), 1);
    // The model goes, but the matches it read stay on the list, where the next model can find
    // them.
    first.teardown();

    // Back to the tree with the same key and version: no read, no loading.
    TreeModel& again = makeModel();
    // Scheduled by hand with one turn of the event loop. Settling the tree would hide a short
    // loading state, which is just what must not appear when the cache fits.
    again.schedulePending({version, {}, {}, SizeUnit::automatic});
    QCoreApplication::processEvents();
    EXPECT_EQ(again.matchReads(), 0);
    EXPECT_FALSE(list->layoutIsLoading());
    settleTree();

    // Another key, then the earlier one again: read each time.
    list->setSearchText("beta");
    ASSERT_TRUE(settle(*list));
    again.reload();
    settleTree();
    list->setSearchText("alpha");
    ASSERT_TRUE(settle(*list));
    again.reload();
    settleTree();
    // The cache holds one search at a time: beta replaces alpha, so going back to alpha has to
    // read again. With none at the start, that makes two reads.
    EXPECT_EQ(again.matchReads(), 2);
}

// The loading state lives on the list, which outlives the model, so teardown has to end it at
// once. The read that is still running finishes later, and its result must neither bring the state
// back nor leave a cache.
TEST_F(TreeModelTest, TeardownWhileMatchesLoadEndsTheLoadingState) {
    outline.addFolder(std::nullopt, 1, "r", 2);
    TreeModel& model = makeModel();
    // Loaded once without a search, so the loading state seen below belongs to the match read.
    showVersion(model, list->version());
    list->setSearchText("alpha");
    ASSERT_TRUE(settle(*list));
    model.reload();
    EXPECT_TRUE(list->layoutIsLoading());
    model.teardown();
    EXPECT_FALSE(list->layoutIsLoading());
    settleTree();
    EXPECT_FALSE(list->layoutIsLoading());
    EXPECT_FALSE(list->treeMatchCache());
}

// A failed read counts as no matches, so the tree is empty but no longer loading. Nothing is
// cached; an empty result kept on the list would hide the real matches from the next model, which
// reads again and finds folder a.
TEST_F(TreeModelTest, FailedMatchReadShowsNoneAndIsNotKept) {
    outline.addFolder(std::nullopt, 1, "r", 0);
    outline.addFolder(1, 2, "a", 2);
    outline.failMatches = true;
    list->setSearchText("alpha");
    ASSERT_TRUE(settle(*list));
    TreeModel& model = makeModel();
    showVersion(model, list->version());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(list->layoutIsLoading());
    EXPECT_FALSE(list->treeMatchCache());
    model.teardown();

    outline.failMatches = false;
    outline.found = {FolderMatch{outline.folders.at(1), 0, 1, 1},
                     FolderMatch{outline.folders.at(2), 1, 1, 1}};
    TreeModel& later = makeModel();
    showVersion(later, list->version());
    EXPECT_EQ(later.matchReads(), 1);
    EXPECT_EQ(later.rowCount(), 1);
}

TEST_F(TreeModelTest, ExpansionAndSelectionSurviveAReload) {
    outline.addFolder(std::nullopt, 1, "r", 0);
    outline.addFolder(1, 2, "a", 2);
    outline.addFolder(2, 3, "b", 2);
    outline.addFolder(1, 4, "c", 1);
    TreeModel& model = makeModel();
    FakeOutline& view = attach(model);
    showVersion(model, 1);
    // The tree is settled between the two calls because folder b has no item until the children of
    // a have arrived.
    view.expand(folderIndex(model, 2));
    settleTree();
    view.expand(folderIndex(model, 3));
    settleTree();
    const TreeNode* a = model.folderItem(FolderID(listID, 2));
    // Folder b holds files alone, so its first row is a file. The key is kept and not the index,
    // which the reload makes invalid.
    const QModelIndex firstFileOfB = model.index(0, 0, folderIndex(model, 3));
    ASSERT_TRUE(firstFileOfB.isValid());
    const TreeKey fileKey = model.node(firstFileOfB)->key;
    view.selected = {fileKey};
    // A row selected in another layout.
    const RowID otherLayoutRow = outline.children.at(4).front().fileRow().value();
    // The file lies in folder c, which isn't expanded, so the tree has no row for it yet.
    list->setSelection({otherLayoutRow});

    showVersion(model, 2);
    EXPECT_EQ(model.reloadCount(), 2);
    // The pointer is the same as before: a reload reuses the items by key and doesn't create new
    // ones.
    EXPECT_EQ(model.folderItem(FolderID(listID, 2)), a);  // the same item
    EXPECT_TRUE(view.isExpanded(folderIndex(model, 2)));
    EXPECT_TRUE(view.isExpanded(folderIndex(model, 3)));
    EXPECT_FALSE(view.isExpanded(folderIndex(model, 4)));
    EXPECT_TRUE(view.selected.count(fileKey));
    EXPECT_FALSE(view.selected.count(TreeKey::file(otherLayoutRow)));  // c is collapsed
    // Once c is expanded, the next reload restores it and can find the file's row, so the
    // selection held by the list now shows in the tree.
    view.expand(folderIndex(model, 4));
    settleTree();
    showVersion(model, 3);
    EXPECT_TRUE(view.selected.count(TreeKey::file(otherLayoutRow)));
}

TEST_F(TreeModelTest, RevealExpandsToAFileAndSelectsAFolderUnexpanded) {
    outline.addFolder(std::nullopt, 1, "r", 0);
    outline.addFolder(1, 2, "a", 1);
    outline.addFolder(2, 3, "b", 3);
    // Gives folder a a record row of its own, so that a request naming a row can resolve to a
    // folder. The entries are refreshed because the root's children hold a copy of the node.
    outline.folders.at(2).rowID = RowID(listID, 900);
    outline.refreshEntries();
    TreeModel& model = makeModel();
    FakeOutline& view = attach(model);
    showVersion(model, 1);

    // The last file of b is two levels below the top, so a and b must both be loaded and expanded
    // before its row exists.
    const RowID file = outline.children.at(3).back().fileRow().value();
    list->setRevealRequest(file);
    showVersion(model, 2);
    // The request is used up when it is served; left in place it would move the selection again at
    // the next reload.
    EXPECT_FALSE(list->revealRequest());
    ASSERT_TRUE(view.revealed);
    EXPECT_EQ(*view.revealed, TreeKey::file(file));
    EXPECT_TRUE(view.isExpanded(folderIndex(model, 2)));
    EXPECT_TRUE(view.isExpanded(folderIndex(model, 3)));

    // Expansion left over from the first reveal would be restored by the reload, so it is cleared
    // to show that revealing a folder selects it and leaves it closed.
    view.expanded.clear();
    list->setRevealRequest(RowID(listID, 900));
    showVersion(model, 3);
    ASSERT_TRUE(view.revealed);
    EXPECT_EQ(*view.revealed, TreeKey::folder(FolderID(listID, 2)));
    EXPECT_FALSE(view.isExpanded(folderIndex(model, 2)));
}

TEST_F(TreeModelTest, BranchExpansionStopsAfterTwoThousandRows) {
    outline.addFolder(std::nullopt, 1, "r", 0);
    outline.addFolder(1, 2, "top", 0);
    // Ten subfolders numbered 10 to 19 with 500 files each, 5010 rows in all, well over the limit.
    for (int i = 0; i < 10; ++i) outline.addFolder(2, 10 + i, "s" + std::to_string(i), 500);
    TreeModel& model = makeModel();
    FakeOutline& view = attach(model);
    showVersion(model, 1);
    model.expandBranch(folderIndex(model, 2));
    settleTree();
    // 10 folders, then 500 each: the budget runs out during s3.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(view.isExpanded(folderIndex(model, 10 + i)), i < 4) << i;
    // The ten folders and s0 to s2 make 1510 rows, still under 2000, so s3 is opened as well and
    // brings the count to 2010. A folder is opened whole or not at all, which is why the limit may
    // be passed. The extra 1 is the row of the branch itself.
    EXPECT_EQ(model.shownRowCount(), 1 + 10 + 4 * 500);
    // File items exist only for the rows asked for.
    EXPECT_LT(model.fileItemCount(), 100u);

    // One folder of more than 2000 rows is still expanded whole.
    outline.addFolder(1, 30, "wide", 2500);
    // A new model, since the outline has gained a folder. The 2500 rows alone exceed the limit,
    // but the folder that was asked for is opened regardless.
    TreeModel& wide = makeModel();
    FakeOutline& wideView = attach(wide);
    showVersion(wide, 1);
    wide.expandBranch(folderIndex(wide, 30));
    settleTree();
    EXPECT_TRUE(wideView.isExpanded(folderIndex(wide, 30)));
    EXPECT_EQ(wide.rowCount(folderIndex(wide, 30)), 2500);
}

TEST_F(TreeModelTest, FileRowsGetIndexesWithoutNodes) {
    outline.addFolder(std::nullopt, 1, "r", 0);
    outline.addFolder(1, 2, "wide", 3000);
    TreeModel& model = makeModel();
    attach(model);
    showVersion(model, 1);
    const QModelIndex wide = folderIndex(model, 2);
    // Fetched directly and not through the host, so the test sees the model's own work and no
    // requests from the view.
    model.fetchMore(wide);
    settleTree();
    ASSERT_EQ(model.rowCount(wide), 3000);
    // What a view asks of every row while it lays a folder out makes no node.
    for (int row = 0; row < 3000; ++row) {
        // Parent, child count and flags must be answered from the index alone. The loop asserts,
        // so a failure ends the test and doesn't print 3000 messages.
        const QModelIndex at = model.index(row, 0, wide);
        ASSERT_EQ(model.parent(at), wide);
        ASSERT_FALSE(model.hasChildren(at));
        ASSERT_EQ(model.rowCount(at), 0);
        ASSERT_TRUE(model.flags(at) & Qt::ItemNeverHasChildren);
    }
    EXPECT_EQ(model.fileItemCount(), 0u);
    // The node of a row is made when asked for, once, and finds its index.
    const QModelIndex last = model.index(2999, 3, wide);
    const TreeNode* item = model.node(last);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->key.isFile());
    EXPECT_EQ(item->filePosition, 2999);
    // Another column of the same row gives the same node, so a node belongs to the row and not to
    // a cell.
    EXPECT_EQ(model.node(model.index(2999, 0, wide)), item);
    // The column has to be passed, because the node doesn't know which cell it was asked for.
    EXPECT_EQ(model.indexOf(item, 3), last);
    EXPECT_EQ(model.fileItemCount(), 1u);
}

// A folder whose totals are zero has no arrow. One without totals keeps its arrow, since its
// content isn't known until it is read. Files have none.
TEST_F(TreeModelTest, ArrowsFollowTheTotals) {
    outline.addFolder(std::nullopt, 1, "r", 0);
    outline.addFolder(1, 2, "empty", 0);
    outline.addFolder(1, 3, "unknown", 0, false);
    outline.addFolder(1, 4, "full", 1);
    TreeModel& model = makeModel();
    showVersion(model, 1);
    EXPECT_FALSE(model.hasChildren(folderIndex(model, 2)));
    EXPECT_TRUE(model.hasChildren(folderIndex(model, 3)));
    EXPECT_TRUE(model.hasChildren(folderIndex(model, 4)));
    model.fetchMore(folderIndex(model, 4));
    settleTree();
    EXPECT_FALSE(model.hasChildren(model.index(0, 0, folderIndex(model, 4))));
}

TEST_F(TreeModelTest, KindCountsAreReadOncePerFolder) {
    outline.addFolder(std::nullopt, 1, "r", 0);
    outline.addFolder(1, 2, "counted", 2);
    outline.addFolder(1, 3, "stored", 2);
    // These stored totals are what lets the model answer for this folder without a read.
    outline.folders.at(3).aggregates->kindTotals =
        std::map<FileKind, KindTotals>{{FileKind::image, {2, 200}}};
    outline.refreshEntries();
    TreeModel& model = makeModel();
    showVersion(model, 1);
    const int mix = *sectionOfIdentifier(kKindMixColumn);
    const QModelIndex counted = folderIndex(model, 2).siblingAtColumn(mix);
    const QModelIndex stored = folderIndex(model, 3).siblingAtColumn(mix);
    // The folder with stored totals answers at once. The other one answers empty and starts a read
    // in the background.
    EXPECT_EQ(stored.data(KindMixRole).value<KindMix>().total(), 2);
    EXPECT_TRUE(counted.data(KindMixRole).value<KindMix>().empty());
    // Asked a second time while the read is under way, as a repaint would do; the count of one
    // shows that no second read was started.
    counted.data(KindMixRole);
    settleTree();
    EXPECT_EQ(model.kindReads(), 1);
    EXPECT_EQ(counted.data(KindMixRole).value<KindMix>().total(), 3);
    EXPECT_EQ(outline.kindReads.load(), 1);

    // None during a scan.
    list->setIsScanning(true);
    outline.addFolder(1, 5, "late", 1);
    showVersion(model, 2);
    folderIndex(model, 5).siblingAtColumn(mix).data(KindMixRole);
    settleTree();
    EXPECT_EQ(model.kindReads(), 1);
    list->setIsScanning(false);
}

// Two roots have no common parent row, so each is measured against the sum of the roots: 300 /
// (300 + 100) = 0.75.
TEST_F(TreeModelTest, ShareOfParentAgainstTheRootsTotal) {
    outline.addFolder(std::nullopt, 1, "r", 3);  // 300 bytes
    outline.addFolder(std::nullopt, 2, "s", 1);  // 100 bytes
    TreeModel& model = makeModel();
    showVersion(model, 1);
    const int share = *sectionOfIdentifier(kShareOfParentColumn);
    EXPECT_DOUBLE_EQ(folderIndex(model, 1).siblingAtColumn(share).data(FractionRole).toDouble(),
                     0.75);
    EXPECT_EQ(folderIndex(model, 1).siblingAtColumn(share).data(Qt::ToolTipRole).toString(),
              QStringLiteral("75%"));
}

// Over a stored list: two roots, the contents of a folder and the matches.
TEST_F(TreeModelTest, StoredListTwoRootsAndMatches) {
    auto writer =
        store->lists().makeListWriter("Two", std::nullopt, {FilePath("/p"), FilePath("/q")},
                                      std::nullopt, std::nullopt, TimePoint::now());
    // Each root has a folder record of its own, and a folder comes before its contents.
    std::vector<FileRecord> records = {folderRecord(1, "/p", "/p"),
                                       folderRecord(2, "/p/sub", "/p"),
                                       fileRecord(3, "/p/sub/a.txt", "/p", 10),
                                       fileRecord(4, "/p/b.jpg", "/p", 20),
                                       folderRecord(5, "/q", "/q"),
                                       fileRecord(6, "/q/c.txt", "/q", 30)};
    writer->appendBatch(records);
    const ListID two = writer->listID();
    writer->finish();
    ListViewModel stored(store, two, store->lists().info(two), preferences);
    ASSERT_TRUE(settle(stored));
    // No services are passed, so this model uses its own reads, clock and timer. The test
    // therefore pumps events until a condition holds and doesn't settle through the fixture.
    TreeModel model(stored, nullptr);
    models.clear();
    model.schedulePending({stored.version(), {}, {}, SizeUnit::automatic});
    ASSERT_TRUE(pumpListUntil([&] { return model.reloadCount() == 1 && !model.isLoading(); }));
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex p = model.index(0, 0);
    EXPECT_EQ(p.siblingAtColumn(nameColumn()).data().toString(), QStringLiteral("p"));
    ASSERT_TRUE(model.canFetchMore(p));
    model.fetchMore(p);
    ASSERT_TRUE(pumpListUntil([&] { return !model.isLoading(); }));
    // The folder sub and the file b.jpg; a.txt lies one level deeper and isn't counted.
    EXPECT_EQ(model.rowCount(p), 2);

    // Of the stored files c.txt alone matches, so p disappears and q stays with one match of its
    // one file.
    stored.setSearchText("c");
    ASSERT_TRUE(settle(stored));
    model.reload();
    // Waits in two stages: first for the matches, then for the reload that shows them.
    ASSERT_TRUE(pumpListUntil([&] { return !model.isLoading() && !model.matchesLoading(); }));
    ASSERT_TRUE(pumpListUntil([&] { return model.reloadCount() == 2 && !model.isLoading(); }));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, nameColumn()).data().toString(), QStringLiteral("q"));
    EXPECT_EQ(model.index(0, nameColumn()).data(BadgeRole).toString(), QStringLiteral("1 of 1"));
    // This model isn't in the fixture's vector, so TearDown doesn't cover it. It is torn down here
    // and the pool drained before the local list model goes out of scope.
    model.teardown();
    ListViewModel::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace kel

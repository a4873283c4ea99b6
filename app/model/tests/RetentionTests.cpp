/*
 * Checks how many scans of a tracked folder the model keeps and when the surplus is removed. Tests
 * scan a temporary tree through RetentionFixture, change files between scans, and then count the
 * scans left in the folder. Unchanged rescans prune at once, while a change notice or an open
 * comparison holds pruning back and leaves the folder in pendingRetention until both are gone. One
 * test writes lists straight into the store to see which of them a given count selects, and
 * another checks the wording of a notice.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <filesystem>
#include <fstream>

#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// Members are destroyed in reverse order, so the model goes before the fakes and before the folder
// that holds its library file.
struct RetentionFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    std::unique_ptr<AppModel> model;
    int listWork = 0;

    // The preference is set before readyModel builds the model, so the limit holds from the start.
    // Tests that pass no source scan the real files of their tree.
    AppModel& make(int64_t scansToKeep = 2, ScanSession::EventSource source = {}) {
        fakes.preferences->set("FolderScansToKeep", PreferenceValue(scansToKeep));
        AppServices s = fakes.make(folder.file("Library.sqlite"));
        s.scans.eventSource = std::move(source);
        model = readyModel(s);
        QObject::connect(model.get(), &AppModel::listWorkFinished, [this] { ++listWork; });
        return *model;
    }
    // Scans `path` as one chosen folder and waits for its end and for the
    // comparison behind a notice when there is one.
    ListID scan(const FilePath& path) {
        // Taken before the scan starts, so a comparison that finishes while the loop still waits
        // for the scan's end is counted too.
        const int before = listWork;
        model->startScan({path});
        EXPECT_TRUE(model->activeScan());
        if (!model->activeScan()) return ListID(0);
        // Read while the list is made: the scan may end in the same pass.
        auto compares = std::make_shared<bool>(false);
        AppModel* m = model.get();
        model->whenScanListMade([m, compares](ListID) {
            if (const ScanController* scan = m->activeScan())
                *compares = scan->compareBase().has_value();
        });
        const ListID list = scanningList(*model);
        EXPECT_TRUE(pumpUntil([&] { return !model->activeScan(); }));
        // A folder's first scan has no base to compare with and skips this wait. For later scans,
        // returning earlier would let a test read changeNotices() before the comparison had
        // delivered its notice.
        if (*compares) {
            EXPECT_TRUE(pumpUntil([&] { return listWork > before; }));
        }
        return list;
    }
    // Both optionals are read unchecked: the list must still exist and belong to a tracked folder,
    // so call this before retention can remove the list.
    TrackedFolderID folderOf(ListID list) { return *model->listInfo(list)->trackedFolderID; }
    size_t scansOf(TrackedFolderID f) { return model->folderScans(f).size(); }
};

void writeFile(const FilePath& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the next scan starts.
    std::ofstream(path.bytes()) << text;
}

TEST(AppModelRetention, AFirstScanGivesNoNotice) {
    TempTree tree;
    tree.dir("p");
    writeFile(tree.path("p/a.txt"), "a");
    RetentionFixture f;
    AppModel& model = f.make();
    const ListID first = f.scan(tree.path("p"));
    EXPECT_TRUE(model.changeNotices().empty());
    EXPECT_TRUE(model.pendingRetention().empty());
    EXPECT_EQ(f.scansOf(f.folderOf(first)), 1u);
}

// With a limit of 2, the third scan is one too many. The tree never changed, so no notice holds
// the surplus and the first list goes without a further call.
TEST(AppModelRetention, NoChangeRemovesTheOldestAtOnce) {
    TempTree tree;
    tree.dir("p");
    writeFile(tree.path("p/a.txt"), "a");
    RetentionFixture f;
    AppModel& model = f.make(2);
    const ListID first = f.scan(tree.path("p"));
    const TrackedFolderID folder = f.folderOf(first);
    f.scan(tree.path("p"));
    f.scan(tree.path("p"));
    EXPECT_TRUE(model.changeNotices().empty());
    EXPECT_TRUE(model.pendingRetention().empty());
    EXPECT_EQ(f.scansOf(folder), 2u);
    EXPECT_FALSE(model.listInfo(first));
    EXPECT_EQ(model.folders().size(), 1u) << "one tracked folder";
}

// The third scan finds a.txt unchanged, new.txt added and gone.txt removed, which raises a notice.
// The folder then holds 3 scans against a limit of 2 until the dismissal drops the first.
TEST(AppModelRetention, ChangesKeepThreeScansUntilTheNoticeIsDismissed) {
    TempTree tree;
    tree.dir("p");
    writeFile(tree.path("p/a.txt"), "a");
    writeFile(tree.path("p/gone.txt"), "g");
    RetentionFixture f;
    AppModel& model = f.make(2);
    const ListID first = f.scan(tree.path("p"));
    const TrackedFolderID folder = f.folderOf(first);
    const ListID second = f.scan(tree.path("p"));
    writeFile(tree.path("p/new.txt"), "n");
    std::filesystem::remove(tree.path("p/gone.txt").bytes());
    const ListID third = f.scan(tree.path("p"));
    ASSERT_EQ(model.changeNotices().size(), 1u);
    const ChangeNotice& notice = model.changeNotices().at(third);
    EXPECT_EQ(notice.base.id, second);
    EXPECT_EQ(notice.result->summary.changedCount(), 2) << "one added, one removed";
    EXPECT_EQ(f.scansOf(folder), 3u);
    EXPECT_TRUE(model.pendingRetention().count(folder));
    model.reloadLists();
    EXPECT_EQ(f.scansOf(folder), 3u) << "a reload keeps them while the notice shows";

    model.dismissChangeNotice(third);
    EXPECT_TRUE(model.changeNotices().empty());
    EXPECT_EQ(f.scansOf(folder), 2u);
    EXPECT_FALSE(model.listInfo(first));
}

// The notice and the comparison each hold the surplus. Dismissing the notice still leaves 3 scans;
// closing the comparison brings them down to 2.
TEST(AppModelRetention, AnOpenComparisonKeepsTheFolderPending) {
    TempTree tree;
    tree.dir("p");
    writeFile(tree.path("p/a.txt"), "a");
    RetentionFixture f;
    AppModel& model = f.make(2);
    const ListID first = f.scan(tree.path("p"));
    const TrackedFolderID folder = f.folderOf(first);
    const ListID second = f.scan(tree.path("p"));
    writeFile(tree.path("p/b.txt"), "b");
    const ListID third = f.scan(tree.path("p"));
    ASSERT_TRUE(model.changeNotices().count(third));
    model.openComparison(second, third, model.changeNotices().at(third).result);
    ASSERT_TRUE(model.comparison());
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(third));
    model.dismissChangeNotice(third);
    EXPECT_EQ(f.scansOf(folder), 3u) << "the changes screen still compares its scans";
    model.setComparison(nullptr);
    EXPECT_EQ(f.scansOf(folder), 2u);
    EXPECT_TRUE(model.pendingRetention().empty());
}

// Retention removes the very list on show. The selection moves to its folder, and the selected
// list becomes the newest scan there instead of an ID that no longer exists.
TEST(AppModelRetention, AShownListRemovedByRetentionSelectsTheFolder) {
    TempTree tree;
    tree.dir("p");
    writeFile(tree.path("p/a.txt"), "a");
    RetentionFixture f;
    AppModel& model = f.make(2);
    const ListID first = f.scan(tree.path("p"));
    const TrackedFolderID folder = f.folderOf(first);
    f.scan(tree.path("p"));
    writeFile(tree.path("p/b.txt"), "b");
    const ListID third = f.scan(tree.path("p"));
    model.selectList(first);
    model.dismissChangeNotice(third);
    EXPECT_FALSE(model.listInfo(first));
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::folder(folder));
    EXPECT_EQ(model.selectedListID(), third);
}

// The folder is already tracked while its first scan runs, so cancelling that scan has to remove
// the folder, the list and the selection, without presenting an error.
TEST(AppModelRetention, ACancelledFirstScanRemovesTheFolder) {
    TempTree tree;
    tree.dir("p");
    ScriptedScan script;
    script.gate = std::make_shared<Gate>();
    RetentionFixture f;
    AppModel& model = f.make(2, script.source());
    model.startScan({tree.path("p")});
    ASSERT_TRUE(model.activeScan());
    scanningList(model);
    ASSERT_TRUE(model.activeScan()->trackedFolderID());
    EXPECT_EQ(model.folders().size(), 1u);
    // Waiting until the script reaches its gate puts the cancel inside a running scan, not before
    // its source has begun.
    ASSERT_TRUE(pumpUntil([&] { return script.gate->reached.load(); }));
    model.cancelScan();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
    EXPECT_TRUE(model.folders().empty());
    EXPECT_TRUE(model.lists().empty());
    EXPECT_FALSE(model.sidebarSelection());
    EXPECT_FALSE(model.presentedError());
}

// Counts below 2 act as 2: lists 4 and 3 stay, 2 and 0 are returned. A saved list is not returned
// and takes no place in the count, but a cancelled one does: at 3, lists 4, 3 and 2 stay and 0
// goes; at 4, list 0 fits as well.
TEST(AppModelRetention, ScansBeyondRetention) {
    RetentionFixture f;
    AppModel& model = f.make();
    const TrackedFolderID folder = insertFolder(model.store(), "/r/p");
    std::vector<ListID> made;
    for (int i = 0; i < 5; ++i) {
        ListSpec spec;
        spec.roots = {{"/r/p", true}};
        spec.folder = folder;
        spec.created = 100 + i;
        spec.saved = i == 1;
        spec.state = i == 2 ? State::cancelled : State::finished;
        made.push_back(writeList(model.store(), spec));
    }
    model.reloadLists();
    // Newest first: 4, 3, 2 (cancelled), 1 (saved), 0.
    auto ids = [&](int64_t count) {
        std::vector<ListID> out;
        for (const KelvaneInfo& i : model.scansBeyondRetention(count, folder)) out.push_back(i.id);
        return out;
    };
    EXPECT_EQ(ids(0), (std::vector<ListID>{made[2], made[0]}));
    EXPECT_EQ(ids(1), ids(0));
    EXPECT_EQ(ids(2), ids(0));
    EXPECT_EQ(ids(3), std::vector<ListID>{made[0]});
    EXPECT_TRUE(ids(4).empty());

    model.setFolderRetention(3, folder);
    EXPECT_FALSE(model.presentedError());
    EXPECT_FALSE(model.listInfo(made[0]));
    EXPECT_TRUE(model.listInfo(made[1])) << "saved";
    // The trigger makes SQLite abort each update of tracked_folder, so storing the next setting
    // fails and the error path runs.
    model.store()->performWrite([](db::Connection& c) {
        c.execute(
            "CREATE TRIGGER refuse BEFORE UPDATE ON tracked_folder "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    });
    model.setFolderRetention(2, folder);
    ASSERT_TRUE(model.presentedError());
    EXPECT_EQ(model.presentedError()->message, "The setting couldn't be changed.");
}

// Only the start of each text is compared, because the clock time after it changes from run to
// run.
TEST(ChangeNotice, Texts) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale saved = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const TimePoint now = TimePoint::now();
    auto noticeWith = [&](int64_t added) {
        auto result = std::make_shared<DiffResult>();
        if (added) result->summary.totals[ChangeType::added].count = added;
        result->summary.totals[ChangeType::unchanged].count = 7;
        ChangeNotice n;
        // Creation is set apart from now, so "Today" has to come from the finish time. The
        // unfinished case below has no finish time and falls back to creation.
        n.base.created = TimePoint::fromReferenceSeconds(0);
        n.base.finished = now;
        n.result = result;
        return n;
    };
    const std::string one = changesText(noticeWith(1), now);
    EXPECT_EQ(one.rfind("1 change since Today at ", 0), 0u) << one;
    const std::string many = changesText(noticeWith(1234), now);
    EXPECT_EQ(many.rfind("1,234 changes since Today at ", 0), 0u) << many;
    ChangeNotice unfinished = noticeWith(2);
    unfinished.base.finished.reset();
    unfinished.base.created = now;
    EXPECT_EQ(changesText(unfinished, now).rfind("2 changes since Today at ", 0), 0u);
    icu::Locale::setDefault(saved, status);
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// Replacing a comparison must not count as closing it. The notice is dismissed by then, so only
// the comparison holds the folder, and a release between the two would remove the first list.
TEST(AppModelRetention, TheChangesScreenCarriesTheNoticeAndHoldsRetentionUntilItCloses) {
    TempTree tree;
    tree.dir("p");
    writeFile(tree.path("p/a.txt"), "a");
    RetentionFixture f;
    AppModel& model = f.make(2);
    const ListID first = f.scan(tree.path("p"));
    const TrackedFolderID folder = f.folderOf(first);
    const ListID second = f.scan(tree.path("p"));
    writeFile(tree.path("p/b.txt"), "b");
    const ListID third = f.scan(tree.path("p"));
    ASSERT_TRUE(model.changeNotices().count(third));
    // Copied out of the notice, because the second comparison needs the same result after the
    // notice is dismissed.
    const DiffResultPtr result = model.changeNotices().at(third).result;
    model.openComparison(second, third, result, {ChangeType::added});
    ASSERT_TRUE(model.comparison());
    EXPECT_EQ(model.comparison()->base().id, second);
    EXPECT_EQ(model.comparison()->target().id, third);
    EXPECT_EQ(model.comparison()->result(), result);
    EXPECT_EQ(model.comparison()->shownTypes(), std::set<ChangeType>{ChangeType::added});
    model.dismissChangeNotice(third);

    // Opening another comparison in its place releases nothing.
    model.openComparison(second, third, result);
    ASSERT_TRUE(model.comparison());
    EXPECT_TRUE(model.comparison()->shownTypes().empty());
    EXPECT_EQ(f.scansOf(folder), 3u);
    EXPECT_TRUE(model.pendingRetention().count(folder));

    // Leaving its target closes it and applies the retention it held back.
    model.setSidebarSelection(SidebarItem::folder(folder));
    EXPECT_EQ(model.comparison(), nullptr);
    EXPECT_EQ(f.scansOf(folder), 2u);
    EXPECT_TRUE(model.pendingRetention().empty());
}

}  // namespace
}  // namespace kel

// Adopting plain lists as tracked folders' snapshots: grouping by folder and
// list-changing settings, the minimum group size, found and new folders,
// the lists that are never adopted, and a failure that changes nothing.
#include "store/history/TrackedFolder.h"
#include "testing/HistoryTestSupport.h"

namespace kel {
namespace {

using testing::HistoryStoreTest;
using testing::ListRoot;
using testing::ListSpec;
using testing::profileNamed;
using State = KelvaneInfo::State;

class ListAdoption : public HistoryStoreTest {
  protected:
    // Writes a list with a single folder as its root; `created` decides its place among the
    // snapshots.
    ListID scanOf(const std::string& root, double created,
                  ScanProfile profile = profileNamed("Default")) {
        ListSpec spec;
        spec.roots = {{root, true}};
        spec.created = created;
        spec.profile = profile;
        return writeList(spec);
    }
    // The ids keep the order of snapshots(), which the tests expect to be newest first.
    std::vector<ListID> snapshotIDs(TrackedFolderID folder) {
        std::vector<ListID> out;
        for (const KelvaneInfo& info : store->history().snapshots(folder)) out.push_back(info.id);
        return out;
    }
};

TEST_F(ListAdoption, NoCandidatesWriteNothing) {
    EXPECT_TRUE(store->history().trackList(1).empty());
    EXPECT_EQ(count("SELECT count(*) FROM tracked_folder"), 0);
}

TEST_F(ListAdoption, MinimumBelowOneActsAsOne) {
    for (int64_t minimum : {0, -5}) {
        SCOPED_TRACE(minimum);
        // Clears the previous pass, whose list and folder would otherwise remain. The paths are
        // /r0 and /r5.
        execute("DELETE FROM list; DELETE FROM tracked_folder");
        ListID list = scanOf("/r" + std::to_string(-minimum), 100);
        std::vector<TrackedFolderID> adopted = store->history().trackList(minimum);
        ASSERT_EQ(adopted.size(), 1u);
        EXPECT_EQ(listFolder(list), adopted[0].rawValue);
    }
}

TEST_F(ListAdoption, SmallGroupsNeedACompatibleFolder) {
    ListID a = scanOf("/r", 100);
    ListID b = scanOf("/r", 200);
    // Two lists fall short of three, so no folder is made and neither list is linked.
    EXPECT_TRUE(store->history().trackList(3).empty());
    EXPECT_FALSE(listFolder(a));

    TrackedFolderID existing = insertFolder("/r");
    // The minimum applies to making new folders. Once a compatible one exists at the path, the
    // same two lists are linked to it.
    EXPECT_EQ(store->history().trackList(3), std::vector<TrackedFolderID>{existing});
    EXPECT_EQ(snapshotIDs(existing), (std::vector<ListID>{b, a}));
    // A second adoption finds nothing left to link.
    EXPECT_TRUE(store->history().trackList(1).empty());
}

TEST_F(ListAdoption, SettingsThatListTheSameFilesShareAFolder) {
    ScanProfile oldest = profileNamed("Old");
    // The three profiles differ in checksums, folder sizes and folder rows, which add details but
    // do not change which files are listed.
    ScanProfile middle = profileNamed("Middle");
    middle.includeFolders = true;
    middle.calculateChecksums = true;
    ScanProfile newest = profileNamed("New");
    newest.calculateFolderSizes = true;
    ListID a = scanOf("/r", 100, oldest);
    ListID b = scanOf("/r/", 200, middle);  // a trailing slash groups with the rest
    ListID c = scanOf("/r", 300, newest);

    // One result shows that all three lists form one group; had the settings or the slash split
    // them, more folders or unlinked lists would remain.
    std::vector<TrackedFolderID> adopted = store->history().trackList(2);
    ASSERT_EQ(adopted.size(), 1u);
    TrackedFolder folder = store->history().trackedFolder(adopted[0]);
    EXPECT_EQ(folder.path, FilePath("/r"));
    // The new folder takes its profile from the newest list but its creation time, 100, from the
    // oldest.
    EXPECT_EQ(folder.profile, newest);
    EXPECT_EQ(folder.created.referenceSeconds(), 100);
    EXPECT_EQ(folder.retention, 10);
    EXPECT_FALSE(folder.bookmark);
    EXPECT_EQ(snapshotIDs(adopted[0]), (std::vector<ListID>{c, b, a}));
}

TEST_F(ListAdoption, AKindFilterMakesASecondFolderAtThePath) {
    ScanProfile images = profileNamed("Images");
    // A kind filter changes which files are listed, so this list cannot share a folder with the
    // unfiltered scan of /r.
    images.kindFilter = KindFilter::image;
    ListID all = scanOf("/r", 100);
    ListID onlyImages = scanOf("/r", 200, images);
    ListID other = scanOf("/s", 300);

    std::vector<TrackedFolderID> adopted = store->history().trackList(1);
    ASSERT_EQ(adopted.size(), 3u);  // in the order the groups first occur
    EXPECT_EQ(snapshotIDs(adopted[0]), std::vector<ListID>{all});
    EXPECT_EQ(snapshotIDs(adopted[1]), std::vector<ListID>{onlyImages});
    EXPECT_EQ(snapshotIDs(adopted[2]), std::vector<ListID>{other});
    EXPECT_EQ(store->history().trackedFolder(adopted[1]).path, FilePath("/r"));
}

TEST_F(ListAdoption, ListsThatAreNeverAdopted) {
    TrackedFolderID tracked = insertFolder("/t");
    struct Case {
        const char* what;
        ListSpec spec;
    };
    ListSpec twoRoots;
    twoRoots.roots = {{"/a", true}, {"/b", true}};
    ListSpec droppedFiles;
    // The flag `false` marks the root as a file, not a folder.
    droppedFiles.roots = {{"/c/x.txt", false}};
    ListSpec scanning;
    scanning.roots = {{"/d", true}};
    scanning.state = State::scanning;
    ListSpec query;
    query.roots = {{"/e", true}};
    query.query = Json::object({{"match", "all"}});
    ListSpec inFolder;
    inFolder.roots = {{"/t", true}};
    // This list already belongs to a folder and must keep that link, which the loop below checks
    // separately.
    inFolder.folder = tracked;
    ListSpec noProfile;
    noProfile.roots = {{"/f", true}};
    noProfile.profile.reset();
    std::vector<Case> cases = {{"two roots", twoRoots}, {"dropped files", droppedFiles},
                               {"scanning", scanning},  {"a query", query},
                               {"tracked", inFolder},   {"no profile", noProfile}};
    std::vector<ListID> lists;
    for (const Case& c : cases) lists.push_back(writeList(c.spec));
    ListID deleting = scanOf("/g", 100);
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(deleting.rawValue));
    ListID twoTopFolders = scanOf("/h", 100);
    // The list's own roots name just /h. The extra row at depth 0 with an empty rel_path gives it
    // a second top folder, which the roots alone would not reveal.
    execute(
        "INSERT INTO folder (list_id, root, name, name_key, depth, path, rel_path, order_key, "
        "flags) VALUES (" +
        std::to_string(twoTopFolders.rawValue) + ", 0, 'x', x'00', 0, '/x', '', x'01', 2)");

    // With a minimum of 1 the group size cannot be the reason, so each list must be passed over
    // for its own trait.
    EXPECT_TRUE(store->history().trackList(1).empty());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        if (cases[i].spec.folder)
            EXPECT_EQ(listFolder(lists[i]), tracked.rawValue);
        else
            EXPECT_FALSE(listFolder(lists[i]));
    }
    EXPECT_FALSE(listFolder(deleting));
    EXPECT_FALSE(listFolder(twoTopFolders));
    // The one folder is /t from the start of the test; no new one was made for a list that was
    // then skipped.
    EXPECT_EQ(count("SELECT count(*) FROM tracked_folder"), 1);
}

TEST_F(ListAdoption, AFailureHalfWayLinksNothing) {
    ListID a = scanOf("/r", 100);
    ListID b = scanOf("/s", 200);
    // The second list's link fails after the first group was linked.
    execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF tracked_folder_id ON list WHEN new.id = " +
            std::to_string(b.rawValue) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_ANY_THROW(store->history().trackList(1));
    // Removed so that it cannot interfere with later statements; IF EXISTS lets this pass even if
    // the trigger is already gone.
    execute("DROP TRIGGER IF EXISTS temp.refuse");
    // The link of list a and the folders made along the way are undone as well, so an adoption
    // takes effect as a whole or not at all.
    EXPECT_FALSE(listFolder(a));
    EXPECT_FALSE(listFolder(b));
    EXPECT_EQ(count("SELECT count(*) FROM tracked_folder"), 0);
    EXPECT_NO_THROW(store->integrityCheck());
}

}  // namespace
}  // namespace kel

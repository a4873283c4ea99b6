// A tracked folder's snapshots: order, the newest finished one, the
// single-folder root, attaching, linking and unlinking lists, retention,
// and the unreadable folders of a scan.
#include <gtest/gtest.h>

#include "store/library/ScanCoverage.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "testing/HistoryTestSupport.h"

namespace kel {
namespace {

using testing::historyErrorOf;
using testing::HistoryStoreTest;
using testing::ListRoot;
using testing::ListSpec;
using testing::profileNamed;
using testing::storeErrorOf;
using State = KelvaneInfo::State;

// Scans are written straight into the store, with no scanner running, so a test can give a list
// any date and state. The dates are small plain numbers; the tests depend on their order and not
// on their size.
class Snapshots : public HistoryStoreTest {
  protected:
    // Keeps the order and any duplicates, so comparing the result with a literal vector checks
    // membership and sorting at once.
    std::vector<ListID> ids(const std::vector<KelvaneInfo>& infos) {
        std::vector<ListID> out;
        for (const KelvaneInfo& info : infos) out.push_back(info.id);
        return out;
    }
    // The defaults give a finished, unsaved scan, the kind that retention may prune. The fields of
    // ListSpec not set here keep their own defaults.
    ListID snapshot(TrackedFolderID folder, double created, State state = State::finished,
                    bool saved = false) {
        ListSpec spec;
        spec.folder = folder;
        spec.created = created;
        spec.state = state;
        spec.saved = saved;
        return writeList(spec);
    }
    // Reads the list's info and applies the rule on one connection inside one read. An empty
    // result means that the list does not count as a scan of a single folder.
    std::optional<FilePath> root(ListID list) {
        return store->performRead([&](db::Connection& c) {
            return ScanCoverage::singleFolderRoot(c, ListRows::listInfo(c, list));
        });
    }
};

TEST_F(Snapshots, NewestFirstWithoutListsBeingDeleted) {
    TrackedFolderID f = insertFolder("/r");
    ListID a = snapshot(f, 100);
    // b and c share the date 300, so the date alone can't order them. The expected {c, b, a} puts
    // the list written later first.
    ListID b = snapshot(f, 300);
    ListID c = snapshot(f, 300);
    // Dated 400, this list would head the result if lists in state 3 were not left out.
    ListID gone = snapshot(f, 400);
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(gone.rawValue));
    writeList(ListSpec{});  // no folder

    EXPECT_EQ(ids(store->history().snapshots(f)), (std::vector<ListID>{c, b, a}));
    // A folder without scans gives an empty vector, while an unknown folder is an error. The
    // public call makes that distinction before it runs the body tested below.
    auto error = historyErrorOf([&] { store->history().snapshots(TrackedFolderID(99)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, HistoryError::trackedFolderNotFound(TrackedFolderID(99)));
    // The body alone does not check the folder.
    EXPECT_TRUE(store
                    ->performRead([](db::Connection& conn) {
                        return History::fetchSnapshots(conn, TrackedFolderID(99));
                    })
                    .empty());
}

TEST_F(Snapshots, LatestFinishedPassesOverNewerUnfinishedScans) {
    TrackedFolderID f = insertFolder("/r");
    // No finished scan is a normal answer for an existing folder, hence an empty optional and no
    // error.
    EXPECT_FALSE(store->history().latestFinishedSnapshot(f).has_value());
    snapshot(f, 100, State::cancelled);
    EXPECT_FALSE(store->history().latestFinishedSnapshot(f).has_value());
    ListID finished = snapshot(f, 200);
    // Both scans that follow are newer than the finished one at 200. Taking the newest scan first
    // and checking its state afterwards would find nothing.
    snapshot(f, 300, State::cancelled);
    snapshot(f, 400, State::scanning);
    ASSERT_TRUE(store->history().latestFinishedSnapshot(f).has_value());
    EXPECT_EQ(store->history().latestFinishedSnapshot(f)->id, finished);
    EXPECT_TRUE(
        historyErrorOf([&] { store->history().latestFinishedSnapshot(TrackedFolderID(99)); }));
}

TEST_F(Snapshots, SingleFolderRoot) {
    ListSpec folderScan;
    // The root is written with a trailing slash and must come back without it. The flag beside the
    // path is true for a scanned folder and false for a dropped file, as in the cases further
    // down.
    folderScan.roots = {{"/Users/u/A/", true}};
    EXPECT_EQ(root(writeList(folderScan)), FilePath("/Users/u/A"));

    // The package bit of the root row does not matter.
    ListID package = writeList(ListSpec{});
    // The value 3 sets bits 1 and 2, and the 6 used further down sets bits 2 and 4. The shared bit
    // 2 marks the scan root, 1 adds the package mark and 4 the parent of dropped files.
    execute("UPDATE folder SET flags = 3 WHERE depth = 0 AND list_id = " +
            std::to_string(package.rawValue));
    EXPECT_EQ(root(package), FilePath("/r"));

    // Each of these specs breaks one condition: two scanned folders, a list made by a query, and a
    // root that came from a dropped file. The query spec keeps its default root, so the query
    // alone rules it out.
    ListSpec twoRoots;
    twoRoots.roots = {{"/a", true}, {"/b", true}};
    ListSpec query;
    query.query = Json::object({{"limit", 5}});
    ListSpec dropped;
    dropped.roots = {{"/a/file.txt", false}};
    for (const ListSpec& spec : {twoRoots, query, dropped}) EXPECT_FALSE(root(writeList(spec)));

    // A root row that is both scan root and parent of dropped files is not
    // a folder scan either.
    ListID both = writeList(ListSpec{});
    execute("UPDATE folder SET flags = 6 WHERE list_id = " + std::to_string(both.rawValue));
    EXPECT_FALSE(root(both));
}

TEST_F(Snapshots, AttachingChecksTheList) {
    TrackedFolderID f = insertFolder("/Users/u/B");
    // Writes the list unlinked and then tries to attach it. The list's id is returned with the
    // error because the expected errors contain it.
    auto attach = [&](const ListSpec& spec) {
        ListID list = writeList(spec);
        return std::make_pair(list, historyErrorOf([&] { store->history().attachList(list, f); }));
    };

    // One of the two roots is the tracked folder itself. Having the right root among several is
    // not enough to attach.
    ListSpec twoRoots;
    twoRoots.roots = {{"/Users/u/B", true}, {"/Users/u/C", true}};
    ListSpec query;
    query.roots = {{"/Users/u/B", true}};
    // Even an empty object makes this a query list. Its root equals the folder's path, so the
    // refusal can't come from a root mismatch.
    query.query = Json::object();
    ListSpec dropped;
    dropped.roots = {{"/Users/u/B/file.txt", false}};
    for (const ListSpec& spec : {twoRoots, query, dropped}) {
        auto [list, error] = attach(spec);
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, HistoryError::notAFolderScan(list));
    }

    ListSpec elsewhere;
    elsewhere.roots = {{"/Users/u/A", true}};
    auto [other, mismatch] = attach(elsewhere);
    ASSERT_TRUE(mismatch);
    // The arguments after the list are the tracked folder's path and then the list's root;
    // swapping them would reverse the message.
    EXPECT_EQ(*mismatch, HistoryError::rootMismatch(other, "/Users/u/B", "/Users/u/A"));

    ListSpec images;
    images.roots = {{"/Users/u/B", true}};
    // Two settings now differ from the folder's profile. The kind filter changes which files are
    // listed and is reported; checksums add detail to the same files and are left out of the
    // differences.
    images.profile->kindFilter = KindFilter::image;
    images.profile->calculateChecksums = true;
    auto [imageList, settings] = attach(images);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->differences(),
              std::vector<ScanSettingDifference>{ScanSettingDifference::kindFilter});
    // A refused attach must leave the list without a folder.
    EXPECT_FALSE(listFolder(imageList).has_value());

    // Details-only differences and a missing profile are accepted.
    ListSpec checksums = images;
    // Undoing the filter leaves checksums as the one setting that differs, which does not stop the
    // attach.
    checksums.profile->kindFilter = KindFilter::any;
    ListID withChecksums = writeList(checksums);
    store->history().attachList(withChecksums, f);
    EXPECT_EQ(listFolder(withChecksums), f.rawValue);
    ListSpec noProfile = images;
    noProfile.profile.reset();
    ListID unknown = writeList(noProfile);
    store->history().attachList(unknown, f);
    // The two accepted lists are linked, and none of the refused ones above were.
    EXPECT_EQ(ids(store->history().snapshots(f)).size(), 2u);

    // The folder is checked first, then the list.
    EXPECT_EQ(
        *historyErrorOf([&] { store->history().attachList(ListID(999), TrackedFolderID(99)); }),
        HistoryError::trackedFolderNotFound(TrackedFolderID(99)));
    // With an existing folder the check goes on to the list, and a missing list is reported as a
    // FileStoreError, not as a HistoryError.
    EXPECT_EQ(*storeErrorOf([&] { store->history().attachList(ListID(999), f); }),
              FileStoreError::listNotFound(ListID(999)));
    ListID gone = writeList(checksums);
    // The row is still in the table, but a list in state 3 is treated like one that does not
    // exist.
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(gone.rawValue));
    EXPECT_EQ(*storeErrorOf([&] { store->history().attachList(gone, f); }),
              FileStoreError::listNotFound(gone));
}

TEST_F(Snapshots, LinkingAndUnlinking) {
    TrackedFolderID f = insertFolder("/somewhere/else");
    // Linking does not look at the list: another root, still scanning.
    ListSpec scanning;
    scanning.state = State::scanning;
    ListID list = writeList(scanning);
    store->history().linkList(list, f);
    EXPECT_EQ(ids(store->history().snapshots(f)), std::vector<ListID>{list});

    // Linking skips the checks on root, settings and state that attachList makes, but both ends
    // still have to exist.
    EXPECT_EQ(*historyErrorOf([&] { store->history().linkList(list, TrackedFolderID(99)); }),
              HistoryError::trackedFolderNotFound(TrackedFolderID(99)));
    EXPECT_EQ(*storeErrorOf([&] { store->history().linkList(ListID(999), f); }),
              FileStoreError::listNotFound(ListID(999)));

    // Unlinking removes the connection and keeps the list: its info can still be read afterwards,
    // now without a folder.
    store->history().unlinkList(list);
    EXPECT_TRUE(store->history().snapshots(f).empty());
    EXPECT_FALSE(store->lists().info(list).trackedFolderID.has_value());
    EXPECT_EQ(*storeErrorOf([&] { store->history().unlinkList(ListID(999)); }),
              FileStoreError::listNotFound(ListID(999)));
}

TEST_F(Snapshots, RetentionPrunesTheOldestUnsavedScans) {
    TrackedFolderID f = insertFolder("/r");
    std::vector<ListID> finished;
    // Twelve finished scans dated 100 to 111. Ten of them stay, so the scans at 100 and 101 have
    // to go.
    for (int i = 0; i < 12; ++i) finished.push_back(snapshot(f, 100 + i));
    // The saved scan at 50 and the running one at 10 are older than all the finished ones. Pruning
    // by date alone would take these two first; instead they are neither pruned nor counted
    // against the limit.
    ListID saved = snapshot(f, 50, State::finished, true);
    ListID running = snapshot(f, 10, State::scanning);

    std::vector<ListID> pruned = store->history().applyRetention(f, false);
    // Newest first: the second oldest, then the oldest.
    EXPECT_EQ(pruned, (std::vector<ListID>{finished[1], finished[0]}));
    // With false as the second argument the pruned lists are just marked. They keep their link to
    // the folder, although snapshots() no longer returns them.
    for (ListID id : pruned) {
        EXPECT_EQ(listState(id), kListStateDeleted);
        EXPECT_EQ(listFolder(id), f.rawValue);
    }
    std::vector<ListID> left = ids(store->history().snapshots(f));
    // Fourteen scans less the two pruned: ten finished, the saved one and the running one.
    EXPECT_EQ(left.size(), 12u);
    EXPECT_NE(std::find(left.begin(), left.end(), saved), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), running), left.end());

    // Nothing more to prune; the marked lists wait for a purge.
    EXPECT_TRUE(store->history().applyRetention(f, true).empty());
    // Lets any purge end before the state is read, so the check can't pass merely because a purge
    // had not got to the list yet.
    store->lists().waitForBackgroundPurge();
    EXPECT_EQ(listState(finished[0]), kListStateDeleted);
    EXPECT_TRUE(
        historyErrorOf([&] { store->history().applyRetention(TrackedFolderID(99), true); }));
}

TEST_F(Snapshots, RetentionKeepsAtLeastTwoAndCountsCancelledScans) {
    struct Case {
        // Values below 2 act as 2. A limit of 1 with four finished scans therefore prunes two, and
        // -3 with two scans prunes none.
        int64_t retention;
        std::vector<State> scans;  // oldest first
        size_t pruned;
    };
    // In the fifth row the cancelled scans count like finished ones: four scans against a limit of
    // 3 prune one. In the last row the running scan is not counted, so three cancelled scans
    // against a limit of 2 also prune one.
    const Case cases[] = {
        {1, {State::finished, State::finished, State::finished, State::finished}, 2},
        {0, {State::finished, State::finished, State::finished}, 1},
        {-3, {State::finished, State::finished}, 0},
        {3, {State::finished, State::finished, State::finished}, 0},
        {3, {State::cancelled, State::finished, State::cancelled, State::finished}, 1},
        {2, {State::cancelled, State::cancelled, State::cancelled, State::scanning}, 1},
    };
    // Each round inserts a new folder at the same path. Scans left from earlier rounds belong to
    // other folder ids and do not disturb the count.
    for (const Case& c : cases) {
        // Stored directly: the setters never store less than 2.
        TrackedFolderID f =
            insertFolder("/r", std::nullopt, std::nullopt, profileNamed("Default"), 0, c.retention);
        std::vector<ListID> lists;
        for (size_t i = 0; i < c.scans.size(); ++i)
            lists.push_back(snapshot(f, 100 + double(i), c.scans[i]));
        std::vector<ListID> pruned = store->history().applyRetention(f, true);
        ASSERT_EQ(pruned.size(), c.pruned) << c.retention;
        // The pruned ids come newest first and the lists were written oldest first, so the last
        // pruned id has to be the first list. The condition keeps back() from being called on an
        // empty vector.
        if (c.pruned) EXPECT_EQ(pruned.back(), lists.front()) << c.retention;
        // The purge runs in the background after applyRetention has returned, so the rows can be
        // checked once it has ended. An empty listState means that the row is gone.
        store->lists().waitForBackgroundPurge();
        // Purged at once when asked for.
        for (ListID id : pruned) EXPECT_FALSE(listState(id).has_value());
    }
}

TEST_F(Snapshots, RetentionWithNothingToPruneStartsNoPurge) {
    TrackedFolderID f =
        insertFolder("/r", std::nullopt, std::nullopt, profileNamed("Default"), 0, 3);
    for (int i = 0; i < 3; ++i) snapshot(f, 100 + i);
    // This list belongs to no folder. A purge removes every list in state 3, whoever marked it, so
    // its survival shows that none was started.
    ListID marked = writeList(ListSpec{});
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(marked.rawValue));
    EXPECT_TRUE(store->history().applyRetention(f, true).empty());
    store->lists().waitForBackgroundPurge();
    EXPECT_EQ(listState(marked), kListStateDeleted);
}

TEST_F(Snapshots, UnreadableFolders) {
    auto writer = store->lists().makeListWriter("List", profileNamed("P"), {FilePath("/r")},
                                                std::nullopt, "test", TimePoint::now());
    // One path has a trailing slash, which is gone when the list is read back; the order stays as
    // given.
    writer->setUnreadableFolders({"/r/locked/", "/r/other"});
    ListID list = writer->listID();
    writer->finish();
    EXPECT_EQ(store->history().unreadableFolders(list),
              (std::vector<std::string>{"/r/locked", "/r/other"}));

    // A stored value counts as a whole or not at all. In the last case the number 3 makes the
    // array invalid, so the result is empty and not just \"/a\".
    for (const char* stored : {"NULL", "'not json'", "'[1, 2]'", "'{\"a\": 1}'", "'[\"/a\", 3]'"}) {
        // Without a WHERE clause this changes every list, which is fine here because the library
        // holds just the one.
        execute(std::string("UPDATE list SET unreadable = ") + stored);
        EXPECT_TRUE(store->history().unreadableFolders(list).empty()) << stored;
    }
    // A damaged column reads as no folders, but a missing list is an error, and so is a list in
    // state 3 below.
    EXPECT_EQ(*storeErrorOf([&] { store->history().unreadableFolders(ListID(999)); }),
              FileStoreError::listNotFound(ListID(999)));
    execute("UPDATE list SET state = 3");
    EXPECT_TRUE(storeErrorOf([&] { store->history().unreadableFolders(list); }));
}

}  // namespace
}  // namespace kel

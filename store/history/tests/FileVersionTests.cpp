// A file followed through a tracked folder's snapshots: the identity route
// (moves found), the path route (moves followed where the comparison finds
// them), the change rules in
// their order, unreadable folders telling unknown from removed, paths that
// are not UTF-8, the errors, and the per-snapshot identity index that keeps
// the identity lookup off the snapshot's whole row range.
#include "store/diff/ChangeWording.h"
#include "store/diff/DiffEngine.h"
#include "store/history/FileVersions.h"
#include "store/history/tests/SnapshotRowsSupport.h"
#include "store/library/IdentityIndex.h"
#include "store/types/ListStates.h"

namespace kel {
namespace {

using testing::HistoryStoreTest;
using testing::SnapshotRow;
using testing::SnapshotSpec;
using testing::writeSnapshot;
using CT = ChangeType;
using Changes = std::vector<std::optional<ChangeType>>;

class FileVersionTest : public HistoryStoreTest {
  protected:
    // `tracked` is the folder at /r that scans() links its snapshots to. The base class is set up
    // first because insertFolder writes to the store.
    void SetUp() override {
        HistoryStoreTest::SetUp();
        tracked = insertFolder("/r");
    }

    // One snapshot of the tracked folder per row table, a day apart.
    std::vector<ListID> scans(const std::vector<std::vector<SnapshotRow>>& tables,
                              const std::vector<std::vector<std::string>>& unreadable = {}) {
        std::vector<ListID> out;
        // Creation times are 100, 86500, 172900 and so on. Rising times give the snapshots a
        // definite order, so index i in the returned ids and in the versions means the same scan.
        for (size_t i = 0; i < tables.size(); ++i) {
            SnapshotSpec spec{tables[i], "/r", 100.0 + 86400.0 * double(i)};
            spec.folder = tracked;
            // `unreadable` may be shorter than `tables`; scans beyond its end have no unreadable
            // folders.
            if (i < unreadable.size()) spec.unreadable = unreadable[i];
            out.push_back(writeSnapshot(store, spec));
        }
        return out;
    }

    static Changes changes(const std::vector<FileVersion>& versions) {
        Changes out;
        for (const FileVersion& v : versions) out.push_back(v.change);
        return out;
    }
    // Tells which snapshots hold a row for the file, separately from the change, since a missing
    // change can stand beside a row or beside none.
    static std::vector<bool> found(const std::vector<FileVersion>& versions) {
        std::vector<bool> out;
        for (const FileVersion& v : versions) out.push_back(v.row.has_value());
        return out;
    }

    TrackedFolderID tracked;
};

// Inode 7 ties the three rows together. In the second scan the file is row 1, behind `other`, so
// neither its old path nor its old row number would find it.
TEST_F(FileVersionTest, IdentityRouteFollowsARename) {
    std::vector<ListID> lists = scans({
        {{"a.txt", 10, 1, std::nullopt, 7}},
        {{"other", 1, 1, std::nullopt, 8}, {"b.txt", 10, 1, std::nullopt, 7}},
        {{"b.txt", 12, 2, std::nullopt, 7}},
    });
    std::vector<FileVersion> v = fileVersions(store->library(), RowID(lists[2], 0));
    // Stops the test here on a wrong size, as the lines below index into the vector.
    ASSERT_EQ(v.size(), 3u);
    // The first version has nothing before it and so no change. The second differs in path alone,
    // which is a move; the third keeps b.txt but goes from size 10 to 12, which is a modification.
    EXPECT_EQ(changes(v), (Changes{std::nullopt, CT::moved, CT::modified}));
    EXPECT_EQ(v[0].snapshot.id, lists[0]);
    EXPECT_EQ(v[0].path->bytes(), "a.txt");
    EXPECT_EQ(v[1].row, RowID(lists[1], 1));
    EXPECT_EQ(v[1].path->bytes(), "b.txt");
    EXPECT_EQ(v[2].record->size(), 12);
}

// These rows have neither inode nor checksum, so nothing links a.txt to b.txt, although size and
// date agree.
TEST_F(FileVersionTest, PathRouteDoesNotFollowMoves) {
    std::vector<ListID> lists = scans({
        {{"a.txt", 10, 1}},
        {{"b.txt", 10, 1}},
        {{"b.txt", 12, 2}},
    });
    std::vector<FileVersion> v = fileVersions(store->library(), RowID(lists[2], 0));
    EXPECT_EQ(found(v), (std::vector<bool>{false, true, true}));
    // b.txt has no row in the first scan, so it counts as added in the second.
    EXPECT_EQ(changes(v), (Changes{std::nullopt, CT::added, CT::modified}));
    EXPECT_FALSE(v[0].record || v[0].path);

    // The leading slash does not stop the path from being matched below the scanned folder. The
    // last entry is empty because a.txt is absent from both the second and the third scan.
    std::vector<FileVersion> a = fileVersionsByPath(store->library(), "/a.txt", tracked);
    EXPECT_EQ(changes(a), (Changes{std::nullopt, CT::removed, std::nullopt}));
}

// Without identities the path route follows a file back through the moves
// the comparison finds by content, and words each change as the comparison
// does.
TEST_F(FileVersionTest, PathRouteFollowsTheMovesTheComparisonFinds) {
    // Checksum 5 links the first four rows. The steps are a new name, a new folder, a new date,
    // and finally new content with checksum 6.
    std::vector<ListID> lists = scans({
        {{"a.txt", 10, 1, 5}},
        {{"b.txt", 10, 1, 5}},
        {{"d/b.txt", 10, 1, 5}},
        {{"d/b.txt", 10, 2, 5}},
        {{"d/b.txt", 12, 3, 6}},
    });
    std::vector<FileVersion> v = fileVersions(store->library(), RowID(lists[4], 0));
    EXPECT_EQ(found(v), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(changes(v),
              (Changes{std::nullopt, CT::moved, CT::moved, CT::modified, CT::modified}));
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].path->bytes(), "a.txt");
    std::vector<std::string> words;
    // The first version has no predecessor, so it gets a null pointer and an empty word.
    for (size_t i = 0; i < v.size(); ++i)
        words.push_back(versionChangeWord(v[i], i ? &v[i - 1] : nullptr));
    // The words are finer than the change types: a new name in the same folder and a new folder
    // are both `moved`, and a new date with an equal checksum is `modified` just like new content.
    EXPECT_EQ(words, (std::vector<std::string>{"", "Renamed", "Moved", "Touched", "Modified"}));

    // The comparison of the first two scans says the same.
    DiffResultPtr diff = store->diff().compare(lists[0], lists[1], DiffOptions());
    // One entry means that the comparison pairs a.txt with b.txt instead of listing a removal and
    // an addition.
    ASSERT_EQ(diff->entries.size(), 1u);
    EXPECT_EQ(changeBadge(diff->entries[0]), "Renamed");
}

TEST_F(FileVersionTest, RecordsThatDoNotAllowTheIdentityRouteTakeThePath) {
    // The row has an inode, but its volume is not local, so fileVersions goes by the path a.txt
    // and finds it unchanged.
    SnapshotRow remote{"a.txt", 10, 1, std::nullopt, 7};
    remote.local = false;
    SnapshotRow noUUID{"b.txt", 10, 1, std::nullopt, 8};
    noUUID.uuid.clear();
    std::vector<ListID> lists = scans({{remote}, {remote}});
    EXPECT_EQ(changes(fileVersions(store->library(), RowID(lists[1], 0))),
              (Changes{std::nullopt, CT::unchanged}));
    // On the identity route the remote volume matches no local entry.
    EXPECT_EQ(found(fileVersionsByIdentity(store->library(), tracked, 7, "VOL-1", true)),
              (std::vector<bool>{false, false}));
    // Dropping the demand for a local volume is enough to find the same rows by inode and UUID.
    EXPECT_EQ(found(fileVersionsByIdentity(store->library(), tracked, 7, "VOL-1", false)),
              (std::vector<bool>{true, true}));
    // Without a UUID the inode alone does not match a row on VOL-1, even when the volume need not
    // be local.
    EXPECT_EQ(found(fileVersionsByIdentity(store->library(), tracked, 7, std::nullopt, false)),
              (std::vector<bool>{false, false}));
}

TEST_F(FileVersionTest, MissingFromTheMiddleSnapshot) {
    std::vector<ListID> lists = scans({
        {{"d/a.txt", 10, 1}},
        {{"d/other.txt", 10, 1}},
        {{"d/a.txt", 10, 1}},
    });
    // Each version is compared with the snapshot directly before it. The third scan therefore says
    // `added`, although its row equals the one in the first.
    EXPECT_EQ(changes(fileVersionsByPath(store->library(), "d/a.txt", tracked)),
              (Changes{std::nullopt, CT::removed, CT::added}));
}

TEST_F(FileVersionTest, UnreadableFoldersMakeAMissingFileUnknown) {
    struct Case {
        std::vector<std::string> unreadable;
        ChangeType expected;
    };
    // Entries are absolute, so the file to cover is /r/d/a.txt. Matching goes by whole path
    // components: /r/do and /r/d/a share leading characters with it but are not folders above it.
    const std::vector<Case> cases = {
        {{"/r/d"}, CT::unknown},        // its folder
        {{"/r"}, CT::unknown},          // an ancestor
        {{""}, CT::unknown},            // an empty entry covers everything
        {{"/r/d/a.txt"}, CT::unknown},  // the path itself
        {{"/r/do"}, CT::removed},       // a sibling sharing the prefix
        {{"/r/d/a"}, CT::removed},     {{}, CT::removed},
    };
    for (const Case& c : cases) {
        // A library per case leaves exactly two snapshots to compare. The tracked folder must be
        // inserted again, since the old id belongs to the previous library.
        testing::TemporaryFolder own;
        store = FileStore::open(own.file("Library.sqlite"), testing::testOptions());
        tracked = insertFolder("/r");
        // The entries belong to the second scan, the one that lacks the file.
        scans({{{"d/a.txt", 10, 1}}, {{"d/b.txt", 10, 1}}}, {{}, c.unreadable});
        EXPECT_EQ(changes(fileVersionsByPath(store->library(), "d/a.txt", tracked)),
                  (Changes{std::nullopt, c.expected}))
            << (c.unreadable.empty() ? "(none)" : c.unreadable[0]);
        // `store` is a member and would outlive `own`, so the library is closed before its folder
        // goes away at the end of the pass.
        store.reset();
    }
}

TEST_F(FileVersionTest, ChangeRulesInOrder) {
    struct Case {
        SnapshotRow before, after;
        std::optional<ChangeType> expected;
        const char* why;
    };
    // A checksum on one side is ignored, whereas a size or date on one side counts as a
    // modification. Equal checksums do not hide a new date: dates 1 and 2 with checksum 5 on both
    // sides are `modified`.
    const std::vector<Case> cases = {
        {{"a", 10, 1, 5}, {"a", 10, 1, 5}, CT::unchanged, "equal checksums"},
        {{"a", 10, 1, 5}, {"a", 10, 1, 6}, CT::modified, "different checksums"},
        {{"a", 10, 1, 5}, {"a", 10, 1}, CT::unchanged, "a checksum on one side only"},
        {{"a", 10, 1}, {"a", 11, 1}, CT::modified, "sizes"},
        {{"a", 10, 1}, {"a", std::nullopt, 1}, CT::modified, "a size on one side only"},
        {{"a", 10, 1, 5}, {"a", 10, 2, 5}, CT::modified, "dates"},
        {{"a", 10, std::nullopt}, {"a", 10, 1}, CT::modified, "a date on one side only"},
    };
    for (const Case& c : cases) {
        std::optional<FileRecord> before = testing::snapshotRecord(0, {}, c.before);
        std::optional<FileRecord> after = testing::snapshotRecord(0, {}, c.after);
        // Both records exist in these cases, so versionChange must decide without asking for the
        // unreadable folders; a call fails the test.
        auto noRead = []() -> std::vector<std::string> {
            ADD_FAILURE() << "unreadable folders read";
            return {};
        };
        EXPECT_EQ(versionChange(false, before, after, true, noRead), c.expected) << c.why;
        // For the first snapshot the result is empty whatever the records say.
        EXPECT_EQ(versionChange(true, before, after, true, noRead), std::nullopt) << c.why;
    }
    std::optional<FileRecord> none;
    std::optional<FileRecord> some = testing::snapshotRecord(0, {}, {"a", 1});
    std::optional<FileRecord> moved = testing::snapshotRecord(0, {}, {"b", 1});
    // This one may be called: a missing file makes versionChange ask, and an empty answer leaves
    // it `removed`, not `unknown`.
    auto noRead = []() -> std::vector<std::string> { return {}; };
    EXPECT_EQ(versionChange(false, none, none, true, noRead), std::nullopt);
    EXPECT_EQ(versionChange(false, none, some, true, noRead), CT::added);
    EXPECT_EQ(versionChange(false, some, none, true, noRead), CT::removed);
    EXPECT_EQ(versionChange(false, some, moved, true, noRead), CT::moved);
    // With the fourth argument false a different path is not reported as a move, and the otherwise
    // equal records count as unchanged.
    EXPECT_EQ(versionChange(false, some, moved, false, noRead), CT::unchanged);
}

// Two rows share inode 7 in the first scan. The lookup takes neither rather than pick one, so the
// file appears as added in the second scan.
TEST_F(FileVersionTest, ANonUniqueFileNumberFindsNoRow) {
    std::vector<ListID> lists = scans({
        {{"a", 10, 1, std::nullopt, 7}, {"b", 10, 1, std::nullopt, 7}},
        {{"a", 10, 1, std::nullopt, 7}},
    });
    std::vector<FileVersion> v = fileVersions(store->library(), RowID(lists[1], 0));
    EXPECT_EQ(found(v), (std::vector<bool>{false, true}));
    EXPECT_EQ(changes(v), (Changes{std::nullopt, CT::added}));
}

TEST_F(FileVersionTest, PathsThatAreNotUTF8) {
    const std::string name = "caf\xE9.txt";
    const std::string twin = "caf\xE8.txt";  // the same lossy text
    // The rows change places between the scans, so a match by row number or by lossy text could
    // return the twin. Size 10 below, not 20, shows that the raw bytes were compared.
    std::vector<ListID> lists = scans({
        {{"x\xFF/" + name, 10, 1}, {"x\xFF/" + twin, 20, 1}},
        {{"x\xFF/" + twin, 20, 1}, {"x\xFF/" + name, 11, 1}},
    });
    std::vector<FileVersion> v = fileVersions(store->library(), RowID(lists[1], 1));
    EXPECT_EQ(found(v), (std::vector<bool>{true, true}));
    EXPECT_EQ(changes(v), (Changes{std::nullopt, CT::modified}));
    EXPECT_EQ(v[0].record->size(), 10);
    EXPECT_EQ(v[0].path->bytes(), "x\xFF/" + name);
}

TEST_F(FileVersionTest, Errors) {
    const ListID plain = testing::HistoryStoreTest::writeList({});
    std::optional<HistoryError> e =
        testing::historyErrorOf([&] { fileVersions(store->library(), RowID(plain, 0)); });
    ASSERT_TRUE(e);
    // The list exists but is linked to no tracked folder, so there is no series of snapshots to
    // follow.
    EXPECT_EQ(e->kind(), HistoryError::Kind::notAFolderScan);

    std::vector<ListID> lists = scans({{{"a", 1}}});
    std::optional<FileStoreError> missing =
        testing::storeErrorOf([&] { fileVersions(store->library(), RowID(lists[0], 99)); });
    ASSERT_TRUE(missing);
    // A row number past the end is reported as the list not being found, with the id of the list
    // that does exist.
    EXPECT_EQ(*missing, FileStoreError::listNotFound(lists[0]));
    EXPECT_TRUE(
        testing::storeErrorOf([&] { fileVersions(store->library(), RowID(ListID(999), 0)); }));

    std::optional<HistoryError> gone = testing::historyErrorOf(
        [&] { fileVersionsByPath(store->library(), "a", TrackedFolderID(4242)); });
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->kind(), HistoryError::Kind::trackedFolderNotFound);
}

// The rows still lie under /r while the second list now claims another root, so no path below the
// root can be derived. The first snapshot finds nothing either, although its own root is intact.
TEST_F(FileVersionTest, ARecordOutsideItsRootFindsNoRows) {
    std::vector<ListID> lists = scans({{{"a", 1}}, {{"a", 1}}});
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET roots = ? WHERE id = ?", "[\"file:///elsewhere/\"]",
              lists[1].rawValue);
    });
    std::vector<FileVersion> v = fileVersions(store->library(), RowID(lists[1], 0));
    EXPECT_EQ(found(v), (std::vector<bool>{false, false}));
}

// ---- The identity index ----

class IdentityIndexTest : public FileVersionTest {
  protected:
    bool hasIndex(ListID list) {
        return count("SELECT count(*) FROM sqlite_master WHERE name = '" + identityIndexName(list) +
                     "'") == 1;
    }
};

TEST_F(IdentityIndexTest, SnapshotsGetOnePlainListsDoNot) {
    std::vector<ListID> lists = scans({{{"a", 1, 1, std::nullopt, 7}}});
    EXPECT_TRUE(hasIndex(lists[0]));
    const ListID plain = writeList({});
    EXPECT_FALSE(hasIndex(plain));
    // Linked later, it gets one; its name is a per-list index name.
    store->history().linkList(plain, tracked);
    EXPECT_TRUE(hasIndex(plain));
    // The list id can be read back from the index name.
    EXPECT_EQ(Lists::listOfIndexName(identityIndexName(plain)), plain.rawValue);
    store->lists().discardList(plain);
    EXPECT_FALSE(hasIndex(plain));
}

TEST_F(IdentityIndexTest, AdoptedListsGetOne) {
    const ListID plain = writeList({});
    // Without this the last check could pass on an index that was there before the adoption.
    ASSERT_FALSE(hasIndex(plain));
    ASSERT_EQ(store->history().trackList(1).size(), 1u);
    EXPECT_TRUE(hasIndex(plain));
}

TEST_F(IdentityIndexTest, AScanStillWritingGetsItWhenItEnds) {
    SnapshotSpec spec{{{"a", 1, 1, std::nullopt, 7}}};
    spec.folder = tracked;
    spec.state = KelvaneInfo::State::scanning;
    // writeSnapshot links the list but neither finishes nor cancels it, so linking a running scan
    // must not create the index yet. The cancelled copy below shows that finishing is not the only
    // end that does.
    const ListID list = writeSnapshot(store, spec);
    EXPECT_FALSE(hasIndex(list));
    SnapshotSpec cancelled = spec;
    cancelled.state = KelvaneInfo::State::cancelled;
    EXPECT_TRUE(hasIndex(writeSnapshot(store, cancelled)));
}

TEST_F(IdentityIndexTest, TheLookupUsesIt) {
    std::vector<ListID> lists = scans({{{"a", 1, 1, std::nullopt, 7}}});
    // SQLite returns the plan without running the query. Column 3 of each plan row is its
    // description, which names the index in use.
    std::string plan = store->performRead([&](db::Connection& c) {
        db::StatementLease s =
            c.query("EXPLAIN QUERY PLAN SELECT id FROM file WHERE " + listRangeCondition(lists[0]) +
                        " AND inode = ? AND vol = ? LIMIT 2",
                    int64_t(7), int64_t(0));
        std::string all;
        while (s.step()) all += s.row().text(3) + "\n";
        return all;
    });
    EXPECT_NE(plan.find(identityIndexName(lists[0])), std::string::npos) << plan;
}

TEST_F(IdentityIndexTest, ExistingSnapshotsGetItOnOpening) {
    std::vector<ListID> lists = scans({{{"a", 1, 1, std::nullopt, 7}}});
    // Dropping the index and forgetting the migration puts the library in the state of one that
    // has yet to be migrated, so opening it must build the index for snapshots already stored.
    execute("DROP INDEX " + identityIndexName(lists[0]));
    execute("DELETE FROM kel_migration WHERE identifier = 'snapshot-identity-index'");
    // Closes the library before the same file is opened again.
    store.reset();
    store = FileStore::open(folder.file("Library.sqlite"), testing::testOptions());
    EXPECT_TRUE(hasIndex(lists[0]));
}

}  // namespace
}  // namespace kel

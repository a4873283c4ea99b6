// Comparing two stored scans: the checks that refuse a comparison, the
// warnings in their order, pairing by path, identity and content, unpaired
// rows in unreadable folders and after a stopped scan, and the stored forms
// the engine reads (volume order, exact path bytes, sizes and checksums).
#include <cstdio>

// Tables of items name only the fields that matter; the rest stay empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "model/Text.h"
#include "store/diff/DiffEngine.h"
#include "testing/HistoryTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::HistoryStoreTest;
using D = ChangeDetail;
using State = KelvaneInfo::State;

// One row of a scan, by its path below the scanned folder (or absolute).
struct Row {
    std::string path;
    std::optional<int64_t> size;
    // Seconds passed to TimePoint::fromReferenceSeconds, as is created below. When empty, scan()
    // sets no date on the record.
    std::optional<double> date;
    std::optional<uint64_t> sha;  // the checksum's last digits; the rest are 0
    std::optional<uint64_t> inode;
    std::optional<double> created;
    bool folder = false;
    // Reaches the store only together with an inode, since scan() builds an identity from the two.
    // A row without an inode has no identity, whatever this says.
    std::string uuid = "VOL-1";
};

// A folder has no size, dates or checksum here, so only its path, its inode or the files below it
// can pair it.
Row folderRow(std::string path, std::optional<uint64_t> inode = std::nullopt) {
    Row r{std::move(path)};
    r.folder = true;
    r.inode = inode;
    return r;
}

// Pads to the 64 hex digits of a SHA-256: 48 zeros, then 16 digits for the number. hexDigest(10)
// ends in "0a". The buffer's 65th byte holds the terminating null.
std::string hexDigest(uint64_t last) {
    char text[65];
    std::snprintf(text, sizeof text, "%048d%016llx", 0, static_cast<unsigned long long>(last));
    return text;
}

// The default profile of both scans in a test, so settings never differ unless a test changes one.
// A test that wants a settings warning alters a copy of this.
ScanProfile checksumProfile() {
    ScanProfile p;
    p.name = "Audit";
    p.calculateChecksums = true;
    return p;
}

// The order of the fields matters: tests fill them by position, as in {{{"a", 1}}, "/r",
// State::cancelled}. A new field belongs at the end, or those initialisers change meaning.
struct Scan {
    std::vector<Row> rows;
    std::string root = "/r";
    State state = State::finished;
    std::optional<ScanProfile> profile = checksumProfile();
    std::vector<std::string> unreadable;
    std::vector<std::string> moreRoots;
};

class DiffEngineTest : public HistoryStoreTest {
  protected:
    // Writes the scan through the store's own list writer and returns its list. Row ids count up
    // from 0 in the order of rows, so RowID(list, 1) is the second row. Each entry in moreRoots
    // puts one file ahead of them and shifts the ids by one.
    ListID scan(const Scan& s) {
        std::vector<FilePath> roots{FilePath(s.root)};
        ScanStructure structure;
        structure.roots.push_back({FilePath(s.root), true});
        for (const std::string& r : s.moreRoots) {
            roots.emplace_back(r);
            structure.roots.push_back({FilePath(r), true});
        }
        structure.unreadableFolders = s.unreadable;
        auto writer = store->lists().makeListWriter("Scan", s.profile, roots, std::nullopt, "test",
                                                    TimePoint::fromReferenceSeconds(100));
        writer->addStructure(structure);
        std::vector<FileRecord> batch;
        int64_t id = 0;
        for (const std::string& r : s.moreRoots)
            batch.push_back(fileRecord(id++, r + "/file", r, 1));
        for (const Row& row : s.rows) {
            // A path that starts with a slash is taken as it stands; others go below the root. The
            // root "/" adds no second slash, so "etc/x" becomes "/etc/x" and not "//etc/x".
            std::string full = row.path.starts_with("/")
                                   ? row.path
                                   : (s.root == "/" ? "/" : s.root + "/") + row.path;
            FileRecord r = fileRecord(id++, full, s.root, row.size,
                                      row.folder ? FileKind::folder : FileKind::text);
            // As a scan stores it: the path cell is text, the URL the bytes.
            r.setValue(ColumnID::path, CellValue::text(lossyUtf8(full)));
            // Like the path cell, the name cell loses invalid bytes, so "caf\xE9" and "caf\xE8"
            // can end up as the same text. Only the URL still tells them apart.
            r.setValue(ColumnID::name, CellValue::text(lossyUtf8(r.url.lastComponent())));
            r.isDirectory = row.folder;
            if (row.date)
                r.setValue(ColumnID::date,
                           CellValue::date(TimePoint::fromReferenceSeconds(*row.date)));
            if (row.created)
                r.setValue(ColumnID::dateCreated,
                           CellValue::date(TimePoint::fromReferenceSeconds(*row.created)));
            if (row.sha) r.setValue(ColumnID::sha256, CellValue::text(hexDigest(*row.sha)));
            if (row.inode) r.identity = FileIdentity{*row.inode, row.uuid, true};
            batch.push_back(std::move(r));
        }
        writer->appendBatch(batch);
        ListID list = writer->listID();
        // State::scanning takes neither branch: the list is left without finish or cancel, which
        // is how tests get a scan that is still running.
        if (s.state == State::finished) writer->finish();
        if (s.state == State::cancelled) writer->cancel(true);
        return list;
    }

    // With no options given, the engine's defaults apply: moves are detected, folder rows are
    // included and a settings mismatch only warns.
    DiffResultPtr diff(ListID base, ListID target, DiffOptions options = {}) {
        return store->diff().compare(base, target, options);
    }

    // "path change detail" per entry, in result order.
    static std::vector<std::string> lines(const DiffResult& r) {
        std::vector<std::string> out;
        for (const ChangeEntry& e : r.entries) {
            std::string line = std::string(e.path()) + " " + std::string(rawValue(e.change)) + " " +
                               std::to_string(e.detail.rawValue);
            if (e.previousPath()) line += " from " + std::string(*e.previousPath());
            out.push_back(line);
        }
        return out;
    }
    // Keeps the order of the summary, which tests compare exactly, and drops the payloads such as
    // the folder counts.
    static std::vector<DiffWarning::Kind> warningKinds(const DiffResult& r) {
        std::vector<DiffWarning::Kind> out;
        for (const DiffWarning& w : r.summary.warnings) out.push_back(w.kind);
        return out;
    }
};

using Lines = std::vector<std::string>;
using K = DiffWarning::Kind;

// The base has the stricter rule: a cancelled base is refused, while a cancelled target is
// compared (see CancelledTargetLeavesUnpairedBaseRowsUnknown). Only a target that is still
// scanning is refused.
TEST_F(DiffEngineTest, BaseMustBeFinished) {
    ListID target = scan({{{"a", 1}}});
    for (State state : {State::cancelled, State::scanning}) {
        ListID base = scan({{{"a", 1}}, "/r", state});
        auto error = testing::historyErrorOf([&] { diff(base, target); });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, HistoryError::baseNotComparable(base, state));
    }
    ListID stillScanning = scan({{{"a", 1}}, "/r", State::scanning});
    auto error = testing::historyErrorOf([&] { diff(target, stillScanning); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, HistoryError::targetStillScanning(stillScanning));

    // An unknown list fails with the store's own error, not with a HistoryError, so callers have
    // two error types to handle.
    auto missing = testing::storeErrorOf([&] { diff(ListID(99), target); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, FileStoreError::listNotFound(ListID(99)));
}

// The list with two roots is refused on either side, and the error names that list rather than the
// side it was given on.
TEST_F(DiffEngineTest, EachListMustScanOneFolder) {
    ListID one = scan({{{"a", 1}}});
    Scan two{{{"a", 1}}};
    two.moreRoots = {"/s"};
    ListID twoRoots = scan(two);
    auto error = testing::historyErrorOf([&] { diff(one, twoRoots); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, HistoryError::notAFolderScan(twoRoots));
    error = testing::historyErrorOf([&] { diff(twoRoots, one); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, HistoryError::notAFolderScan(twoRoots));
}

TEST_F(DiffEngineTest, ComparedWithItselfEverythingIsUnchanged) {
    ListID list = scan({{{"a", 1, 5, 1}, {"b/c", 2, 5, 2}, {"b/d", 3, 5, 3}}});
    DiffResultPtr r = diff(list, list);
    EXPECT_TRUE(r->entries.empty());
    EXPECT_TRUE(r->folders.empty());
    // Count, bytes and delta: three rows of 1 + 2 + 3 = 6 bytes, with no change in size. Unchanged
    // rows are totalled even though they make no entries by default.
    EXPECT_EQ(r->summary.unchanged(), (ChangeTotals{3, 6, 0}));
    EXPECT_EQ(r->summary.baseBytes, 6);
    EXPECT_EQ(r->summary.targetBytes, 6);
    // No row has an inode, hence this one warning. Every row has a checksum, so noChecksums stays
    // away.
    EXPECT_EQ(warningKinds(*r), (std::vector<K>{K::noFileIdentity}));
    DiffOptions all;
    all.includeUnchanged = true;
    EXPECT_EQ(diff(list, list, all)->entries.size(), 3u);
}

TEST_F(DiffEngineTest, PathPairsAddedAndRemoved) {
    ListID base = scan({{{"same", 1, 5, 1}, {"edited", 2, 5, 2}, {"gone", 3, 5, 3}}});
    ListID target = scan({{{"same", 1, 5, 1}, {"edited", 2, 5, 9}, {"new", 4, 5, 4}}});
    DiffOptions noMoves;
    noMoves.detectMoves = false;
    DiffResultPtr r = diff(base, target, noMoves);
    // "edited" keeps its size and date; only its checksum goes from 2 to 9, which gives the
    // content bit alone, 4. Entries come sorted by path, not grouped by change.
    EXPECT_EQ(lines(*r), (Lines{"edited modified 4", "gone removed 0", "new added 0"}));
    EXPECT_EQ(r->entries[0].base(), RowID(base, 1));
    EXPECT_EQ(r->entries[0].target(), RowID(target, 1));
    EXPECT_EQ(r->summary.modifiedContent, 1);
}

TEST_F(DiffEngineTest, PairedRowsKeepTheirValuesAndPairOnce) {
    // A base row gives up its path once paired: the entry still carries
    // both rows, both sizes and the path, and a path met twice pairs once.
    DiffOptions noMoves;
    noMoves.detectMoves = false;
    ListID base =
        scan({{{"dup", 1, 5, 1}, {"grown", 3, 5, 4}, {"twice", 7, 5, 5}, {"twice", 8, 5, 5}}});
    ListID target =
        scan({{{"twice", 7, 5, 5}, {"dup", 1, 5, 1}, {"dup", 2, 5, 3}, {"grown", 6, 5, 4}}});
    DiffResultPtr r = diff(base, target, noMoves);
    // The first "dup" of the target takes the only base row, so the second is added. The base's
    // second "twice" finds its target row already taken and is removed. "grown" has equal
    // checksums, so its detail is size alone, 1.
    EXPECT_EQ(lines(*r), (Lines{"dup added 0", "grown modified 1", "twice removed 0"}));
    ASSERT_EQ(r->entries.size(), 3u);
    EXPECT_EQ(r->entries[0].target(), RowID(target, 2));
    EXPECT_EQ(r->entries[0].targetSize(), 2);
    EXPECT_EQ(r->entries[1].base(), RowID(base, 1));
    EXPECT_EQ(r->entries[1].target(), RowID(target, 3));
    EXPECT_EQ(r->entries[1].baseSize(), 3);
    EXPECT_EQ(r->entries[1].targetSize(), 6);
    EXPECT_EQ(r->entries[2].base(), RowID(base, 3));
    EXPECT_EQ(r->entries[2].baseSize(), 8);
    // The byte totals cover paired, unpaired and unchanged rows alike: 1 + 3 + 7 + 8 = 19 and 7 +
    // 1 + 2 + 6 = 16.
    EXPECT_EQ(r->summary.baseBytes, 19);
    EXPECT_EQ(r->summary.targetBytes, 16);
}

TEST_F(DiffEngineTest, CancelledTargetLeavesUnpairedBaseRowsUnknown) {
    Scan older{{{"a", 1}, {"b", 2}, {"locked/x", 3}}};
    // The trailing slash must not matter: locked/x is still recognised as lying in this folder.
    older.unreadable = {"/r/locked/"};
    ListID base = scan(older);
    ListID target = scan({{{"a", 1}, {"c", 4}}, "/r", State::cancelled});
    DiffResultPtr r = diff(base, target);
    // A base row without a partner may simply not have been reached, so "b" is unknown with
    // scanStopped (2048), not removed. For locked/x the unreadable folder (1024) takes the place
    // of that reason. A new row such as "c" was really seen, so it stays added.
    EXPECT_EQ(lines(*r), (Lines{"b unknown 2048", "c added 0", "locked/x unknown 1024"}));
    EXPECT_EQ(warningKinds(*r), (std::vector<K>{K::unreadableFolders, K::targetIncomplete,
                                                K::noFileIdentity, K::noChecksums}));
    EXPECT_EQ(r->summary.warnings[0], DiffWarning::unreadableFolders(1, 0));
    // Two rows of 2 + 3 bytes. The delta stays 0, because an unknown row is not evidence that any
    // space was freed.
    EXPECT_EQ(r->summary.unknown(), (ChangeTotals{2, 5, 0}));
}

TEST_F(DiffEngineTest, UnreadableFoldersOnEitherSide) {
    // Scan A could not read "in"; scan B could not read "out".
    Scan older{{{"in/old", 1}, {"out/x", 2}, {"out/y", 3}, {"top", 4}}};
    older.unreadable = {"/r/in"};
    Scan newer{{{"in/old", 1}, {"in/fresh", 5}, {"top", 4}, {"in", std::nullopt}}};
    newer.unreadable = {"/r/out", "/elsewhere/z"};
    DiffResultPtr r = diff(scan(older), scan(newer));
    // in/old was listed by both scans and pairs as usual. in/fresh may have existed before, since
    // the older scan couldn't read "in", so it is unknown. The row "in" itself is added: being
    // unreadable covers what lies below a folder, not the folder's own row.
    EXPECT_EQ(lines(*r), (Lines{"in added 0", "in/fresh unknown 1024", "out/x unknown 1024",
                                "out/y unknown 1024"}));
    // /elsewhere/z lies outside the root yet still counts, so the newer side has two.
    EXPECT_EQ(r->summary.warnings[0], DiffWarning::unreadableFolders(1, 2));
    EXPECT_EQ(r->folderChanges("out")->direct.unknown, 2);
    // The root's total gathers in/fresh, out/x and out/y from the folders below it, while direct
    // above counts only rows lying in "out" itself.
    EXPECT_EQ(r->folderChanges("")->total.unknown, 3);
}

TEST_F(DiffEngineTest, SettingsThatListOtherFiles) {
    ScanProfile hidden = checksumProfile();
    hidden.includeHidden = true;
    ListID base = scan({{{"a", 1, 5, 1}}});
    Scan newer{{{"a", 1, 5, 1}}};
    newer.profile = hidden;
    ListID target = scan(newer);
    DiffOptions strict;
    // Strict callers get an error that lists the differing settings. With the default the same
    // difference comes back as the first warning and the comparison goes on.
    strict.allowSettingsMismatch = false;
    auto error = testing::historyErrorOf([&] { diff(base, target, strict); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, HistoryError::settingsMismatch({ScanSettingDifference::includeHidden}));

    DiffResultPtr r = diff(base, target);
    ASSERT_FALSE(r->summary.warnings.empty());
    EXPECT_EQ(r->summary.warnings[0],
              DiffWarning::settingsDiffer({ScanSettingDifference::includeHidden}));
}

// The checksum setting doesn't alter which files a scan lists, so even a strict comparison goes
// ahead and only warns. noChecksums follows because the older row has none.
TEST_F(DiffEngineTest, ChecksumSettingAloneNeverBlocks) {
    ScanProfile plain = checksumProfile();
    plain.calculateChecksums = false;
    Scan older{{{"a", 1, 5}}};
    older.profile = plain;
    DiffOptions strict;
    strict.allowSettingsMismatch = false;
    DiffResultPtr r = diff(scan(older), scan({{{"a", 1, 5, 1}}}), strict);
    EXPECT_EQ(r->summary.warnings,
              (std::vector<DiffWarning>{
                  DiffWarning::settingsDiffer({ScanSettingDifference::calculateChecksums}),
                  DiffWarning::of(K::noFileIdentity), DiffWarning::of(K::noChecksums)}));
}

TEST_F(DiffEngineTest, FolderRowsLeftOutWhenOnlyOneScanListsThem) {
    ScanProfile folders = checksumProfile();
    folders.includeFolders = true;
    Scan older{{folderRow("d"), {"d/a", 1}}};
    older.profile = folders;
    ListID base = scan(older);
    ListID target = scan({{{"d/a", 1}}});
    DiffResultPtr r = diff(base, target);
    EXPECT_TRUE(r->entries.empty());
    // Index 1, since the differing includeFolders setting is itself reported first. The row "d" is
    // not called removed, and only d/a counts as unchanged.
    EXPECT_EQ(r->summary.warnings[1], DiffWarning::of(K::folderRowsIgnored));
    EXPECT_EQ(r->summary.unchanged().count, 1);

    DiffOptions noFolders;
    noFolders.includeFolderRows = false;
    r = diff(base, target, noFolders);
    // When the caller leaves folder rows out, nothing was ignored against its wish, so
    // folderRowsIgnored is gone while the settings warning stays.
    EXPECT_EQ(warningKinds(*r),
              (std::vector<K>{K::settingsDiffer, K::noFileIdentity, K::noChecksums}));

    // Both list folders: folder rows are compared.
    Scan newer{{folderRow("e"), {"d/a", 1}}};
    newer.profile = folders;
    r = diff(base, scan(newer));
    EXPECT_EQ(lines(*r), (Lines{"d removed 4096", "e added 4096"}));
}

// Linux keeps both spellings of "café" side by side as two files: each row
// pairs with its own bytes first, and with the other spelling only when its
// own is gone from the other scan.
TEST_F(DiffEngineTest, NamesThatDifferOnlyInNormalisationPairExactlyFirst) {
    // The same visible name in two byte forms: "e" followed by a combining acute accent, and the
    // single precomposed letter. The two scans below list them in opposite order, so pairing by
    // position or by normalised name alone would mix them up.
    const std::string nfd = "cafe\xCC\x81";
    const std::string nfc = "caf\xC3\xA9";
    // Both in both scans, unchanged: nothing to report.
    DiffResultPtr r =
        diff(scan({{{nfd, 1, 5, 1}, {nfc, 2, 5, 2}}}), scan({{{nfc, 2, 5, 2}, {nfd, 1, 5, 1}}}));
    EXPECT_EQ(lines(*r), Lines{});
    // One gone: that one is removed, the other is unchanged.
    ListID base = scan({{{nfd, 1, 5, 1}, {nfc, 2, 5, 2}}});
    r = diff(base, scan({{{nfc, 2, 5, 2}}}));
    EXPECT_EQ(lines(*r), (Lines{nfd + " removed 0"}));
    EXPECT_EQ(r->entries[0].base(), RowID(base, 0));
    // A name whose spelling changed between the scans still pairs.
    r = diff(scan({{{nfd, 1, 5, 1}}}), scan({{{nfc, 2, 5, 1}}}));
    EXPECT_EQ(lines(*r), (Lines{nfc + " modified 1"}));  // paired: only the size differs
}

TEST_F(DiffEngineTest, RenameFoundByIdentity) {
    ListID base = scan({{{"d/old.txt", 10, 5, 1, 77, 3.0}, {"d/keep", 1, 5, 2, 78}}});
    ListID target = scan({{{"d/new.txt", 10, 5, 1, 77, 3.0}, {"d/keep", 1, 5, 2, 78}}});
    DiffResultPtr r = diff(base, target);
    // 64 + 16: matched by identity and renamed. The checksums agree as well, but identity comes
    // first, so the content bit (128) is not set.
    EXPECT_EQ(lines(*r), (Lines{"d/new.txt moved 80 from d/old.txt"}));
    EXPECT_TRUE(r->summary.warnings.empty());
    EXPECT_EQ(r->folderChanges("d")->direct.renamed, 1);
    // A rename within "d" is counted for "d" alone and leaves no record for the root.
    EXPECT_EQ(r->folderChanges(""), std::nullopt);
}

// An equal inode may have been reused, so it isn't enough by itself. "a" fails on creation dates
// (3 against 4) despite equal sizes, "b" has no creation dates and fails on sizes (10 against 11),
// and "c" is a file on one side and a folder on the other. The folder "f" has neither date nor
// size to contradict it and pairs: 4096 + 64 + 16 = 4176.
TEST_F(DiffEngineTest, IdentityPairsNeedAgreeingDatesOrSizes) {
    Row base1{"a", 10, 5, std::nullopt, 1, 3.0}, target1{"a2", 10, 5, std::nullopt, 1, 4.0};
    Row base2{"b", 10, 5, std::nullopt, 2}, target2{"b2", 11, 5, std::nullopt, 2};
    Row base3{"c", 10, 5, std::nullopt, 3}, target3 = folderRow("c2", 3);
    ScanProfile folders = checksumProfile();
    folders.includeFolders = true;
    Scan older{{base1, base2, base3, folderRow("f", 4)}},
        newer{{target1, target2, target3, folderRow("g", 4)}};
    older.profile = newer.profile = folders;
    DiffResultPtr r = diff(scan(older), scan(newer));
    EXPECT_EQ(lines(*r), (Lines{"a removed 0", "a2 added 0", "b removed 0", "b2 added 0",
                                "c removed 0", "c2 added 4096", "g moved 4176 from f"}));
}

// Inode 7 is on VOL-1 in both scans, but that volume comes second in the older list and first in
// the newer. Identities must be compared by the volume's UUID, not by its position in a list, or
// "a" would not find "b".
TEST_F(DiffEngineTest, VolumesStoredInAnotherOrder) {
    Row other{"x", 1, 5, std::nullopt, 5};
    other.uuid = "VOL-2";
    Row base{"a", 10, 5, std::nullopt, 7};
    ListID older = scan({{other, base}});  // VOL-2 first
    Row moved{"b", 10, 5, std::nullopt, 7};
    ListID newer = scan({{moved, other}});  // VOL-1 first
    DiffResultPtr r = diff(older, newer);
    EXPECT_EQ(lines(*r), (Lines{"b moved 80 from a"}));
}

// One base row against two target rows of the same identity is ambiguous, so none is picked as the
// moved file. The equal checksums don't settle it either: "a" is removed, and both new rows carry
// sharedIdentity (512).
TEST_F(DiffEngineTest, HardLinksShareAnIdentity) {
    ListID base = scan({{{"a", 10, 5, 1, 7}}});
    ListID target = scan({{{"b", 10, 5, 1, 7}, {"c", 10, 5, 1, 7}}});
    DiffResultPtr r = diff(base, target);
    EXPECT_EQ(lines(*r), (Lines{"a removed 0", "b added 512", "c added 512"}));
}

// All four files have the same content, so only names can choose between them. old/y.bin keeps its
// name: 128 + 32 = 160. old/x.bin takes what is left and changes its name too, adding 16.
TEST_F(DiffEngineTest, ContentMatchPrefersTheSameName) {
    ListID base = scan({{{"old/x.bin", 10, 5, 1}, {"old/y.bin", 10, 5, 1}}});
    ListID target = scan({{{"new/a.bin", 10, 5, 1}, {"new/y.bin", 10, 5, 1}}});
    DiffResultPtr r = diff(base, target);
    // x.bin has no namesake: the first remaining target after y.bin took its own.
    EXPECT_EQ(lines(*r),
              (Lines{"new/a.bin moved 176 from old/x.bin", "new/y.bin moved 160 from old/y.bin"}));
}

// A folder whose files all went to one new folder is that folder renamed
// or moved, as its files are; files that went to two folders leave theirs
// removed, and the new ones added.
TEST_F(DiffEngineTest, FolderGoesWhereItsMovedFilesWent) {
    ListID base = scan({{folderRow("old"),
                         {"old/x.bin", 10, 5, 1},
                         folderRow("old/sub"),
                         {"old/sub/y.bin", 20, 5, 2},
                         folderRow("split"),
                         {"split/1", 30, 5, 3},
                         {"split/2", 40, 5, 4}}});
    ListID target = scan({{folderRow("new"),
                           {"new/x.bin", 10, 5, 1},
                           folderRow("new/sub"),
                           {"new/sub/y.bin", 20, 5, 2},
                           folderRow("one"),
                           {"one/1", 30, 5, 3},
                           folderRow("two"),
                           {"two/2", 40, 5, 4}}});
    DiffResultPtr r = diff(base, target);
    // Folders get the content bit from their files. "old" becomes "new" in the same parent: 4096 +
    // 128 + 16 = 4240. old/sub keeps its name under another parent: 4096 + 128 + 32 = 4256.
    EXPECT_EQ(lines(*r), (Lines{"new moved 4240 from old", "new/sub moved 4256 from old/sub",
                                "new/sub/y.bin moved 160 from old/sub/y.bin",
                                "new/x.bin moved 160 from old/x.bin", "one added 4096",
                                "one/1 moved 160 from split/1", "split removed 4096",
                                "two added 4096", "two/2 moved 160 from split/2"}));
    // Two folders and four files.
    EXPECT_EQ(r->summary.totals.at(ChangeType::moved).count, 6);
}

TEST_F(DiffEngineTest, ManyFilesOfOneContent) {
    Scan older, newer;
    for (int i = 0; i < 40; ++i) {
        older.rows.push_back({"a/f" + std::to_string(i), 0, 5, 1});
        // The newer scan lists the names backwards, from f39 to f0, so pairing in list order would
        // give wrong names. All files are empty and identical, which must not keep them from being
        // matched by content.
        newer.rows.push_back({"b/f" + std::to_string(39 - i), 0, 5, 1});
    }
    DiffResultPtr r = diff(scan(older), scan(newer));
    ASSERT_EQ(r->entries.size(), 40u);
    for (const ChangeEntry& e : r->entries) {
        EXPECT_EQ(e.change, ChangeType::moved);
        EXPECT_EQ(nameOfPath(e.path()), nameOfPath(*e.previousPath()));
    }
}

// Inode and checksum both agree, yet with moves off neither is used to pair "a" with "b".
TEST_F(DiffEngineTest, WithoutMoveDetection) {
    ListID base = scan({{{"a", 10, 5, 1, 7}}});
    ListID target = scan({{{"b", 10, 5, 1, 7}}});
    DiffOptions noMoves;
    noMoves.detectMoves = false;
    EXPECT_EQ(lines(*diff(base, target, noMoves)), (Lines{"a removed 0", "b added 0"}));
}

TEST_F(DiffEngineTest, VolumeRoot) {
    Scan older{{{"etc/x", 1}, {"y", 2}}, "/"};
    Scan newer{{{"etc/x", 5}, {"y", 2}}, "/"};
    DiffResultPtr r = diff(scan(older), scan(newer));
    // Paths below "/" are stored without a leading slash. No checksum exists here, so the change
    // in size from 1 to 5 also counts as changed content: 1 + 4. Equal checksums would have left
    // the size bit alone, as for "grown" above.
    EXPECT_EQ(lines(*r), (Lines{"etc/x modified 5"}));
}

TEST_F(DiffEngineTest, RowOutsideTheRootPairsOnlyByIdentityOrContent) {
    ListID base = scan({{{"x", 10, 5, 1}, {"y", 3}}});
    ListID target = scan({{{"x", 10, 5, 1}, {"other/y", 3}}});
    // A writer keeps rows inside their root; older libraries may not have.
    auto moveOut = [&](RowID row, const std::string& path) {
        execute("UPDATE file SET c_path = '" + path +
                "', url = NULL WHERE id = " + std::to_string(row.rawValue));
    };
    moveOut(RowID(base, 1), "/other/y");
    moveOut(RowID(target, 0), "/elsewhere/x");
    DiffResultPtr r = diff(base, target);
    // A row outside the root keeps its absolute path behind a \x01 byte, which keeps it apart from
    // every path inside. Without that mark, /other/y could be taken for other/y. "x" has a
    // checksum and still pairs by content (128 + 32); "y" has none and doesn't.
    EXPECT_EQ(lines(*r), (Lines{"\x01/elsewhere/x moved 160 from x", "\x01/other/y removed 0",
                                "other/y added 0"}));
}

// Rows pair by their path below each root, so /r/a and /s/a are the same file and only the warning
// tells of the two folders.
TEST_F(DiffEngineTest, DifferentRoots) {
    DiffResultPtr r = diff(scan({{{"a", 1, 5, 1}}, "/r"}), scan({{{"a", 1, 5, 1}}, "/s"}));
    EXPECT_TRUE(r->entries.empty());
    EXPECT_EQ(warningKinds(*r), (std::vector<K>{K::differentRoots, K::noFileIdentity}));
    // Two spellings of one folder name are one folder.
    r = diff(scan({{{"a", 1, 5, 1}}, "/caf\xC3\xA9"}), scan({{{"a", 1, 5, 1}}, "/cafe\xCC\x81"}));
    EXPECT_EQ(warningKinds(*r), (std::vector<K>{K::noFileIdentity}));
}

TEST_F(DiffEngineTest, NamesThatDifferOnlyInInvalidBytes) {
    ListID base = scan({{{"d/caf\xE9", 1, 5, 1}, {"d/caf\xE8", 1, 5, 2}}});
    ListID target = scan({{{"d/caf\xE9", 1, 5, 1}, {"d/caf\xE8", 4, 6, 3}}});
    // Both names turn into the same text in the path cell, so pairing has to use the URL's bytes.
    // The \xE9 file is unchanged; if the rows were crossed, it would be reported as well.
    DiffResultPtr r = diff(base, target);
    ASSERT_EQ(r->entries.size(), 1u);
    EXPECT_EQ(r->entries[0].path(), std::string("d/caf\xE8"));
    EXPECT_EQ(r->entries[0].change, ChangeType::modified);
    EXPECT_EQ(r->entries[0].base(), RowID(base, 1));
}

TEST_F(DiffEngineTest, StoredFormsThatDoNotFit) {
    ListID base = scan({{{"a", 10, 5, 1}, {"b", 10, 5, 2}, {"c", 10, 5, 3}}});
    ListID target = scan({{{"a", 10, 5, 1}, {"b", 10, 5, 2}, {"c", 10, 5, 3}}});
    execute("UPDATE file SET c_size = 9.6, c_sha256 = upper(c_sha256) WHERE id = " +
            std::to_string(RowID(target, 0).rawValue));
    execute(
        "UPDATE file SET c_size = 'ten', c_date = 'x', kind = 42, c_sha256 = 'abc' "
        "WHERE id = " +
        std::to_string(RowID(target, 1).rawValue));
    execute("UPDATE file SET c_path = NULL WHERE id = " +
            std::to_string(RowID(target, 2).rawValue));
    DiffResultPtr r = diff(base, target);
    // Unusable cells of "b" are read as missing, not as errors: size, date and checksum all differ
    // from the base, 1 + 2 + 4 = 7. The target's "c" lost its path cell and is passed over
    // entirely, though its URL is still there, so the base's "c" is removed and nothing is added.
    EXPECT_EQ(lines(*r), (Lines{"b modified 7", "c removed 0"}));
    // The stored kind 42 matches no known kind and falls back to other.
    EXPECT_EQ(r->entries[0].kind, FileKind::other);
    EXPECT_EQ(r->entries[0].targetSize(), std::nullopt);
    EXPECT_EQ(r->summary.unchanged().count,
              1);  // 9.6 rounds to 10; the checksum's case doesn't matter
}

}  // namespace
}  // namespace kel

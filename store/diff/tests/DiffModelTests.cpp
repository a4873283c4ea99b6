// The values of a comparison: change types and details, entries, totals,
// warnings and their notices, folder changes, and the words readers show.
#include <gtest/gtest.h>

#include "store/diff/ChangeWording.h"
#include "store/diff/DiffOptions.h"
#include "store/diff/DiffResult.h"

namespace kel {
namespace {

// Both arrays follow the order of kAllChangeTypes, and the loop runs to that list's length, so a
// new change type needs an entry in each. Parsing accepts the exact raw value only: no capitals,
// no stray space, no empty text.
TEST(ChangeTypeValues, RawValuesTitlesAndExactParsing) {
    const char* raws[] = {"added", "removed", "modified", "moved", "unknown", "unchanged"};
    const char* titles[] = {"Added", "Removed", "Modified", "Moved", "Unknown", "Unchanged"};
    for (size_t i = 0; i < kAllChangeTypes.size(); ++i) {
        EXPECT_EQ(rawValue(kAllChangeTypes[i]), raws[i]);
        EXPECT_EQ(title(kAllChangeTypes[i]), titles[i]);
        EXPECT_EQ(changeTypeFromRawValue(raws[i]), kAllChangeTypes[i]);
        EXPECT_EQ(changeTypeFromJson(toJson(kAllChangeTypes[i])), kAllChangeTypes[i]);
    }
    EXPECT_EQ(changeTypeFromRawValue("Added"), std::nullopt);
    EXPECT_EQ(changeTypeFromRawValue("added "), std::nullopt);
    EXPECT_EQ(changeTypeFromRawValue(""), std::nullopt);
    // Text that is no raw value and JSON of the wrong type fail in the same way, with a
    // DecodingError.
    EXPECT_THROW(changeTypeFromJson(Json("Added")), DecodingError);
    EXPECT_THROW(changeTypeFromJson(Json(1)), DecodingError);
}

TEST(ChangeDetailValues, MembersSetAlgebraAndJson) {
    // The order here is the order of the bits. Details are written to JSON as a plain number, so
    // moving a member would change the meaning of numbers already written; a new one takes the
    // next free bit.
    const int64_t members[] = {ChangeDetail::size,
                               ChangeDetail::modificationDate,
                               ChangeDetail::content,
                               ChangeDetail::touchedOnly,
                               ChangeDetail::renamed,
                               ChangeDetail::folderChanged,
                               ChangeDetail::matchedByIdentity,
                               ChangeDetail::matchedByContent,
                               ChangeDetail::identityChanged,
                               ChangeDetail::sharedIdentity,
                               ChangeDetail::folderUnreadable,
                               ChangeDetail::scanStopped,
                               ChangeDetail::folder};
    // From 1 for size up to 1 << 12 = 4096 for folder.
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(members[i], int64_t(1) << i);

    // size (1) and content (4) make 5, and adding folder (4096) gives 4101. contains() asks for
    // all the members given, so {size, folder} is not contained although size is.
    ChangeDetail d{ChangeDetail::size, ChangeDetail::content};
    EXPECT_EQ(d.rawValue, 5);
    EXPECT_TRUE(d.contains(ChangeDetail::size));
    EXPECT_FALSE(d.contains(ChangeDetail{ChangeDetail::size, ChangeDetail::folder}));
    EXPECT_EQ((d | ChangeDetail::folder).rawValue, 4101);
    EXPECT_EQ((d & ChangeDetail::content).rawValue, 4);
    d.remove(ChangeDetail::size);
    EXPECT_EQ(d, ChangeDetail::content);
    EXPECT_EQ(ChangeDetail(4101).toJson(), Json(4101));
    EXPECT_EQ(ChangeDetail::fromJson(Json(4101)), ChangeDetail(4101));
    // A number in quotes is refused rather than converted.
    EXPECT_THROW(ChangeDetail::fromJson(Json("5")), DecodingError);
}

TEST(ChangeEntryValues, FolderAndSizeDelta) {
    ChangeEntry e;
    e.setPath("x.txt");
    // A file directly in the scanned folder has the empty path as its folder, the same key that
    // folderChanges("") uses for the root.
    EXPECT_EQ(e.folder(), "");
    e.setPath("a/b/x.txt");
    EXPECT_EQ(e.folder(), "a/b");

    ChangeEntry added;
    added.change = ChangeType::added;
    added.setTargetSize(500);
    EXPECT_EQ(added.sizeDelta(), 500);
    ChangeEntry removed;
    // Only the base size is set here, not the change type, and the delta is still 0 - 500: it is
    // target minus base, with a missing size counted as 0. With both missing it is 0.
    removed.setBaseSize(500);
    EXPECT_EQ(removed.sizeDelta(), -500);
    EXPECT_EQ(ChangeEntry{}.sizeDelta(), 0);

    ChangeEntry folder;
    folder.detail = ChangeDetail::folder;
    EXPECT_TRUE(folder.isFolder());
    EXPECT_FALSE(added.isFolder());
}

// Two spellings of one name make equal entries, so their hashes must be equal too, or hashed
// containers would treat them as different. The size added afterwards shows that equality looks
// beyond the path.
TEST(ChangeEntryValues, EqualUnderCanonicalEquivalence) {
    ChangeEntry a, b;
    a.setPath("caf\xC3\xA9");   // é precomposed
    b.setPath("cafe\xCC\x81");  // e + combining acute
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.setTargetSize(1);
    EXPECT_NE(a, b);
}

// A missing key is an error and is not filled in with 0, whether it is the first or the last. The
// keys are written in a fixed order: count, bytes, delta.
TEST(ChangeTotalsValues, JsonNeedsAllThreeKeys) {
    ChangeTotals t{3, 300, -20};
    EXPECT_EQ(t.toJson().dump(), R"({"count":3,"bytes":300,"delta":-20})");
    EXPECT_EQ(ChangeTotals::fromJson(t.toJson()), t);
    EXPECT_THROW(ChangeTotals::fromJson(parseJson(R"({"count":1,"bytes":2})")), DecodingError);
    EXPECT_THROW(ChangeTotals::fromJson(parseJson(R"({"bytes":2,"delta":0})")), DecodingError);
    EXPECT_THROW(ChangeTotals::fromJson(parseJson("[1,2,3]")), DecodingError);
}

TEST(DiffSummaryValues, TotalsForAndChangedCount) {
    DiffSummary s;
    // A type with no totals reads as zeros, so callers needn't check whether the map has it.
    EXPECT_EQ(s.totalsFor(ChangeType::moved), ChangeTotals{});
    s.totals[ChangeType::unchanged] = {10, 1000, 0};
    EXPECT_EQ(s.changedCount(), 0);
    s.totals[ChangeType::added] = {2, 20, 20};
    s.totals[ChangeType::unknown] = {1, 5, 0};
    // Added (2) plus unknown (1). The ten unchanged rows don't count, but unknown ones do, since
    // they may hide a change.
    EXPECT_EQ(s.changedCount(), 3);
    EXPECT_EQ(s.added(), (ChangeTotals{2, 20, 20}));
    EXPECT_EQ(s.unchanged().count, 10);
    EXPECT_EQ(s.removed(), ChangeTotals{});
}

TEST(DiffWarningValues, Notices) {
    auto grouped = [](int64_t n) { return n == 1234 ? std::string("1,234") : std::to_string(n); };
    EXPECT_EQ(
        warningNotice(DiffWarning::settingsDiffer({ScanSettingDifference::includeHidden,
                                                   ScanSettingDifference::calculateChecksums}),
                      grouped),
        "The scans used different settings (hidden files, checksums). Some changes may come "
        "from that.");
    EXPECT_EQ(warningNotice(DiffWarning::unreadableFolders(1234, 2), grouped),
              "Some folders couldn't be read (1,234 in the older scan, 2 in the newer). Their "
              "files show as unknown.");
    EXPECT_EQ(warningNotice(DiffWarning::of(DiffWarning::Kind::folderRowsIgnored), grouped),
              "Only one of the scans lists folders, so folders are left out.");
    EXPECT_EQ(warningNotice(DiffWarning::of(DiffWarning::Kind::targetIncomplete), grouped),
              "The newer scan was stopped before it finished. Files it didn't reach show as "
              "unknown.");
    EXPECT_EQ(warningNotice(DiffWarning::of(DiffWarning::Kind::noFileIdentity), grouped),
              "Moved files can't be recognized by identity in these scans (older scans or a "
              "network drive), so some moves show as removed and added.");
    EXPECT_EQ(warningNotice(DiffWarning::of(DiffWarning::Kind::differentRoots), grouped),
              "Comparing two different folders: files are matched by their path inside each "
              "folder.");
    // This kind has no sentence for the reader, so callers must cope with an empty notice. It
    // still has a JSON form, checked below.
    EXPECT_EQ(warningNotice(DiffWarning::of(DiffWarning::Kind::noChecksums), grouped),
              std::nullopt);

    // The kind is the only key and its payload the value: an object for the two counts, an array
    // for settings, and an empty object for kinds that carry nothing.
    EXPECT_EQ(toJson(DiffWarning::unreadableFolders(1, 2)).dump(),
              R"({"unreadableFolders":{"base":1,"target":2}})");
    EXPECT_EQ(toJson(DiffWarning::settingsDiffer({ScanSettingDifference::includeFolders})).dump(),
              R"({"settingsDiffer":["includeFolders"]})");
    EXPECT_EQ(toJson(DiffWarning::of(DiffWarning::Kind::noChecksums)).dump(),
              R"({"noChecksums":{}})");
    // The sides are not interchangeable: the first count belongs to the older scan.
    EXPECT_NE(DiffWarning::unreadableFolders(1, 2), DiffWarning::unreadableFolders(2, 1));
}

// Only the counts of changes decide. A difference in bytes alone still leaves the folder empty,
// while a single rename, which moves no bytes, does not.
TEST(FolderChangeValues, EmptyIgnoresBytes) {
    FolderChange c;
    EXPECT_TRUE(c.isEmpty());
    c.bytesDelta = 10;
    EXPECT_TRUE(c.isEmpty());
    c.renamed = 1;
    EXPECT_FALSE(c.isEmpty());
}

// Callers that pass no options, such as diff() in the engine tests, depend on these values. A
// tolerance of 0 means that dates are compared without any slack.
TEST(DiffOptionsValues, DefaultsOfEveryCaller) {
    DiffOptions o;
    EXPECT_FALSE(o.includeUnchanged);
    EXPECT_TRUE(o.compareModificationDates);
    EXPECT_EQ(o.dateTolerance, 0);
    EXPECT_TRUE(o.allowSettingsMismatch);
    EXPECT_TRUE(o.detectMoves);
    EXPECT_TRUE(o.includeFolderRows);
    DiffOptions other;
    other.detectMoves = false;
    EXPECT_NE(o, other);
    // The hash has to cover the options that equality compares, here detectMoves. Two default
    // values must hash alike.
    EXPECT_NE(o.hash(), other.hash());
    EXPECT_EQ(o.hash(), DiffOptions{}.hash());
}

// The current path is always now/here.txt, so only the type, the detail and the previous path can
// make the wording differ between cases.
ChangeEntry entryOf(ChangeType type, ChangeDetail detail,
                    std::optional<std::string> previous = std::nullopt) {
    ChangeEntry e;
    e.change = type;
    e.detail = detail;
    e.setPath("now/here.txt");
    if (previous) e.setPreviousPath(*previous);
    return e;
}

TEST(ChangeWordingTable, BadgeLabelAndExportText) {
    struct Case {
        ChangeEntry entry;
        const char* badge;
        const char* label;
        const char* exported;
    };
    const ChangeDetail none;
    // Pairs of cases show which fact wins. touchedOnly beats content, giving "Touched" even when
    // both are set. A changed folder gives "Moved" with the whole old path, while a rename gives
    // "Renamed" with the old name only: sub/old.txt is shown as old.txt. The reason for an unknown
    // file appears in the list label, but not in the badge or the export.
    const Case cases[] = {
        {entryOf(ChangeType::added, none), "Added", "Added", "Added"},
        {entryOf(ChangeType::removed, none), "Removed", "Removed", "Removed"},
        {entryOf(ChangeType::modified, {ChangeDetail::modificationDate, ChangeDetail::touchedOnly}),
         "Touched", "Modified, touched only", "Modified (date only)"},
        {entryOf(ChangeType::modified, {ChangeDetail::content, ChangeDetail::touchedOnly}),
         "Touched", "Modified, touched only", "Modified (date only)"},
        {entryOf(ChangeType::modified, ChangeDetail::content), "Modified",
         "Modified, content changed", "Modified (content)"},
        {entryOf(ChangeType::modified, ChangeDetail::modificationDate), "Modified", "Modified",
         "Modified"},
        {entryOf(ChangeType::moved, ChangeDetail::folderChanged, "sub/old.txt"), "Moved",
         "Moved from sub/old.txt", "Moved"},
        {entryOf(ChangeType::moved, ChangeDetail::renamed, "old.txt"), "Renamed",
         "Renamed from old.txt", "Renamed"},
        {entryOf(ChangeType::moved, ChangeDetail::renamed, "sub/old.txt"), "Renamed",
         "Renamed from old.txt", "Renamed"},
        {entryOf(ChangeType::unknown, ChangeDetail::scanStopped), "Unknown",
         "Unknown, scan stopped", "Unknown"},
        {entryOf(ChangeType::unknown, ChangeDetail::folderUnreadable), "Unknown",
         "Unknown, folder unreadable", "Unknown"},
        {entryOf(ChangeType::unchanged, none), "Unchanged", "Unchanged", "Unchanged"},
    };
    for (const Case& c : cases) {
        // The label is added to the failure message because all cases share one path and would
        // otherwise be hard to tell apart.
        EXPECT_EQ(changeBadge(c.entry), c.badge) << c.label;
        EXPECT_EQ(changeListLabel(c.entry), c.label);
        EXPECT_EQ(changeExportText(c.entry), c.exported) << c.label;
    }
}

TEST(DiffResultValues, FolderChangesByAnySpelling) {
    DiffResult r;
    FolderChanges changes;
    changes.direct.added = 1;
    // The map is keyed by comparisonKey(), not by the raw path, so whoever fills it must convert
    // the path first. The lookup does the same with its argument, which is why either spelling of
    // the accent finds the entry.
    r.folders[comparisonKey("caf\xC3\xA9/x")] = changes;
    EXPECT_EQ(r.folderChanges("cafe\xCC\x81/x"), changes);
    EXPECT_EQ(r.folderChanges("caf\xC3\xA9/x"), changes);
    // Only equivalent spellings are joined: a plain "e" without the accent is another folder, and
    // the lookup returns nothing rather than empty counts.
    EXPECT_EQ(r.folderChanges("cafe/x"), std::nullopt);
    FolderNode node;
    node.relativePath = FilePath("cafe\xCC\x81/x");
    // The overload for a tree node goes by its relativePath and follows the same rule for
    // spellings.
    EXPECT_EQ(r.folderChanges(node), changes);
}

}  // namespace
}  // namespace kel

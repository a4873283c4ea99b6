// The rules of the marks on reports made by hand: who may be marked, the
// marks of keep rules and of a folder to keep with their notices, the
// folders holding copies, the marked bytes with hard links, folder labels,
// the plan the marks make, and the notice of a move by reason.
#include <gtest/gtest.h>

#include "analysis/bin/BinError.h"
#include "app/duplicates/BinSheetContent.h"
#include "app/duplicates/DuplicateMarks.h"
#include "app/duplicates/DuplicatesTexts.h"

namespace kel {
namespace {

using Member = DuplicateGroup::Member;

// Makes a member whose date and file identity stay unset unless given. Every inode is placed on
// volume 1, so two copies given the same inode stand for hard links to one file.
Member copy(int64_t id, std::string path, std::optional<double> modified = std::nullopt,
            std::optional<uint64_t> inode = std::nullopt) {
    Member m;
    m.recordID = id;
    m.path = FilePath(std::move(path));
    if (modified) m.modified = TimePoint::fromUnixSeconds(*modified);
    if (inode) m.file = DuplicateGroup::FileIdentity{1, *inode};
    return m;
}

// The digest is derived from the number, so sets with different numbers also have different
// digests.
DuplicateGroup set(int64_t number, int64_t size, std::vector<Member> members) {
    DuplicateGroup g;
    g.number = number;
    g.digest = "d" + std::to_string(number);
    g.fileSize = size;
    g.members = std::move(members);
    return g;
}

DuplicateReport report(std::vector<DuplicateGroup> groups) {
    DuplicateReport r;
    r.groups = std::move(groups);
    return r;
}

// Locale and time zone are fixed here, so expected texts such as "1,234" don't depend on the
// machine running the tests.
struct MarksTest : ::testing::Test {
    ValueFormatter formatter{SizeUnit::automatic, "en_US", "UTC"};
};

// Permission depends on the other copies of the set, not on the copy's own mark: at least one
// other must stay unmarked. A copy without a sibling is therefore refused even when nothing is
// marked.
TEST_F(MarksTest, ACopyIsMarkedOnlyWhileAnotherOfItsSetStaysUnmarked) {
    const std::vector<Member> two = {copy(1, "/p/a"), copy(2, "/p/b")};
    const std::vector<Member> alone = {copy(1, "/p/a")};
    struct Case {
        const std::vector<Member>* members;
        int64_t copy;
        MarkedRecords marked;
        bool allowed;
    };
    const Case cases[] = {
        {&two, 1, {}, true},    {&two, 2, {1}, false},  // the last unmarked copy
        {&two, 1, {1}, true},  // marking a marked copy while the other stays
        {&alone, 1, {}, false}, {&two, 2, {99}, true},  // marks of other sets play no part
    };
    // Record numbers run from 1 in list order here, so copy 2 is the member at index 1.
    for (const Case& c : cases)
        EXPECT_EQ(marks::canMark((*c.members)[size_t(c.copy - 1)], *c.members, c.marked), c.allowed)
            << c.copy;
}

TEST_F(MarksTest, KeepRulesMarkEverySetAndCountTheUndecided) {
    // Listed out of date order on purpose for the cases below: the newest rule keeps copy 2 (300)
    // and marks 1 and 3, the oldest keeps copy 1 (100) and marks 2 and 3.
    const DuplicateGroup dated =
        set(1, 10, {copy(1, "/p/a", 100), copy(2, "/p/b", 300), copy(3, "/p/c", 200)});
    // With no dates to compare, the date rules must leave this set and the next two without marks
    // and count them, rather than pick a copy arbitrarily.
    const DuplicateGroup undated = set(2, 10, {copy(4, "/p/d"), copy(5, "/p/e")});
    const DuplicateGroup undated2 = set(3, 10, {copy(6, "/p/f"), copy(7, "/p/g")});
    const DuplicateGroup undated3 = set(4, 10, {copy(8, "/p/h"), copy(9, "/p/i")});
    struct Case {
        DuplicateReport report;
        KeepRule rule;
        MarkedRecords marked;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {report({dated}), KeepRule::newest, {1, 3}, std::nullopt},
        {report({dated}), KeepRule::oldest, {2, 3}, std::nullopt},
        {report({dated, undated}), KeepRule::newest, {1, 3}, "1 set was left unchanged."},
        {report({dated, undated, undated2, undated3}),
         KeepRule::oldest,
         {2, 3},
         "3 sets were left unchanged."},
        // Always decides: fewest components, then the shorter path.
        {report({set(5, 10, {copy(10, "/p/q/deep"), copy(11, "/p/top")})}),
         KeepRule::nearestTopFolder,
         {10},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const AutoSelection selection = marks::autoSelect(&c.report, AutoSelectRule::keep(c.rule));
        EXPECT_EQ(selection.marked, c.marked);
        EXPECT_EQ(marks::unchangedSetsNotice(selection.unchangedSets, formatter), c.notice);
    }
    // Without a report the selection is empty, not an error.
    EXPECT_TRUE(marks::autoSelect(nullptr, AutoSelectRule::keep(KeepRule::newest)).marked.empty());
    EXPECT_EQ(marks::unchangedSetsNotice(1234, formatter), "1,234 sets were left unchanged.");
}

// Copies outside the kept folder are marked only when the set also has a copy inside it. In set 1,
// copy 3 goes because "Photos Backup" merely begins with the same letters as "Photos", while copy
// 2 stays although it lies one folder deeper. Sets 2 and 3 both end without marks, yet only one of
// them counts as unchanged.
TEST_F(MarksTest, KeepingAFolderKeepsItsCopiesAtAnyDepthByBytePrefix) {
    const DuplicateReport r = report({
        set(1, 10,
            {copy(1, "/Users/a/Photos/x.jpg"), copy(2, "/Users/a/Photos/2020/y.jpg"),
             copy(3, "/Users/a/Photos Backup/x.jpg")}),
        set(2, 10, {copy(4, "/Users/a/Other/x.jpg"), copy(5, "/Users/b/x.jpg")}),
        set(3, 10, {copy(6, "/Users/a/Photos/z.jpg"), copy(7, "/Users/a/Photos/w.jpg")}),
        // Names are bytes: a Latin-1 é is not the UTF-8 one.
        set(4, 10, {copy(8, "/Users/a/Photos/caf\xe9"), copy(9, "/Users/a/caf\xc3\xa9")}),
    });
    // A trailing slash on the chosen folder must make no difference to the marks or the count.
    for (const char* folder : {"/Users/a/Photos", "/Users/a/Photos/"}) {
        const AutoSelection selection =
            marks::autoSelect(&r, AutoSelectRule::keepCopiesIn(FilePath(folder)));
        EXPECT_EQ(selection.marked, (MarkedRecords{3, 9})) << folder;
        EXPECT_EQ(selection.unchangedSets, 1) << folder;
    }
}

TEST_F(MarksTest, CopyFoldersAreOrderedByCountThenByPath) {
    // /a and /b hold three copies each, and /b is met first in the report, so the expected order
    // shows that ties go by path and not by first appearance. Copy 9 lies directly under the root
    // and is counted for "/".
    const DuplicateReport r = report({
        set(1, 10, {copy(1, "/b/1"), copy(2, "/a/1"), copy(3, "/c/1")}),
        set(2, 10, {copy(4, "/b/2"), copy(5, "/a/2"), copy(6, "/c/2")}),
        set(3, 10, {copy(7, "/b/3"), copy(8, "/a/3"), copy(9, "/top")}),
    });
    EXPECT_EQ(
        marks::copyFolders(&r, 12),
        (std::vector<CopyFolder>{
            {FilePath("/a"), 3}, {FilePath("/b"), 3}, {FilePath("/c"), 2}, {FilePath("/"), 1}}));
    // The second argument caps the list: four folders exist, two come back.
    EXPECT_EQ(marks::copyFolders(&r, 2).size(), 2u);
    EXPECT_TRUE(marks::copyFolders(nullptr, 12).empty());
}

TEST_F(MarksTest, MarkedBytesCountEachDistinctFileThatWouldGo) {
    // The third set has five names but three files: inodes 60, 80 and 100. Copies in the first two
    // sets have no identity, so each counts as a file of its own.
    const DuplicateReport r = report({
        set(1, 1000, {copy(1, "/a"), copy(2, "/b"), copy(3, "/c")}),
        set(2, 10, {copy(4, "/d"), copy(5, "/e")}),
        // 7 is a hard link to 6, 9 a hard link to 8.
        set(3, 500,
            {copy(6, "/f", {}, 60), copy(7, "/g", {}, 60), copy(8, "/h", {}, 80),
             copy(9, "/i", {}, 80), copy(10, "/j", {}, 100)}),
    });
    struct Case {
        MarkedRecords marked;
        int64_t bytes;
    };
    // Bytes are freed only when every name of a file is marked. Marks 1, 2 and 4 give 1000 + 1000
    // + 10 = 2010. With 6, 7 and 8 marked, inode 60 loses both names but inode 80 keeps copy 9, so
    // 500 is freed; marking 9 as well brings it to 1000.
    const Case cases[] = {
        {{}, 0},
        {{1, 2, 4}, 2010},
        {{7}, 0},          // the same file as the kept copy 6
        {{8, 9}, 500},     // two names of one file count once
        {{6, 7, 8}, 500},  // 8 is the same file as the kept 9
        {{6, 7, 8, 9}, 1000},
        {{99}, 0},  // marks of copies no longer listed
    };
    for (const Case& c : cases) EXPECT_EQ(marks::markedBytes(&r, c.marked), c.bytes);
    EXPECT_EQ(marks::markedBytes(nullptr, {1}), 0);
}

TEST_F(MarksTest, FolderLabelsNameTheRootAndTheRest) {
    const std::vector<FilePath> roots = {FilePath("/Volumes/Photos/"), FilePath("/srv/x")};
    struct Case {
        std::vector<FilePath> roots;
        const char* path;
        const char* label;
    };
    // A label is the root's own name followed by the folders below it, without the file name. A
    // path under none of the roots keeps its full folder path, as "/Volumes/Photos Backup" does
    // despite its shared prefix. The root "/" has no name to show, so "/a/b.jpg" gives "/a" and a
    // file directly in it gives an empty label.
    const Case cases[] = {
        {roots, "/Volumes/Photos/2021/Trip/a.jpg", "Photos/2021/Trip"},
        {roots, "/Volumes/Photos/a.jpg", "Photos"},
        {roots, "/srv/x/y/z", "x/y"},
        {roots, "/Volumes/Photos Backup/a.jpg", "/Volumes/Photos Backup"},
        {roots, "/elsewhere/a.jpg", "/elsewhere"},
        {{}, "/Volumes/Photos/a.jpg", "/Volumes/Photos"},
        {{FilePath("/")}, "/a/b.jpg", "/a"},
        {{FilePath("/")}, "/b.jpg", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marks::folderLabel(FilePath(c.path), c.roots), FilePath(c.label)) << c.path;
}

TEST_F(MarksTest, ThePlanKeepsTheFirstUnmarkedCopyOfEachMarkedSet) {
    const DuplicateReport r = report({
        set(1, 10, {copy(1, "/a"), copy(2, "/b")}),
        set(2, 30, {copy(3, "/c"), copy(4, "/d"), copy(5, "/e")}),
    });
    // Empty marks, no report and marks matching no listed copy all give no plan at all, so a
    // caller must test the result before using it.
    EXPECT_FALSE(marks::planFromMarks(&r, {}));
    EXPECT_FALSE(marks::planFromMarks(nullptr, {3}));
    EXPECT_FALSE(marks::planFromMarks(&r, {99}));

    // Set 1 has no marks and is left out of the plan. In set 2, copy 4 is the only one unmarked,
    // so it is kept, and the removals come in member order (3, 5) although the marks were given as
    // 5, 3.
    const std::optional<KeepPlan> plan = marks::planFromMarks(&r, {5, 3});
    ASSERT_TRUE(plan);
    // The plan carries this rule even though the marks, not a rule, decided which copy stays.
    EXPECT_EQ(plan->rule, KeepRule::nearestTopFolder);
    EXPECT_TRUE(plan->undecidedGroups.empty());
    ASSERT_EQ(plan->groups.size(), 1u);
    EXPECT_EQ(plan->groups[0].number, 2);
    EXPECT_EQ(plan->groups[0].keep.recordID, 4);
    EXPECT_EQ(plan->groups[0].remove, (std::vector<Member>{copy(3, "/c"), copy(5, "/e")}));

    // Marks 1 and 2 cover the whole of set 1. The entire plan is refused by an exception, even
    // though set 2 alone would have been valid.
    try {
        marks::planFromMarks(&r, {1, 2, 3});
        FAIL() << "a set would lose every copy";
    } catch (const BinError& e) {
        EXPECT_STREQ(e.what(), "Refusing an unsafe plan: a set would lose every copy");
    }
    // A copy listed twice in its set: the plan would remove what it keeps.
    const DuplicateReport twice = report({set(1, 10, {copy(1, "/a"), copy(1, "/a")})});
    EXPECT_THROW(marks::planFromMarks(&twice, {1}), BinError);
}

// The notice is built from counts and kinds alone; the paths and reason texts made by the helpers
// below are fillers. The third member of each result holds the copies that couldn't be moved,
// which get a sentence apart from the skipped ones.
TEST_F(MarksTest, TheMoveNoticeCountsSkippedCopiesByReason) {
    using Kind = BinResult::SkipKind;
    auto moved = [](size_t n) {
        return std::vector<BinResult::Moved>(n, BinResult::Moved{FilePath("/x"), std::nullopt});
    };
    auto skipped = [](std::vector<Kind> kinds) {
        std::vector<BinResult::Skipped> list;
        for (Kind k : kinds) list.push_back({FilePath("/x"), "why", k});
        return list;
    };
    struct Case {
        BinResult result;
        const char* moved;  // before the bytes
        const char* rest;   // after them
    };
    // One `changed` and one `outside` copy are counted together as "2 skipped because they
    // changed". The fourth case lists its kinds in another order than the notice does, so the
    // order of the sentences is fixed and doesn't follow the list.
    const Case cases[] = {
        {{moved(1), {}, {}, 1000, false}, "1 copy moved to the Trash, ", " freed."},
        {{moved(2), {}, {}, 2000, false}, "2 copies moved to the Trash, ", " freed."},
        {{moved(1), skipped({Kind::changed, Kind::outside}), {}, 5, false},
         "1 copy moved to the Trash, ",
         " freed. 2 skipped because they changed since the search."},
        {{moved(3), skipped({Kind::sameFile, Kind::unreadable, Kind::changed}),
          skipped({Kind::other}), 0, false},
         "3 copies moved to the Trash, ",
         " freed. 1 skipped because they changed since the search. 1 skipped because they are "
         "the same file as the copy kept. 1 skipped because they couldn't be read. 1 couldn't "
         "be moved."},
        {{moved(1), {}, {}, 10, true},
         "1 copy moved to the Trash, ",
         " freed. The move was stopped before the end."},
    };
    // The byte text comes from the same formatter, so the check covers where the figure stands in
    // the sentence, not how it is written.
    for (const Case& c : cases)
        EXPECT_EQ(binNoticeText(c.result, formatter),
                  c.moved + formatter.byteCountText(c.result.bytesFreed) + c.rest);
}

TEST_F(MarksTest, MarkBarTexts) {
    EXPECT_EQ(markedSummaryText(1, 14, formatter), "1 copy marked, " + formatter.byteCountText(14));
    EXPECT_EQ(markedSummaryText(2010, 5, formatter),
              "2,010 copies marked, " + formatter.byteCountText(5));
    EXPECT_EQ(copyFolderItemTitle("Photos/2021", 1234, formatter), "Photos/2021 (1,234)");
    // Every trailing slash is dropped, except that a path made only of slashes stays "/" rather
    // than becoming empty.
    const std::pair<const char*, const char*> folders[] = {
        {"/a/b/", "/a/b"}, {"/a/b//", "/a/b"}, {"/a", "/a"}, {"/", "/"}, {"//", "/"}};
    for (const auto& [chosen, kept] : folders)
        EXPECT_EQ(keptFolderPath(FilePath(chosen)), FilePath(kept)) << chosen;
}

TEST_F(MarksTest, SkippedKindsSurviveTheJsonFormByTheirReasons) {
    using Kind = BinResult::SkipKind;
    // Two different texts lead to `unreadable`, one of them built around a path, and a text that
    // matches no known reason becomes `other`.
    const std::pair<std::string, Kind> cases[] = {
        {kSameFileReason, Kind::sameFile},
        {kUnreadableReason, Kind::unreadable},
        {keeperUnreadableReason(FilePath("/k")), Kind::unreadable},
        {kChangedReason, Kind::changed},
        {kOutsideReason, Kind::outside},
        {"the disk is full", Kind::other},
    };
    for (const auto& [reason, kind] : cases) {
        const BinResult::Skipped s{FilePath("/p"), reason, kind};
        EXPECT_EQ(BinResult::Skipped::fromJson(s.toJson()).kind, kind) << reason;
        // The kind isn't written out, so reading it back rests on the reason text alone. Rewording
        // a reason therefore also affects how stored results are classified.
        EXPECT_FALSE(s.toJson().contains("kind"));
    }
}

// Unlike `autoSelect`, which leaves undated sets unchanged, `keepOneIndex` names a keeper for
// every set that has members.
TEST_F(MarksTest, KeepOneDecidesTiesForTheEarliestCopy) {
    // In seconds, with the second date two days of 86,400 seconds after the first.
    const double may1 = 1746057600, may3 = may1 + 2 * 86400;
    struct Case {
        std::vector<Member> members;
        KeepRule rule;
        std::optional<size_t> keeper;
    };
    // Copies 2 and 3 tie for newest, so the earlier one, index 1, wins. A dated copy beats undated
    // ones under either date rule, and with no dates at all index 0 is kept. For the top folder
    // rule, "/A/y" beats the deeper "/A/B/x"; at equal depth and length the path decides, so
    // "/A/x" wins from index 1.
    const Case cases[] = {
        {{copy(1, "/a", may1), copy(2, "/b", may3), copy(3, "/c", may3)}, KeepRule::newest, 1},
        {{copy(1, "/a"), copy(2, "/b"), copy(3, "/c", may1)}, KeepRule::oldest, 2},
        {{copy(1, "/a"), copy(2, "/b"), copy(3, "/c")}, KeepRule::oldest, 0},
        {{copy(1, "/a"), copy(2, "/b")}, KeepRule::newest, 0},
        {{copy(1, "/a", may1), copy(2, "/b")}, KeepRule::newest, 0},
        {{copy(1, "/A/B/x"), copy(2, "/A/y")}, KeepRule::nearestTopFolder, 1},
        {{copy(1, "/A/y"), copy(2, "/A/x")}, KeepRule::nearestTopFolder, 1},
        {{}, KeepRule::newest, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marks::keepOneIndex(set(1, 10, c.members), c.rule), c.keeper)
            << rawValue(c.rule) << " " << c.members.size();
}

// The text appears only beyond 500 copies and counts those past the limit: 501 gives 1, and 2500
// gives 2,000.
TEST_F(MarksTest, TheDetailListsFiveHundredCopies) {
    EXPECT_FALSE(moreCopiesText(500, formatter));
    EXPECT_EQ(moreCopiesText(501, formatter), "And 1 more copies. Show in List to see them all.");
    EXPECT_EQ(moreCopiesText(2500, formatter),
              "And 2,000 more copies. Show in List to see them all.");
}

TEST_F(MarksTest, CopyRowTexts) {
    // The first two copies share inode 5 and so name each other in their captions; the third has
    // an inode of its own and gets none. Copy 2 has no date, which gives the "unknown" text.
    const DuplicateGroup g = set(1, 10,
                                 {copy(1, "/p/report.pdf", 1746057600, 5),
                                  copy(2, "/q/old.pdf", {}, 5), copy(3, "/r/x.pdf", {}, 6)});
    EXPECT_EQ(copyRowAccessibleName(g.members[0], true), "report.pdf, marked for the Trash");
    EXPECT_EQ(copyRowAccessibleName(g.members[0], false), "report.pdf, kept");
    EXPECT_EQ(copyModifiedText(g.members[1], formatter), "Modified unknown");
    EXPECT_EQ(
        copyModifiedText(g.members[0], formatter),
        "Modified " + formatter.text(CellValue::date(*g.members[0].modified), ColumnID::date));
    EXPECT_EQ(sameFileCaption(g, g.members[0]), "Same file as old.pdf");
    EXPECT_EQ(sameFileCaption(g, g.members[1]), "Same file as report.pdf");
    EXPECT_FALSE(sameFileCaption(g, g.members[2]));
}

// Makes the given number of identical sets, numbered from 1, of 1000 bytes each. The kept copy has
// inode 7, so a removal passed with inode 7 is another name of the kept file, while the default
// removal has no identity and counts as a separate file.
KeepPlan planOf(size_t groups, std::vector<Member> remove = {copy(2, "/r/b/y.jpg")}) {
    KeepPlan plan;
    plan.rule = KeepRule::nearestTopFolder;
    for (size_t i = 0; i < groups; ++i) {
        KeepPlan::Group g;
        g.number = int64_t(i) + 1;
        g.fileSize = 1000;
        g.keep = copy(1, "/r/a/x.jpg", {}, 7);
        g.remove = remove;
        plan.groups.push_back(g);
    }
    return plan;
}

TEST_F(MarksTest, TheSheetListsTwoHundredSetsThenCountsTheRest) {
    // Labels are taken relative to the root "/r", which is why the titles below begin with "r/"
    // while the tooltips show the full path.
    auto label = [](const FilePath& path) { return marks::folderLabel(path, {FilePath("/r")}); };
    struct Case {
        size_t groups;
        size_t rows;
        std::optional<std::string> more;
    };
    // Each set takes three rows: heading, kept copy and one removal. So 200 sets fill 600 rows,
    // and from 201 on a single closing row counts the rest, as in 1400 - 200 = 1,200.
    const Case cases[] = {{1, 3, std::nullopt},
                          {200, 600, std::nullopt},
                          {201, 601, "And 1 more sets."},
                          {1400, 601, "And 1,200 more sets."}};
    for (const Case& c : cases) {
        const std::vector<BinSheetRow> rows = binSheetRows(planOf(c.groups), label, formatter);
        ASSERT_EQ(rows.size(), c.rows) << c.groups;
        EXPECT_EQ(rows.back().kind == BinSheetRow::Kind::more, c.more.has_value());
        if (c.more) {
            EXPECT_EQ(rows.back().title, *c.more);
        }
    }
    const std::vector<BinSheetRow> rows = binSheetRows(planOf(1), label, formatter);
    EXPECT_EQ(rows[0], (BinSheetRow{BinSheetRow::Kind::set, "Set 1", ""}));
    EXPECT_EQ(rows[1], (BinSheetRow{BinSheetRow::Kind::keep, "r/a/x.jpg", "/r/a/x.jpg"}));
    EXPECT_EQ(rows[2], (BinSheetRow{BinSheetRow::Kind::remove, "r/b/y.jpg", "/r/b/y.jpg"}));
    // A removal sharing the kept copy's inode still gets its row, but the title says that it
    // stays.
    EXPECT_EQ(binSheetRows(planOf(1, {copy(2, "/r/b/y.jpg", {}, 7)}), label, formatter)[2].title,
              "r/b/y.jpg (same file as the copy that stays; it stays too)");
    EXPECT_EQ(binSheetRows(planOf(1), label, formatter).size(), 3u);
    // Set numbers are identifiers, so they are written without the thousands separator that counts
    // get.
    KeepPlan big = planOf(1);
    big.groups[0].number = 12345;
    EXPECT_EQ(binSheetRows(big, label, formatter)[0].title, "Set 12345") << "no grouping";

    // A name's bidirectional override shows written out: the kept copy
    // doesn't read as "bidiexe.jpg".
    KeepPlan bidi = planOf(1, {copy(2, "/r/b/bidi\u202Egpj.exe")});
    bidi.groups[0].keep = copy(1, "/r/a/bidi\u202Egpj.exe", {}, 7);
    const std::vector<BinSheetRow> shown = binSheetRows(bidi, label, formatter);
    // The override must be written out in the kept row, its tooltip and the removal row alike, as
    // each of them shows a file name.
    EXPECT_EQ(shown[1].title, "r/a/bidi\\u202Egpj.exe");
    EXPECT_EQ(shown[1].toolTip, "/r/a/bidi\\u202Egpj.exe");
    EXPECT_EQ(shown[2].title, "r/b/bidi\\u202Egpj.exe");
}

TEST_F(MarksTest, TheSheetTitleAndTheBytesItFrees) {
    // Each set here removes one copy, so the title's count equals the number of sets; it counts
    // removals, not kept copies.
    EXPECT_EQ(binSheetTitle(planOf(1), formatter), "Move 1 copy to the Trash?");
    EXPECT_EQ(binSheetTitle(planOf(2), formatter), "Move 2 copies to the Trash?");
    EXPECT_EQ(binSheetTitle(planOf(1010), formatter), "Move 1,010 copies to the Trash?");
    struct Case {
        std::vector<Member> remove;
        int64_t bytes;
    };
    // The kept copy has inode 7. Copies without an identity can't be matched to another name, so
    // the last case counts both: 2 * 1000 = 2000.
    const Case cases[] = {
        {{copy(2, "/b")}, 1000},
        {{copy(2, "/b", {}, 7)}, 0},                           // the kept file itself
        {{copy(2, "/b", {}, 8), copy(3, "/c", {}, 8)}, 1000},  // two names, one file
        {{copy(2, "/b"), copy(3, "/c")}, 2000},
    };
    for (const Case& c : cases) EXPECT_EQ(planBytesFreed(planOf(1, c.remove)), c.bytes);
    // Three sets with one separate copy of 1000 bytes each free 3000.
    EXPECT_EQ(binSheetExplanation(planOf(3), formatter),
              "This frees " + formatter.byteCountText(3000) +
                  ". Each copy is checked against the copy that stays, and skipped if it "
                  "changed since the search. You can put files back from the Trash.");
}

}  // namespace
}  // namespace kel

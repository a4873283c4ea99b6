// The duplicates screen's words and figures: progress texts and bar values,
// the results header, notices, the set rows and headers, singulars and
// grouped counts, the set order, and the thumbnail frames.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/duplicates/CopyThumbnailLoads.h"
#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/ReportFigures.h"

namespace kel {
namespace {

using Phase = DuplicateProgress::Phase;

// Runs each test with US English as ICU's default locale, so the expected separators and units
// don't depend on the machine.
class DuplicatesTextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Read before the default is replaced. The setting belongs to the whole process, so
        // TearDown has to put it back for tests that run later.
        saved_ = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

    // Names its own locale and time zone, because it is built with the fixture object, before
    // SetUp has changed the default.
    ValueFormatter formatter{SizeUnit::automatic, "en_US", "UTC"};

  private:
    icu::Locale saved_;
};

// Builds a set without reading any files. The inodes are matched to the copies by position; two
// copies with the same inode stand for two names of one file.
DuplicateGroup group(int64_t number, int64_t size, size_t copies,
                     std::vector<std::optional<uint64_t>> inodes = {}) {
    DuplicateGroup g;
    g.number = number;
    g.fileSize = size;
    for (size_t i = 0; i < copies; ++i) {
        DuplicateGroup::Member m;
        // Set 3's second copy gets record 301. Records of neighbouring sets stay apart as long as
        // a set has no more than 100 copies.
        m.recordID = int64_t(number * 100 + int64_t(i));
        m.path =
            FilePath("/r/set" + std::to_string(number) + "/copy " + std::to_string(i) + ".jpg");
        // A copy past the end of the list, or with an empty entry, gets no identity and counts as
        // a file of its own. The device is the same for all, so the inode alone decides which
        // copies are one file.
        if (i < inodes.size() && inodes[i]) m.file = DuplicateGroup::FileIdentity{1, *inodes[i]};
        g.members.push_back(m);
    }
    return g;
}

TEST_F(DuplicatesTextsTest, ProgressTextsAndBarValues) {
    struct Case {
        std::optional<DuplicateProgress> progress;
        std::string text;
        std::optional<double> value;
    };
    // The bar gives each hashing phase one half. Partial hashing at 250 of 1,000 is 0.25 * 0.5 =
    // 0.125, and full hashing at 3 of 4 is 0.5 + 0.75 * 0.5 = 0.875. Both meet at 0.5, so the bar
    // doesn't jump between phases. No progress yet, or a total of 0, gives no value at all.
    const std::vector<Case> cases = {
        {std::nullopt, "Comparing sizes\u2026", std::nullopt},
        {DuplicateProgress{Phase::partialHash, 0, 0, 0}, "Comparing 0 of 0 files, 0 KB read",
         std::nullopt},
        {DuplicateProgress{Phase::partialHash, 1, 1, 512}, "Comparing 1 of 1 file, 512 bytes read",
         0.5},
        {DuplicateProgress{Phase::partialHash, 250, 1000, 2500000},
         "Comparing 250 of 1,000 files, 2.5 MB read", 0.125},
        {DuplicateProgress{Phase::fullHash, 0, 4, 1000}, "Checking 0 of 4 files, 1 KB read", 0.5},
        {DuplicateProgress{Phase::fullHash, 3, 4, 1000}, "Checking 3 of 4 files, 1 KB read", 0.875},
        {DuplicateProgress{Phase::fullHash, 1234, 5678, 0},
         "Checking 1,234 of 5,678 files, 0 KB read", 0.5 + 1234.0 / 5678 * 0.5},
        {DuplicateProgress{Phase::finished, 3, 3, 9000}, "Finishing\u2026", 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(duplicatesProgressText(c.progress, formatter), c.text);
        const std::optional<double> value = duplicatesProgressValue(c.progress);
        // Stops the test on a mismatch, since the comparison below reads both values.
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value) << c.text;
        }
    }
}

TEST_F(DuplicatesTextsTest, ResultsHeaderCountsDistinctFilesAndSets) {
    struct Case {
        std::vector<DuplicateGroup> groups;
        std::string wasted;
        std::string summary;
    };
    // One copy of each set counts as needed and the rest as waste: three copies of 1,000,000 bytes
    // waste 2 MB, and sets of 10 and 20 bytes with two copies each waste 10 + 20 = 30 bytes.
    const std::vector<Case> cases = {
        {{group(1, 1000000, 3)}, "2 MB", "wasted by 3 duplicate files in 1 set"},
        {{group(1, 10, 2), group(2, 20, 2)}, "30 bytes", "wasted by 4 duplicate files in 2 sets"},
        // Two names of one file count once and free nothing.
        {{group(1, 5000, 3, {7, 7, 8})}, "5 KB", "wasted by 2 duplicate files in 1 set"},
        {{}, "0 KB", "wasted by 0 duplicate files in 0 sets"},
    };
    for (const Case& c : cases) {
        DuplicateReport report;
        report.groups = c.groups;
        const ReportFigures figures = ReportFigures::of(report);
        // The figures are worked out in one go for the screen and must agree with the report's own
        // sums, hard links included.
        EXPECT_EQ(figures.wastedBytes, report.wastedBytes());
        EXPECT_EQ(figures.duplicateFiles, report.duplicateFiles());
        EXPECT_EQ(wastedBytesText(figures, formatter), c.wasted);
        EXPECT_EQ(wastedSummaryText(report, figures, formatter), c.summary);
    }
    // Enough sets for both counts to need a thousands separator: 1,200 sets of two copies are
    // 2,400 files.
    DuplicateReport many;
    for (int i = 0; i < 1200; ++i) many.groups.push_back(group(i + 1, 1, 2));
    EXPECT_EQ(wastedSummaryText(many, ReportFigures::of(many), formatter),
              "wasted by 2,400 duplicate files in 1,200 sets");
}

// The flag chooses the wording for a repeated search; the shortcut is the same in both tips.
TEST_F(DuplicatesTextsTest, FindButtonAndFixedTexts) {
    EXPECT_EQ(findButtonTitle(false), "Find Duplicates");
    EXPECT_EQ(findButtonTitle(true), "Find Again");
    EXPECT_EQ(findButtonToolTip(false), "Find files with the same contents (Ctrl+Shift+R)");
    EXPECT_EQ(findButtonToolTip(true), "Search for duplicates again (Ctrl+Shift+R)");
}

TEST_F(DuplicatesTextsTest, UnreadableNoticeAndItsToolTip) {
    EXPECT_EQ(unreadableNoticeText(1, formatter), "1 file couldn't be read and was skipped.");
    EXPECT_EQ(unreadableNoticeText(2, formatter), "2 files couldn't be read and were skipped.");
    EXPECT_EQ(unreadableNoticeText(12345, formatter),
              "12,345 files couldn't be read and were skipped.");

    // Paths are raw bytes and needn't be UTF-8. The lone byte E9 shows as the replacement
    // character, and the rest of the path stays readable.
    EXPECT_EQ(unreadableNoticeToolTip({FilePath("/r/a"), FilePath("/r/caf\xe9")}, formatter),
              "/r/a\n/r/caf\uFFFD");
    // Only the first 20 paths are listed. 23 paths give 20 lines and a closing one for the other
    // 3, which makes 20 line breaks with none at the end.
    std::vector<FilePath> paths;
    for (int i = 0; i < 23; ++i) paths.push_back(FilePath("/r/" + std::to_string(i)));
    const std::string tip = unreadableNoticeToolTip(paths, formatter);
    EXPECT_EQ(std::count(tip.begin(), tip.end(), '\n'), 20);
    EXPECT_EQ(tip.substr(tip.rfind('\n') + 1), "And 3 more files.");
    EXPECT_EQ(tip.substr(0, tip.find('\n')), "/r/0");
    paths.resize(21);
    // The offset comes from the longer tip above. It fits here too, because both tips begin with
    // the same 20 lines, so the closing line starts at the same place.
    EXPECT_EQ(unreadableNoticeToolTip(paths, formatter).substr(tip.rfind('\n') + 1),
              "And 1 more files.");
    // Exactly 20 paths fit, so there is no closing line.
    paths.resize(20);
    EXPECT_EQ(unreadableNoticeToolTip(paths, formatter).find("more"), std::string::npos);
}

TEST_F(DuplicatesTextsTest, SetRowsAndHeaders) {
    struct Case {
        DuplicateGroup group;
        int64_t marked;
        std::string title, details, wasted, status, copies, frees;
    };
    // With no copy to take a name from, the title falls back to the set number. The waste is 0,
    // not one file less than nothing.
    DuplicateGroup empty = group(12, 100, 0);
    // Once copies are marked, the status and the last text speak of the marks and no longer of the
    // waste. Hard links lower the waste but not the number of copies: inodes 5, 5 and 6 are three
    // copies but two files, so 1 KB is wasted. In the last case 1,499 spare copies of 10 bytes
    // make 14,990 bytes, shown as 15 KB.
    const std::vector<Case> cases = {
        {group(1, 1000000, 3), 0, "copy 0.jpg", "3 copies, 1 MB each", "2 MB", "wasted",
         "3 identical copies, 1 MB each", "Keeping one copy frees 2 MB."},
        {group(2, 1000, 4), 2, "copy 0.jpg", "4 copies, 1 KB each", "3 KB", "2 to Trash",
         "4 identical copies, 1 KB each", "2 marked for the Trash, 2 KB."},
        {group(3, 1000, 3, {5, 5, 6}), 1, "copy 0.jpg", "3 copies, 1 KB each, 1 hard link", "1 KB",
         "1 to Trash", "3 identical copies, 1 KB each", "1 marked for the Trash, 1 KB."},
        {group(4, 1000, 3, {5, 5, 5}), 0, "copy 0.jpg", "3 copies, 1 KB each, 2 hard links", "0 KB",
         "wasted", "3 identical copies, 1 KB each", "Keeping one copy frees 0 KB."},
        {empty, 0, "Set 12", "0 copies, 100 bytes each", "0 KB", "wasted",
         "0 identical copies, 100 bytes each", "Keeping one copy frees 0 KB."},
        {group(1234567, 10, 1500), 1200, "copy 0.jpg", "1,500 copies, 10 bytes each", "15 KB",
         "1,200 to Trash", "1,500 identical copies, 10 bytes each",
         "1,200 marked for the Trash, 12 KB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        EXPECT_EQ(duplicateSetTitle(c.group), c.title);
        EXPECT_EQ(duplicateSetDetails(c.group, formatter), c.details);
        EXPECT_EQ(duplicateSetWasted(c.group, formatter), c.wasted);
        EXPECT_EQ(duplicateSetStatus(c.marked, formatter), c.status);
        EXPECT_EQ(setHeaderCopiesText(c.group, formatter), c.copies);
        // The bytes to be freed are passed in, not worked out from the set. The plain product is
        // enough here, because no case marks two names of one file.
        EXPECT_EQ(setHeaderFreesText(c.group, c.marked, c.marked * c.group.fileSize, formatter),
                  c.frees);
    }
    // A name that isn't UTF-8 shows as lossy text.
    DuplicateGroup latin = group(5, 1, 2);
    latin.members[0].path = FilePath("/r/caf\xe9.txt");
    EXPECT_EQ(duplicateSetTitle(latin), "caf\uFFFD.txt");
    // A bidirectional override shows written out, in the title, the
    // accessible name and the same-file caption.
    DuplicateGroup bidi = group(6, 1, 2, {5, 5});
    bidi.members[0].path = FilePath("/r/bidi\u202Egpj.exe");
    EXPECT_EQ(duplicateSetTitle(bidi), "bidi\\u202Egpj.exe");
    EXPECT_EQ(copyRowAccessibleName(bidi.members[0], false), "bidi\\u202Egpj.exe, kept");
    // The caption names the other copy with the same inode, so the name to be written out comes
    // from the first member although the second is asked about.
    EXPECT_EQ(sameFileCaption(bidi, bidi.members[1]), "Same file as bidi\\u202Egpj.exe");
}

TEST_F(DuplicatesTextsTest, SetsAreOrderedByWasteThenReportPosition) {
    struct Case {
        const char* name;
        std::vector<DuplicateGroup> groups;
        std::vector<uint32_t> order;
    };
    // The order lists report positions, one per row, with the most wasteful set first. In the
    // second case the sets waste 2 * 5, 1 * 10 and 2 * 5 bytes, all 10, and keep their places
    // although their numbers 7, 3 and 5 are out of order. Three names of one 100-byte file waste
    // nothing and come after a 10-byte pair.
    const std::vector<Case> cases = {
        {"10, 30 and 10 MB",
         {group(1, 10000000, 2), group(2, 30000000, 2), group(3, 10000000, 2)},
         {1, 0, 2}},
        {"equal waste keeps report order",
         {group(7, 5, 3), group(3, 10, 2), group(5, 5, 3)},
         {0, 1, 2}},
        {"hard links waste less", {group(1, 100, 3, {1, 1, 1}), group(2, 10, 2)}, {1, 0}},
        {"no sets", {}, {}},
    };
    for (const Case& c : cases) {
        DuplicateReport report;
        report.groups = c.groups;
        EXPECT_EQ(orderedGroupPositions(report), c.order) << c.name;
        const ReportFigures figures = ReportFigures::of(report);
        EXPECT_EQ(figures.order, c.order) << c.name;
        // The lookup goes the other way, from a set's number to its row, and has to undo the order
        // for every row.
        for (size_t row = 0; row < c.order.size(); ++row)
            EXPECT_EQ(figures.rowOf(report.groups[c.order[row]].number), int(row)) << c.name;
    }
    // A number two sets share finds the first row; a missing one none.
    DuplicateReport twice;
    // The second set wastes 20 bytes and takes row 0, the first wastes 10 and takes row 1. Both
    // are number 4, and row 0 is the answer.
    twice.groups = {group(4, 10, 2), group(4, 20, 2)};
    EXPECT_EQ(ReportFigures::of(twice).rowOf(4), 0);
    EXPECT_EQ(ReportFigures::of(twice).rowOf(5), std::nullopt);
}

TEST(CopyThumbnailFrame, SizesFollowTheSide) {
    struct Case {
        double side;
        CopyThumbnailFrame frame;
    };
    // Up to a side of 60 the frame is square with small corners and inset; at 61 it is already the
    // large kind, with a height of three quarters of the width: 61 * 0.75 = 45.75. The icon takes
    // 0.6 of the side but no more than 48, so 32 gives 19.2, while 88 would give 52.8 and is held
    // at 48.
    const std::vector<Case> cases = {
        {32, {32, 32, 4, 2, 19.2}},    {88, {88, 66, 8, 6, 48}},   {60, {60, 60, 4, 2, 36}},
        {61, {61, 45.75, 8, 6, 36.6}}, {100, {100, 75, 8, 6, 48}},
    };
    for (const Case& c : cases) {
        const CopyThumbnailFrame frame = copyThumbnailFrame(c.side);
        EXPECT_DOUBLE_EQ(frame.width, c.frame.width) << c.side;
        EXPECT_DOUBLE_EQ(frame.height, c.frame.height) << c.side;
        EXPECT_DOUBLE_EQ(frame.cornerRadius, c.frame.cornerRadius) << c.side;
        EXPECT_DOUBLE_EQ(frame.inset, c.frame.inset) << c.side;
        EXPECT_DOUBLE_EQ(frame.iconSide, c.frame.iconSide) << c.side;
    }
}

}  // namespace
}  // namespace kel

// The folder map's arithmetic: the squarified layout (the worked example
// to four decimals and its edge cases) and the making of its blocks
// (filtering, the stable order, the fold into "n more folders").
#include <gtest/gtest.h>

#include <cmath>

#include "app/insights/SquarifiedLayout.h"
#include "app/insights/TreemapBlocks.h"

namespace kel {
namespace {

struct ExpectedRect {
    double x, y, width, height;
};

// The default tolerance is half a unit in the fourth decimal, which lets 148.5714 stand for
// 148.571428….
void expectRects(const std::vector<QRectF>& got, const std::vector<ExpectedRect>& want,
                 double tolerance = 0.00005) {
    // A fatal check, because the loop indexes both lists up to the expected size. It leaves only
    // this helper; the calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("rectangle " + std::to_string(i));
        EXPECT_NEAR(got[i].x(), want[i].x, tolerance);
        EXPECT_NEAR(got[i].y(), want[i].y, tolerance);
        EXPECT_NEAR(got[i].width(), want[i].width, tolerance);
        EXPECT_NEAR(got[i].height(), want[i].height, tolerance);
    }
}

// A row of blocks is a full-height column when the free space is at least as wide as it is high,
// otherwise a full-width strip. A value joins the row as long as the worst side ratio doesn't get
// worse; then the row is closed and the rest is laid out in what is left. Without a positive total
// or area, each value still gets a rectangle, an empty one at 0,0, so results always match values
// by index.
TEST(SquarifiedLayout, Cases) {
    struct Case {
        const char* name;
        std::vector<double> values;
        QRectF rect;
        std::vector<ExpectedRect> rects;
    };
    // In the worked example 24 units share 600 × 260, so one unit is 6500. The first 6 makes a 150
    // × 260 column, ratio 1.73; a second 6 would make both 300 × 130, ratio 2.31, so the column
    // closes. Later 4 alone has ratio 2.6, but 4 and 3 together make a 175 wide column with a
    // worst ratio of 1.57, so they share it. That leaves 125 × 260, which is taller than wide and
    // is filled by strips. In the tie case both choices have ratio 2, and the second value joins.
    const std::vector<Case> cases = {
        {"the worked example",
         {6, 6, 4, 3, 2, 2, 1},
         QRectF(0, 0, 600, 260),
         {{0, 0, 150, 260},
          {150, 0, 150, 260},
          {300, 0, 175, 148.5714},
          {300, 148.5714, 175, 111.4286},
          {475, 0, 125, 104},
          {475, 104, 125, 104},
          {475, 208, 125, 52}}},
        {"nothing to lay out", {}, QRectF(0, 0, 600, 260), {}},
        {"a zero total", {0, 0}, QRectF(0, 0, 600, 260), {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"a negative total", {-3, 1}, QRectF(0, 0, 600, 260), {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"no width yet", {3, 1}, QRectF(5, 5, 0, 260), {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"no height", {3, 1}, QRectF(0, 0, 600, 0), {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"one value, wide: a column", {7}, QRectF(10, 20, 300, 100), {{10, 20, 300, 100}}},
        {"one value, tall: a strip", {7}, QRectF(0, 0, 100, 300), {{0, 0, 100, 300}}},
        {"zeros after a value form one empty strip",
         {5, 0, 0},
         QRectF(0, 0, 100, 50),
         {{0, 0, 100, 50}, {100, 0, 0, 0}, {100, 0, 0, 0}}},
        {"a square takes a column",
         {3, 1},
         QRectF(0, 0, 100, 100),
         {{0, 0, 75, 100}, {75, 0, 25, 100}}},
        {"a tie joins the row",
         {1, 1},
         QRectF(0, 0, 100, 100),
         {{0, 0, 100, 50}, {0, 50, 100, 50}}},
        {"column, strip, column",
         {50, 30, 20},
         QRectF(0, 0, 300, 260),
         {{0, 0, 150, 260}, {150, 0, 150, 156}, {150, 156, 150, 104}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRects(squarifiedLayout(c.values, c.rect), c.rects);
    }
}

TEST(SquarifiedLayout, AreasFollowTheWeightsAndCoverTheRectangle) {
    std::vector<double> values;
    // The weights fall in steps: seven values of 1000, seven of 993 and so on down to 6. That
    // gives long runs of ties while the order never rises.
    for (int i = 0; i < 1000; ++i) values.push_back(1000 - i + (i % 7));
    const std::vector<QRectF> rects = squarifiedLayout(values, QRectF(0, 0, 1208, 260));
    double total = 0, area = 0;
    for (double v : values) total += v;
    for (size_t i = 0; i < rects.size(); ++i) {
        area += rects[i].width() * rects[i].height();
        // Each area must be the value's share of 1208 × 260, whatever shape the block was given.
        EXPECT_NEAR(rects[i].width() * rects[i].height(), values[i] / total * 1208 * 260, 1e-6);
        EXPECT_GE(rects[i].left(), -1e-9);
        EXPECT_LE(rects[i].right(), 1208 + 1e-6);
        EXPECT_LE(rects[i].bottom(), 260 + 1e-6);
    }
    // The tolerance is wider than for one block because a thousand rounding errors add up here.
    EXPECT_NEAR(area, 1208 * 260, 1e-3);
}

// ---- Blocks ----

FolderStats folderStats(const std::vector<FolderStats::FolderEntry>& folders,
                        std::optional<FolderStats::Bucket> here = std::nullopt) {
    // Just these two fields are filled; the others keep their defaults.
    FolderStats stats;
    stats.childFolders = folders;
    stats.filesInFolder = std::move(here);
    return stats;
}

// Files and bytes both grow with the number, so the last folder is the largest under either
// measure: f0 has 100 files and 1000 bytes, f1 has 101 and 2000.
std::vector<FolderStats::FolderEntry> numberedFolders(int n) {
    std::vector<FolderStats::FolderEntry> folders;
    for (int i = 0; i < n; ++i)
        folders.push_back({"/data/f" + std::to_string(i), 100 + i, 1000 * int64_t(i + 1)});
    return folders;
}

std::vector<std::string> blockIDs(const std::vector<TreemapBlock>& blocks) {
    std::vector<std::string> ids;
    for (const TreemapBlock& b : blocks) ids.push_back(b.id);
    return ids;
}

// Up to 24 blocks stand for themselves and whatever follows is folded into one more, so there are
// never more than 25. One folded folder is enough to make the extra block, and its name keeps the
// plural: "1 more folders".
TEST(TreemapBlocks, TwentyFourBlocksAndTheRest) {
    struct Case {
        int folders;
        size_t blocks;
        std::optional<std::string> restName;
    };
    for (const Case& c : {Case{24, 24, std::nullopt}, Case{25, 25, "1 more folders"},
                          Case{30, 25, "6 more folders"}, Case{1, 1, std::nullopt}}) {
        SCOPED_TRACE(c.folders);
        const std::vector<TreemapBlock> blocks =
            makeTreemapBlocks(folderStats(numberedFolders(c.folders)), InsightsMeasure::bytes);
        ASSERT_EQ(blocks.size(), c.blocks);
        // Largest first: the last folder of the statistics is the largest.
        EXPECT_EQ(blocks.front().id, "/data/f" + std::to_string(c.folders - 1));
        EXPECT_EQ(blocks.front().name, "f" + std::to_string(c.folders - 1));
        EXPECT_EQ(blocks.front().path, blocks.front().id);
        // With nothing folded, the last block has to be an ordinary folder.
        if (!c.restName) {
            EXPECT_NE(blocks.back().id, kOtherFoldersBlockID);
            continue;
        }
        const TreemapBlock& rest = blocks.back();
        EXPECT_EQ(rest.id, kOtherFoldersBlockID);
        EXPECT_EQ(rest.name, *c.restName);
        // The block stands for several folders, so there is no single path to give it.
        EXPECT_FALSE(rest.path);
        // The folded folders are the smallest ones, f0 … f(n-25).
        int64_t files = 0, bytes = 0;
        // With 30 folders, f0 to f5 are folded: 100 + … + 105 = 615 files and 1000 × (1 + … + 6) =
        // 21000 bytes.
        for (int i = 0; i < c.folders - 24; ++i) {
            files += 100 + i;
            bytes += 1000 * int64_t(i + 1);
        }
        EXPECT_EQ(rest.files, files);
        EXPECT_EQ(rest.bytes, bytes);
    }
}

// A block needs a value above zero in the chosen measure, so a folder of three empty files shows
// under count and not under bytes.
TEST(TreemapBlocks, MeasureFilterAndStableOrder) {
    using M = InsightsMeasure;
    // By bytes, its 300 falls between folders of 500 and 100. By count, its 4 ties with both
    // folders and it comes after them.
    const FolderStats::Bucket here{"(files here)", 4, 300};
    struct Case {
        const char* name;
        FolderStats stats;
        M measure;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"zero bytes drops a folder under bytes",
         folderStats({{"/r/a", 3, 0}, {"/r/b", 1, 10}}),
         M::bytes,
         {"/r/b"}},
        {"but not under count",
         folderStats({{"/r/a", 3, 0}, {"/r/b", 1, 10}}),
         M::count,
         {"/r/a", "/r/b"}},
        {"equal values keep the statistics' order",
         folderStats({{"/r/a", 1, 50}, {"/r/b", 1, 70}, {"/r/c", 1, 50}}),
         M::bytes,
         {"/r/b", "/r/a", "/r/c"}},
        {"files here sorts by its value",
         folderStats({{"/r/a", 1, 500}, {"/r/b", 1, 100}}, here),
         M::bytes,
         {"/r/a", "(files here)", "/r/b"}},
        {"files here after folders of the same value",
         folderStats({{"/r/a", 4, 1}, {"/r/b", 4, 2}}, here),
         M::count,
         {"/r/a", "/r/b", "(files here)"}},
        {"files here counting nothing is left out",
         folderStats({{"/r/a", 1, 1}}, FolderStats::Bucket{"(files here)", 0, 0}),
         M::bytes,
         {"/r/a"}},
        {"no child folders at all", FolderStats{}, M::bytes, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blockIDs(makeTreemapBlocks(c.stats, c.measure)), c.ids);
    }
    // The table compares ids only, so the name shown for the files-here block, which differs from
    // its id, and its missing path are checked here.
    const auto blocks = makeTreemapBlocks(folderStats({}, here), M::bytes);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "Files in this folder");
    EXPECT_FALSE(blocks[0].path);
}

// All 60 folders tie at 100 bytes. The 36 folded ones add up to 3600, yet their block isn't sorted
// in among the others.
TEST(TreemapBlocks, TheRestComesLastEvenWhenItIsTheLargest) {
    std::vector<FolderStats::FolderEntry> folders;
    for (int i = 0; i < 60; ++i) folders.push_back({"/r/" + std::to_string(i), 1, 100});
    const auto blocks = makeTreemapBlocks(folderStats(folders), InsightsMeasure::bytes);
    ASSERT_EQ(blocks.size(), 25u);
    EXPECT_EQ(blocks.back().id, kOtherFoldersBlockID);
    EXPECT_EQ(blocks.back().bytes, 3600);
    EXPECT_EQ(blocks.back().name, "36 more folders");
}

TEST(TreemapBlocks, TheFirstTwentyFourAreThoseOfAStableSortByValue) {
    // Many ties, zeros and a files-here bucket among 5,000 folders.
    std::vector<FolderStats::FolderEntry> folders;
    // Files take the values 0 to 6 and bytes 0 to 1200 in steps of 100, so each value is shared by
    // hundreds of folders and the cut after 24 falls inside a tie.
    for (int i = 0; i < 5000; ++i)
        folders.push_back(
            {"/r/" + std::to_string(i), (i * 31) % 7, int64_t((i * 7919) % 13) * 100});
    const FolderStats stats = folderStats(folders, FolderStats::Bucket{"(files here)", 3, 1200});
    for (InsightsMeasure measure : {InsightsMeasure::bytes, InsightsMeasure::count}) {
        // The expected result, worked out the plain way: drop the zeros, sort everything stably
        // and add up what follows the first 24.
        std::vector<TreemapBlock> reference;
        int64_t files = 0, bytes = 0;
        for (const auto& f : folders) reference.push_back({f.path, "", f.files, f.bytes, f.path});
        // Added after the folders, so the stable sort puts it behind those it ties with. Its 1200
        // bytes equal the largest folders' and it still ends up in the fold.
        reference.push_back({"(files here)", "", 3, 1200, std::nullopt});
        // Dropped before the sort, so that blocks without a value aren't counted in "n more
        // folders" either.
        std::erase_if(reference, [&](const TreemapBlock& b) { return b.value(measure) <= 0; });
        std::stable_sort(reference.begin(), reference.end(),
                         [&](const TreemapBlock& a, const TreemapBlock& b) {
                             // Strictly greater, as the sort requires; equal values then keep the
                             // order in which they were added.
                             return double(a.value(measure)) > double(b.value(measure));
                         });
        for (size_t i = 24; i < reference.size(); ++i) {
            files += reference[i].files;
            bytes += reference[i].bytes;
        }
        const auto blocks = makeTreemapBlocks(stats, measure);
        ASSERT_EQ(blocks.size(), 25u);
        for (size_t i = 0; i < 24; ++i) EXPECT_EQ(blocks[i].id, reference[i].id) << i;
        EXPECT_EQ(blocks[24].files, files);
        EXPECT_EQ(blocks[24].bytes, bytes);
        // The files-here bucket is among the folded blocks under both measures and counts as one
        // in this number.
        EXPECT_EQ(blocks[24].name, std::to_string(reference.size() - 24) + " more folders");
    }
}

TEST(TreemapBlocks, PercentRoundsHalvesAwayFromZero) {
    // 12.5 becomes 13, where rounding halves to even would give 12.
    EXPECT_EQ(treemapPercent(1, 8), 13);
    EXPECT_EQ(treemapPercent(1, 3), 33);
    EXPECT_EQ(treemapPercent(5, 0), 500);  // the total counts as at least 1
    EXPECT_EQ(treemapPercent(8, 8), 100);
}

}  // namespace
}  // namespace kel

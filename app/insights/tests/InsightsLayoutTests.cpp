// The arrangement of the Insights screen's sections: availability, wide
// blocks and grid runs (around an unavailable history), block ids, and the
// rows and labels the layout makes itself.
#include <gtest/gtest.h>

#include "app/insights/InsightsLayout.h"

namespace kel {
namespace {

using Case = InsightSection::Kind::Case;

// A bare `Case` converts to a `Kind` at the call, so the tables can write `section(Case::kinds)`;
// a column's breakdown has to be passed as a `Kind` that carries its column.
InsightSection section(InsightSection::Kind kind) {
    return {kind, true};
}

// Flattens each block to one string, so a single comparison checks the blocks' order, their type
// and the sections inside. Every section in a grid is followed by a comma, the last one too: a
// grid of kinds and years reads `grid.kinds[kinds,years,]`, while a block of another type is its
// bare id.
std::vector<std::string> blockIDs(const std::vector<InsightsBlock>& blocks) {
    std::vector<std::string> ids;
    for (const InsightsBlock& b : blocks) {
        std::string text = b.id() + (b.type == InsightsBlock::Type::grid ? "[" : "");
        if (b.type == InsightsBlock::Type::grid)
            for (const InsightSection& s : b.sections) text += s.id() + ",";
        ids.push_back(text + (b.type == InsightsBlock::Type::grid ? "]" : ""));
    }
    return ids;
}

// Filters the default sections by case and keeps their order, which matters because a grid takes
// its id from its first section: with kinds to lastUsed hidden, the grid becomes `grid.lenses`.
std::vector<InsightSection> defaultsWithout(std::initializer_list<Case> hidden) {
    std::vector<InsightSection> sections;
    for (const InsightSection& s : InsightSection::defaultSections())
        if (std::find(hidden.begin(), hidden.end(), s.kind.kindCase()) == hidden.end())
            sections.push_back(s);
    return sections;
}

TEST(InsightsLayout, Blocks) {
    InsightsAvailability everything{true, 5, false, true, true, true, true};
    InsightsAvailability plain{false, 1, false, false, false, true, false};
    // Differs from `plain` in the scope alone. Both are used with a list of sections that includes
    // the map, so the treemap block in the scoped row comes from this flag.
    InsightsAvailability scopedOne = plain;
    scopedOne.scoped = true;
    const InsightSection genre = section(InsightSection::Kind::breakdown(ColumnID::genre));
    struct Row {
        const char* name;
        std::vector<InsightSection> sections;
        InsightsAvailability availability;
        std::vector<std::string> blocks;
    };
    // Neighbouring sections that are not wide share one grid, and a wide block closes it.
    // Unavailable sections drop out before the grouping: kinds, history, years gives one grid
    // without a history, but grid, history, grid with one.
    const std::vector<Row> rows = {
        {"the default arrangement on a tracked folder's scan",
         InsightSection::defaultSections(),
         everything,
         {"tiles", "history", "treemap", "suggestions",
          "grid.kinds[kinds,years,extensions,folders,lastUsed,cameras,lenses,codecs,]"}},
        {"a plain list: no history, no map, no cards, only lenses",
         InsightSection::defaultSections(),
         plain,
         {"tiles", "grid.kinds[kinds,years,extensions,folders,lastUsed,lenses,]"}},
        {"scoped into a folder with one block: the map shows",
         defaultsWithout(
             {Case::kinds, Case::years, Case::extensions, Case::folders, Case::lastUsed}),
         scopedOne,
         {"tiles", "treemap", "grid.lenses[lenses,]"}},
        {"a column between the summary and the history",
         {section(Case::tiles), genre, section(Case::history), section(Case::kinds)},
         everything,
         {"tiles", "grid.column.genre[column.genre,]", "history", "grid.kinds[kinds,]"}},
        {"an unavailable history does not split a grid",
         {section(Case::kinds), section(Case::history), section(Case::years)},
         plain,
         {"grid.kinds[kinds,years,]"}},
        {"an available one does",
         {section(Case::kinds), section(Case::history), section(Case::years)},
         everything,
         {"grid.kinds[kinds,]", "history", "grid.years[years,]"}},
        {"nothing shown", {}, everything, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(blockIDs(insightsBlocks(r.sections, r.availability)), r.blocks);
    }
    // A grid's id is normally built from its first section; with no sections it must fall back to
    // the bare prefix instead of reading an element that isn't there.
    EXPECT_EQ((InsightsBlock{InsightsBlock::Type::grid, {}}).id(), "grid.");
}

TEST(InsightsLayout, HistoryNeedsAFinishedScanOfATrackedFolder) {
    KelvaneInfo info;
    EXPECT_FALSE(historyAvailable(std::nullopt));
    info.state = KelvaneInfo::State::finished;
    // A finished scan is not enough while no tracked folder is set.
    EXPECT_FALSE(historyAvailable(info));
    info.trackedFolderID = TrackedFolderID{3};
    EXPECT_TRUE(historyAvailable(info));
    // The tracked folder's id is still set from above, so the state alone turns the answer to
    // false here.
    for (auto state : {KelvaneInfo::State::scanning, KelvaneInfo::State::cancelled}) {
        info.state = state;
        EXPECT_FALSE(historyAvailable(info));
    }
}

TEST(InsightsLayout, KindRows) {
    std::vector<FileKind> shown;
    // The key `gadget` names no known kind. Its row keeps the raw key as its id, but takes its
    // label, colour and action from `FileKind::other`.
    const auto rows = kindRows({{"image", 3, 300}, {"gadget", 2, 200}, {"folder", 1, 0}},
                               [&](FileKind k) { shown.push_back(k); });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "Images");
    EXPECT_EQ(rows[0].color, FileKind::image);
    EXPECT_EQ(rows[1].id, "gadget");
    EXPECT_EQ(rows[1].label, "Other");
    EXPECT_EQ(rows[1].color, FileKind::other);
    EXPECT_EQ(rows[2].label, "Folders");
    // Every row's action is called here, so `shown` must list the mapped kinds in row order.
    for (const BreakdownRow& row : rows) row.action();
    EXPECT_EQ(shown, (std::vector<FileKind>{FileKind::image, FileKind::other, FileKind::folder}));
    const std::vector<std::pair<FileKind, std::string>> labels = {
        {FileKind::video, "Videos"}, {FileKind::audio, "Audio"},
        {FileKind::text, "Text"},    {FileKind::application, "Applications"},
        {FileKind::pdf, "PDF"},      {FileKind::other, "Other"}};
    for (const auto& [kind, label] : labels) EXPECT_EQ(kindLabel(kind), label);
}

TEST(InsightsLayout, FolderRowsFollowTheScreenWideMeasure) {
    // Each entry is path, files, bytes. The numbers hold two ties: a and b at 500 bytes, b and d
    // at 9 files. By count that gives b and d (9), c (5), a (1), almost the reverse of the order
    // by bytes.
    const std::vector<FolderStats::FolderEntry> largest = {
        {"/r/a", 1, 500}, {"/r/b", 9, 500}, {"/r/c", 5, 100}, {"/r/d", 9, 50}};
    std::vector<std::string> opened;
    auto ids = [](const std::vector<BreakdownRow>& rows) {
        std::vector<std::string> out;
        for (const BreakdownRow& r : rows) out.push_back(r.id);
        return out;
    };
    auto open = [&](const std::string& p) { opened.push_back(p); };
    auto label = [](const std::string& p) { return folderLabel(p, {"/r"}); };
    const auto byBytes = folderRows(largest, InsightsMeasure::bytes, label, open);
    EXPECT_EQ(ids(byBytes), (std::vector<std::string>{"/r/a", "/r/b", "/r/c", "/r/d"}));
    const auto byCount = folderRows(largest, InsightsMeasure::count, label, open);
    EXPECT_EQ(ids(byCount), (std::vector<std::string>{"/r/b", "/r/d", "/r/c", "/r/a"}));
    // The panel then orders by its own measure, bytes: equal sizes keep
    // the number of files first.
    EXPECT_EQ(ids(orderedRows(byCount, InsightsMeasure::bytes)),
              (std::vector<std::string>{"/r/b", "/r/a", "/r/c", "/r/d"}));
    // The same rows arriving with a ahead of b come out with a ahead of b. Only the tied pair
    // differs from the result above, so `orderedRows` has to be a stable sort.
    EXPECT_EQ(ids(orderedRows(byBytes, InsightsMeasure::bytes)),
              (std::vector<std::string>{"/r/a", "/r/b", "/r/c", "/r/d"}));
    EXPECT_EQ(byCount[0].label, "b");
    EXPECT_FALSE(byCount[0].color);
    byCount[0].action();
    EXPECT_EQ(opened, std::vector<std::string>{"/r/b"});
}

TEST(InsightsLayout, LastUsedRowsInAgeOrderWithoutEmptyBuckets) {
    // The input is out of age order, has a bucket with no files and names `0-1m` twice. Five
    // entries become three rows: the empty `1-2y` is dropped, and the first `0-1m` wins with its
    // count of 2, neither replaced by the 9 nor added to it. `unknown` goes last although it came
    // first.
    const auto rows = lastUsedRows(
        {{"unknown", 4, 40}, {"5y+", 1, 10}, {"1-2y", 0, 0}, {"0-1m", 2, 20}, {"0-1m", 9, 90}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "0-1m");
    EXPECT_EQ(rows[0].label, "Under a month");
    EXPECT_EQ(rows[0].count, 2);
    EXPECT_EQ(rows[1].label, "Over 5 years");
    EXPECT_EQ(rows[2].label, "No date");
    // This row can't be clicked through, so code that runs a row's action must check that there is
    // one.
    EXPECT_FALSE(rows[2].action);
    EXPECT_TRUE(lastUsedRows({}).empty());
}

TEST(InsightsLayout, FolderLabels) {
    struct Row {
        std::string path;
        std::vector<std::string> roots;
        std::string label;
    };
    // A root is cut off only at a slash, so `/Volumes/DataSet/x` is not taken to lie under
    // `/Volumes/Data`. A trailing slash on the root makes no difference, and later roots are tried
    // when the first doesn't match. The path stays whole when it is the root itself, when the root
    // is `/`, or when no root fits.
    const std::vector<Row> rows = {
        {"/Volumes/Data/Projects/2024", {"/Volumes/Data"}, "Projects/2024"},
        {"/Volumes/Data/Projects/2024", {"/Volumes/Data/"}, "Projects/2024"},
        {"/Volumes/Data/Projects/2024", {"/Other", "/Volumes/Data"}, "Projects/2024"},
        {"/Volumes/Data", {"/Volumes/Data"}, "/Volumes/Data"},
        {"/Volumes/DataSet/x", {"/Volumes/Data"}, "/Volumes/DataSet/x"},
        {"/home/x", {"/"}, "/home/x"},
        {"/home/x", {}, "/home/x"},
        // Bytes, not letters: no case folding.
        {"/volumes/data/x", {"/Volumes/Data"}, "/volumes/data/x"},
    };
    for (const Row& r : rows) EXPECT_EQ(folderLabel(r.path, r.roots), r.label) << r.path;
}

}  // namespace
}  // namespace kel

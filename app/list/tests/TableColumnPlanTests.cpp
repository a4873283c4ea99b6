/*
 * Checks the functions that turn a saved column layout into the table's sections and turn the
 * sections a user has moved or resized back into a layout. They work on plain values, so the tests
 * need no window, store or event loop. On the way out, the layout and mode decide which
 * identifiers are wanted, and each one gets a title, width, alignment and first sort direction. On
 * the way back, fixed sections are dropped, and a result exists only if something differs from the
 * applied layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/list/TableColumnPlan.h"

namespace kel {
namespace {

using C = ColumnID;
using Mode = TableColumnsMode;
using Ids = std::vector<std::string>;

// Leaving out check keeps the flag absent, which is a different state from an explicit false even
// though both hide the check column.
ColumnLayout layoutOf(std::vector<ColumnLayout::Column> columns,
                      std::optional<bool> check = std::nullopt) {
    ColumnLayout layout;
    layout.columns = std::move(columns);
    layout.checkColumn = check;
    return layout;
}

TEST(TableColumnPlan, SectionsNumberEveryIdentifierOnce) {
    // Sections run from 0 to 75. Data columns use their ColumnID index as the section number,
    // while checked sits at 71 and kindMix at the last place. The literals pin this numbering, so
    // a change to the set of columns has to be matched here.
    EXPECT_EQ(kTableSectionCount, 76);
    for (int section = 0; section < kTableSectionCount; ++section) {
        std::string_view identifier = identifierOfSection(section);
        ASSERT_FALSE(identifier.empty()) << section;
        EXPECT_EQ(sectionOfIdentifier(identifier), section) << identifier;
    }
    EXPECT_EQ(sectionOfIdentifier("checked"), 71);
    EXPECT_EQ(sectionOfIdentifier("kindMix"), 75);
    EXPECT_EQ(sectionOfIdentifier("size"), int(index(C::size)));
    // Lookup is exact in case, and an unknown or empty identifier gives no section. In the other
    // direction, a number just outside the range gives an empty identifier.
    EXPECT_FALSE(sectionOfIdentifier("Name"));
    EXPECT_FALSE(sectionOfIdentifier(""));
    EXPECT_TRUE(identifierOfSection(-1).empty());
    EXPECT_TRUE(identifierOfSection(76).empty());
}

// In list mode the artwork column is followed by the layout's columns in their order. In tree mode
// name always leads, even if the layout lacks it, then come the tree's own columns and the rest of
// the layout. The check column goes before everything when its flag is on.
TEST(TableColumnPlan, WantedIdentifiers) {
    const auto nameSize = layoutOf({{C::name, 200}, {C::size, 80}});
    const auto sizeNameFiles = layoutOf({{C::size, 80}, {C::name, 200}, {C::folderFilesCount, 80}});
    struct Row {
        const char* label;
        ColumnLayout layout;
        Mode mode;
        Ids wanted;
    };
    // Takes the layout by value, so nameSize itself stays without a flag for the other rows.
    auto with = [](ColumnLayout l, std::optional<bool> check) {
        l.checkColumn = check;
        return l;
    };
    // Two cases are easy to miss. A layout with folderFilesCount drops treeFiles from the tree, so
    // size, name, folderFilesCount gives name, shareOfParent, kindMix, size, folderFilesCount. A
    // column held twice appears once, at its first place.
    const Row rows[] = {
        {"list, flag absent", nameSize, Mode::list, {"artwork", "name", "size"}},
        {"list, flag off", with(nameSize, false), Mode::list, {"artwork", "name", "size"}},
        {"list, flag on", with(nameSize, true), Mode::list, {"checked", "artwork", "name", "size"}},
        {"tree, flag absent",
         nameSize,
         Mode::tree,
         {"name", "treeFiles", "shareOfParent", "kindMix", "size"}},
        {"tree, flag on",
         with(nameSize, true),
         Mode::tree,
         {"checked", "name", "treeFiles", "shareOfParent", "kindMix", "size"}},
        {"tree, folder files shown, name not first",
         sizeNameFiles,
         Mode::tree,
         {"name", "shareOfParent", "kindMix", "size", "folderFilesCount"}},
        {"tree, layout without name",
         layoutOf({{C::kind, 90}}),
         Mode::tree,
         {"name", "treeFiles", "shareOfParent", "kindMix", "kind"}},
        {"list, folder files shown",
         sizeNameFiles,
         Mode::list,
         {"artwork", "size", "name", "folderFilesCount"}},
        {"list, a column held twice",
         layoutOf({{C::size, 80}, {C::name, 200}, {C::size, 90}}),
         Mode::list,
         {"artwork", "size", "name"}},
        {"tree, a column held twice",
         layoutOf({{C::kind, 80}, {C::name, 200}, {C::kind, 90}, {C::name, 10}}),
         Mode::tree,
         {"name", "treeFiles", "shareOfParent", "kindMix", "kind"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(wantedIdentifiers(row.layout, row.mode), row.wanted) << row.label;
}

TEST(TableColumnPlan, DataColumnSpec) {
    // The values are picked for their edges: 12 lies below the minimum for size, 95.25 has a
    // fraction, the title for kind is empty, and "bogus" names no column.
    ColumnLayout layout = layoutOf({{C::name, 300}, {C::size, 12}, {C::kind, 95.25}});
    layout.titles = {{"name", "File"}, {"kind", ""}, {"bogus", "x"}};

    const TableSectionPlan name = makeDataSection(C::name, layout);
    EXPECT_EQ(name.identifier, "name");
    EXPECT_EQ(name.title, "File");
    EXPECT_EQ(name.toolTip, "File Name");  // the registry title, never the override
    EXPECT_EQ(name.width, 300);
    EXPECT_EQ(name.minimumWidth, 80);
    EXPECT_EQ(name.resizing, TableColumnResizing::interactive);
    EXPECT_EQ(name.alignment, TableColumnAlignment::left);
    EXPECT_EQ(name.firstSortAscending, true);

    const TableSectionPlan size = makeDataSection(C::size, layout);
    EXPECT_EQ(size.title, "Size");
    EXPECT_EQ(size.minimumWidth, 30);
    EXPECT_EQ(size.width, 30);  // kept within its minimum
    EXPECT_EQ(size.alignment, TableColumnAlignment::right);
    EXPECT_EQ(size.firstSortAscending, false);

    const TableSectionPlan kind = makeDataSection(C::kind, layout);
    EXPECT_EQ(kind.title, "Kind");  // an empty override counts as none
    // The plan keeps the fraction; rounding to whole pixels is left to sectionWidth.
    EXPECT_EQ(kind.width, 95.25);

    // A column the layout does not hold gets its standard width.
    EXPECT_EQ(makeDataSection(C::path, layout).width, 320);
}

// Numbers, byte sizes and durations align right and sort descending on the first click. Dates
// align left like text but also start descending, and booleans are centred. Text alone starts
// ascending.
TEST(TableColumnPlan, AlignmentAndFirstDirectionByValueType) {
    struct Row {
        ColumnID id;
        ColumnValueType type;
        TableColumnAlignment alignment;
        bool ascending;
    };
    const Row rows[] = {
        {C::name, ColumnValueType::text, TableColumnAlignment::left, true},
        {C::trackNumber, ColumnValueType::integer, TableColumnAlignment::right, false},
        {C::fNumber, ColumnValueType::decimal, TableColumnAlignment::right, false},
        {C::date, ColumnValueType::date, TableColumnAlignment::left, false},
        {C::alphaChannel, ColumnValueType::boolean, TableColumnAlignment::centred, false},
        {C::size, ColumnValueType::bytes, TableColumnAlignment::right, false},
        {C::duration, ColumnValueType::duration, TableColumnAlignment::right, false},
    };
    for (const Row& row : rows) {
        // Guards the table itself: if a column's type changed in the registry, the row would no
        // longer stand for the type it is meant to show.
        ASSERT_EQ(ColumnRegistry::valueType(row.id), row.type) << rawValue(row.id);
        const TableSectionPlan look = makeDataSection(row.id, ColumnLayout{});
        EXPECT_EQ(look.alignment, row.alignment) << rawValue(row.id);
        EXPECT_EQ(look.firstSortAscending, row.ascending) << rawValue(row.id);
    }
}

TEST(TableColumnPlan, FixedColumnSpecs) {
    struct Row {
        const char* identifier;
        const char* title;
        double width;
        TableColumnResizing resizing;
        TableColumnAlignment alignment;
        const char* toolTip;
    };
    const Row rows[] = {
        {"checked", "\u2713", 20, TableColumnResizing::fixed, TableColumnAlignment::centred,
         "Mark files to export or copy later. Marks don't change your files."},
        {"artwork", "", 20, TableColumnResizing::fixed, TableColumnAlignment::standard, "Icon"},
        {"treeFiles", "Files", 70, TableColumnResizing::interactive, TableColumnAlignment::right,
         "Listed files below the folder"},
        {"shareOfParent", "Share of parent", 110, TableColumnResizing::interactive,
         TableColumnAlignment::standard,
         "Listed size as a share of the parent folder's listed size"},
        {"kindMix", "Kinds", 90, TableColumnResizing::interactive, TableColumnAlignment::standard,
         "Kinds of the listed files below the folder"},
    };
    for (const Row& row : rows) {
        auto look = fixedSection(row.identifier);
        ASSERT_TRUE(look) << row.identifier;
        EXPECT_EQ(look->title, row.title);
        EXPECT_EQ(look->width, row.width);
        EXPECT_EQ(look->resizing, row.resizing);
        EXPECT_EQ(look->alignment, row.alignment);
        EXPECT_EQ(look->toolTip, row.toolTip);
        // Having no first direction is what marks a column as unsortable, as opposed to false,
        // which means descending first.
        EXPECT_FALSE(look->firstSortAscending) << "fixed columns sort nothing";
        EXPECT_TRUE(isFixedColumnIdentifier(row.identifier));
    }
    // The maximum equals the width of 20, so this column cannot be widened.
    EXPECT_EQ(fixedSection("checked")->maximumWidth, 20);
    EXPECT_FALSE(fixedSection("name"));
    EXPECT_FALSE(isFixedColumnIdentifier("name"));
}

// A width is rounded to whole pixels and kept between the column's minimum and 10000. Infinite
// values end at the nearer limit. NaN needs its own rule, because comparisons with it are false
// and a plain clamp could let it through; it becomes the minimum.
TEST(TableColumnPlan, WidthsFromAFileAreKeptSane) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(sectionWidth(1e300, 30), 10000);
    EXPECT_EQ(sectionWidth(inf, 30), 10000);
    EXPECT_EQ(sectionWidth(-inf, 30), 30);
    EXPECT_EQ(sectionWidth(nan, 80), 80);
    EXPECT_EQ(sectionWidth(-5, 30), 30);
    EXPECT_EQ(sectionWidth(120.6, 30), 121);
    // The same limits hold when a whole section is planned: NaN for size ends at that column's
    // minimum of 30.
    const ColumnLayout huge = layoutOf({{C::name, 1e300}, {C::size, nan}});
    EXPECT_EQ(makeDataSection(C::name, huge).width, 10000);
    EXPECT_EQ(makeDataSection(C::size, huge).width, 30);
}

TEST(TableColumnPlan, PlannedColumnsFollowTheWantedOrder) {
    const auto plan = plannedColumns(layoutOf({{C::size, 90}, {C::name, 200}}, true), Mode::tree);
    Ids ids;
    for (const auto& look : plan) ids.push_back(look.identifier);
    EXPECT_EQ(ids, (Ids{"checked", "name", "treeFiles", "shareOfParent", "kindMix", "size"}));
    // Index 1 is name, which the tree moves ahead of size. Its width must move with it: 200, not
    // the 90 of the layout's first column.
    EXPECT_EQ(plan[1].width, 200);
}

TEST(TableColumnPlan, WriteBackFromTheVisualOrder) {
    // The titles and the check flag cannot be read from the shown sections, so a written-back
    // layout has to take them over from this one.
    ColumnLayout applied = layoutOf({{C::size, 80}, {C::name, 200}, {C::kind, 110}}, true);
    applied.titles = {{"size", "Bytes"}};
    using S = std::vector<ShownSection>;

    // List mode: fixed sections dropped, the new order and widths kept.
    auto moved = writtenBackLayout(
        applied, S{{"checked", 20}, {"artwork", 20}, {"name", 200}, {"size", 80}, {"kind", 110}},
        Mode::list);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->columns,
              (std::vector<ColumnLayout::Column>{{C::name, 200}, {C::size, 80}, {C::kind, 110}}));
    EXPECT_EQ(moved->titles, applied.titles);
    EXPECT_EQ(moved->checkColumn, true);

    // Nothing changed: nothing to write.
    EXPECT_FALSE(writtenBackLayout(
        applied, S{{"artwork", 20}, {"size", 80}, {"name", 200}, {"kind", 110}}, Mode::list));

    // Tree mode: name stays at its applied index, with the shown width.
    auto tree = writtenBackLayout(applied,
                                  S{{"checked", 20},
                                    {"name", 250},
                                    {"treeFiles", 70},
                                    {"shareOfParent", 110},
                                    {"kindMix", 90},
                                    {"kind", 110},
                                    {"size", 80}},
                                  Mode::tree);
    // The tree always shows name first, so its place there says nothing about the user's order.
    // The other columns are read as kind, size, and name is put back at its applied index 1,
    // giving kind, name, size.
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->columns,
              (std::vector<ColumnLayout::Column>{{C::kind, 110}, {C::name, 250}, {C::size, 80}}));

    // Tree mode, fewer columns shown than the name's index: name goes last.
    ColumnLayout late = layoutOf({{C::size, 80}, {C::kind, 110}, {C::name, 200}});
    auto shrunk = writtenBackLayout(late, S{{"name", 200}, {"size", 80}}, Mode::tree);
    // Name was at index 2, but only size is left beside it, so the index is cut down to 1, the end
    // of the list.
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->columns, (std::vector<ColumnLayout::Column>{{C::size, 80}, {C::name, 200}}));

    // Tree mode, the layout has no name: none is added.
    ColumnLayout noName = layoutOf({{C::size, 80}});
    auto same = writtenBackLayout(noName, S{{"name", 300}, {"size", 80}}, Mode::tree);
    // The name section shown by the tree is ignored with its width of 300, which leaves the
    // applied layout unchanged and so nothing to write.
    EXPECT_FALSE(same);

    // Whole-pixel sections keep the applied fractional widths.
    ColumnLayout fractional = layoutOf({{C::name, 200.4}, {C::size, 80.5}});
    // 200.4 is shown as 200 and 80.5 as 81, so these sections count as untouched. Without
    // comparing rounded values, merely showing a layout would rewrite its widths.
    EXPECT_FALSE(writtenBackLayout(fractional, S{{"name", 200}, {"size", 81}}, Mode::list));
    auto resized = writtenBackLayout(fractional, S{{"name", 230}, {"size", 81}}, Mode::list);
    ASSERT_TRUE(resized);
    // Each column is judged by itself: name really changed from 200 to 230 and takes the new
    // width, while size still shows 81 and keeps 80.5.
    EXPECT_EQ(resized->columns,
              (std::vector<ColumnLayout::Column>{{C::name, 230}, {C::size, 80.5}}));
}

// A click on a data column gives a sort by that column alone, in the direction passed in. Fixed
// columns and an empty identifier give no sort, so the caller has nothing to apply.
TEST(TableColumnPlan, SortFromAClick) {
    auto sort = sortFromHeaderClick("size", false);
    ASSERT_TRUE(sort);
    EXPECT_EQ(*sort, (std::vector<QuerySort>{{C::size, false}}));
    EXPECT_EQ(*sortFromHeaderClick("name", true), (std::vector<QuerySort>{{C::name, true}}));
    for (const char* fixed : {"checked", "artwork", "treeFiles", "shareOfParent", "kindMix", ""})
        EXPECT_FALSE(sortFromHeaderClick(fixed, true)) << fixed;
}

}  // namespace
}  // namespace kel

// The folder map: its texts, the flow of its legend, which blocks carry a
// label, hover and its caption, clicks, the keyboard and accessibility,
// with grabs of a hovered map and its legend in light and dark.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/insights/widgets/FlowRow.h"
#include "app/insights/widgets/FolderTreemap.h"
#include "app/insights/widgets/tests/InsightsGrabs.h"
#include "app/values/ValueFormatter.h"

namespace kel {
namespace {

using namespace kel::testing;
using Block = FolderTreemap::Block;

// ---- The legend's rows ----

TEST(FlowRow, Rows) {
    // Stands for a row without a width limit.
    constexpr double open = std::numeric_limits<double>::infinity();
    // `rows` holds the expected item indexes row by row; `needed` is the width of the widest row
    // and the height of all rows with the gaps between them.
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        double width;
        std::vector<std::vector<size_t>> rows;
        QSizeF needed;
    };
    // The gap is 6 throughout. Two items of 40 need 40 + 6 + 40 = 86 and just fit; with 41 they
    // need 87 and wrap, giving a height of 10 + 6 + 10 = 26. The open row is 40 + 6 + 400 + 6 + 40
    // = 492 wide. An item wider than the limit isn't shrunk, so the needed width can exceed the
    // width given, as 300 does for 100.
    const std::vector<Case> cases = {
        {"nothing", {}, 100, {}, {0, 0}},
        {"an exact fit stays in one row", {{40, 10}, {40, 10}}, 86, {{0, 1}}, {86, 10}},
        {"one more point wraps", {{40, 10}, {41, 10}}, 86, {{0}, {1}}, {41, 26}},
        {"an open width is one row", {{40, 10}, {400, 20}, {40, 10}}, open, {{0, 1, 2}}, {492, 20}},
        {"a wide item alone", {{300, 12}}, 100, {{0}}, {300, 12}},
        {"a wide item gets its own row",
         {{20, 10}, {300, 12}, {20, 10}},
         100,
         {{0}, {1}, {2}},
         {300, 10 + 6 + 12 + 6 + 10}},
        {"two rows", {{50, 20}, {50, 10}, {50, 10}}, 110, {{0, 1}, {2}}, {106, 20 + 6 + 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = FlowRow::rows(c.sizes, 6, c.width);
        // Stops the test on a wrong row count, because the loop below indexes the expected rows by
        // the actual ones.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].items, c.rows[i]);
        EXPECT_EQ(FlowRow::sizeThatFits(rows), c.needed);
    }
}

TEST(FlowRow, PlacesRowsAndCentresItems) {
    QWidget host;
    auto* flow = new FlowRow(6, &host);
    std::vector<QWidget*> items;
    for (QSize size : {QSize(50, 20), QSize(50, 10), QSize(50, 10)}) {
        auto* item = new QWidget(&host);
        item->setFixedSize(size);
        flow->addWidget(item);
        items.push_back(item);
    }
    EXPECT_TRUE(flow->hasHeightForWidth());
    // At 110 the first two items take 106 and the third wraps, so the height is 20 + 6 + 10 = 36.
    // At 200 all three fit in 50 + 6 + 50 + 6 + 50 = 162, and the tallest one sets the height.
    EXPECT_EQ(flow->heightForWidth(110), 36);
    EXPECT_EQ(flow->heightForWidth(200), 20);
    // The host is never shown, so the layout is given its rectangle directly instead of waiting
    // for a resize.
    flow->setGeometry(QRect(0, 0, 110, 36));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 50, 20));
    // 10 shorter than the row's tallest: 5 below the row's top.
    EXPECT_EQ(items[1]->geometry(), QRect(56, 5, 50, 10));
    // The second row starts below the first row's 20 and the gap of 6.
    EXPECT_EQ(items[2]->geometry(), QRect(0, 26, 50, 10));

    QWidget empty;
    auto* none = new FlowRow(6, &empty);
    // Without items there is no gap to count either, so the size is zero and not negative.
    EXPECT_EQ(none->sizeHint(), QSize(0, 0));
    EXPECT_EQ(none->heightForWidth(100), 0);
}

// ---- Texts ----

Block folderBlock(std::string name, int64_t files, int64_t bytes) {
    // The path serves as both the id and the folder to open. Blocks made without this helper pass
    // nullopt as the last value, which marks them as not openable.
    return {"/data/" + name, name, files, bytes, "/data/" + name};
}

// The measure decides which figure comes first, and one file is singular while none is plural.
// Expected sizes come from the shared formatter, so they follow its wording; the file counts are
// spelled out.
TEST(FolderTreemapTexts, ValueCaptionAndToolTip) {
    const Block one = folderBlock("Notes", 1, 2000);
    const Block none{"(files here)", "Files in this folder", 0, 3000, std::nullopt};
    const Block many = folderBlock("Photos", 1204, 3'200'000'000);
    const std::string photosSize = ValueFormatter::shared().byteCountText(3'200'000'000);
    EXPECT_EQ(treemapValueText(one, InsightsMeasure::count),
              "1 file, " + ValueFormatter::shared().byteCountText(2000));
    EXPECT_EQ(treemapValueText(none, InsightsMeasure::bytes),
              ValueFormatter::shared().byteCountText(3000) + ", 0 files");
    EXPECT_EQ(treemapValueText(many, InsightsMeasure::bytes), photosSize + ", 1,204 files");

    // One file of 8 is 12.5 %, which the text is expected to round up to 13.
    const Block eighth = folderBlock("Eighth", 1, 1);
    EXPECT_EQ(treemapHelpText(&eighth, InsightsMeasure::count, 8),
              "Eighth: 1 file, " + ValueFormatter::shared().byteCountText(1) +
                  ", 13% of what\u2019s shown. Click to open it.");
    // Six of 60 files, but no path: the caption mustn't invite a click that would open nothing.
    const Block rest{"(other)", "6 more folders", 6, 600, std::nullopt};
    const std::string restCaption = treemapHelpText(&rest, InsightsMeasure::count, 60);
    EXPECT_EQ(restCaption.find("Click"), std::string::npos) << restCaption;
    // Without a block the caption explains the map itself, in words that depend on the measure.
    EXPECT_EQ(treemapHelpText(nullptr, InsightsMeasure::bytes, 1),
              "Each block is a folder, sized by what it takes. Click one to open it; Ctrl+Up "
              "goes back.");
    EXPECT_EQ(treemapHelpText(nullptr, InsightsMeasure::count, 1),
              "Each block is a folder, sized by how many files it has. Click one to open it; "
              "Ctrl+Up goes back.");
    EXPECT_EQ(treemapToolTip(many, InsightsMeasure::bytes),
              "Photos: " + photosSize + ", 1,204 files. Click to open it.");
    EXPECT_EQ(treemapToolTip(rest, InsightsMeasure::bytes).find("Click"), std::string::npos);
    EXPECT_EQ(treemapAccessibleLabel(many, InsightsMeasure::bytes),
              "Photos, " + photosSize + ", 1,204 files");
}

// ---- The map ----

// 12 folders of falling size, files here and the rest of 6 folders.
std::vector<Block> sampleBlocks() {
    const char* names[] = {"Photos",    "Videos", "Music",   "Projects", "Documents", "Archive",
                           "Downloads", "Mail",   "Backups", "Fonts",    "Scans",     "Keys"};
    std::vector<Block> blocks;
    // Each folder gets two thirds of the one before: 48, 32, about 21.3 and about 14.2 billion
    // bytes for the first four. The sizes need 64 bits.
    int64_t bytes = 48'000'000'000;
    int i = 0;
    for (const char* name : names) {
        blocks.push_back(folderBlock(name, 3000 / (i + 1) + 1, bytes));
        bytes = bytes * 2 / 3;
        ++i;
    }
    // Lands at index 4, between Projects and Documents, so the folders from Documents on move up
    // by one. The tests below use that index, and rely on the "(other)" block being last.
    blocks.insert(blocks.begin() + 4,
                  Block{"(files here)", "Files in this folder", 320, 5'000'000'000, std::nullopt});
    blocks.push_back(Block{"(other)", "6 more folders", 90, 120'000'000, std::nullopt});
    return blocks;
}

// A map in a shown window, with the paths it opens recorded in `opened`. The page owns the map
// through its layout, so the bare pointer needs no delete. The callback holds the fixture's
// address, so a fixture has to stay where it was built.
struct MapFixture {
    explicit MapFixture(std::vector<Block> blocks, int width = 900) {
        map = new FolderTreemap(std::move(blocks), InsightsMeasure::bytes,
                                [this](const std::string& path) { opened.push_back(path); });
        page.setAutoFillBackground(true);
        page.setBackgroundRole(QPalette::Base);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(map);
        column->addStretch(1);
        page.resize(width, 420);
        // The map needs a real width before it can place blocks, and drawnRect() has no value
        // until then. The check is an EXPECT because a constructor can't use ASSERT, which returns
        // from the function.
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    // For drawn blocks only: the optional is dereferenced without a check.
    QPoint centreOf(size_t i) const { return map->drawnRect(i)->center().toPoint(); }
    QWidget page;
    FolderTreemap* map;
    std::vector<std::string> opened;
};

TEST(FolderTreemap, LabelThresholds) {
    // Inset rectangles are the layout rectangles less 1 on every side.
    struct Case {
        double width, height;
        bool label;
    };
    // Two blocks side by side in the map: the first's width is set by the
    // values; its height is the map's, so the thresholds are tried through
    // isLabelled on hand-made layouts below.
    for (Case c : {Case{66, 260, false}, Case{67, 260, true}}) {
        const double total = 1000;
        const double first = c.width / total * 1000;
        // The bytes are in proportion to the wanted widths: 66,000 and 934,000 of a million, on a
        // map 1000 wide, give a first block of 66. The 32 added to the page are its two margins of
        // 16.
        MapFixture fixture({folderBlock("a", 1, int64_t(first * 1000)),
                            folderBlock("b", 1, int64_t((1000 - first) * 1000))},
                           int(total) + 32);
        ASSERT_EQ(fixture.map->mapArea()->width(), 1000);
        // The conversion to whole bytes can lose one byte in a million, or 0.001 of width, which
        // the tolerance covers.
        EXPECT_NEAR(fixture.map->layoutRects()[0].width(), c.width, 0.01);
        EXPECT_EQ(fixture.map->isLabelled(0), c.label) << c.width;
        // A block is either labelled or listed for the legend, and the legend shows just when that
        // list has something in it. The second block is wide enough for its label, so the first
        // one decides.
        const auto& legend = fixture.map->unlabelled();
        EXPECT_EQ(std::find(legend.begin(), legend.end(), 0u) == legend.end(), c.label);
        EXPECT_EQ(fixture.map->legend()->isVisible(), !c.label);
    }
}

TEST(FolderTreemap, HoverCaptionAndLeaving) {
    MapFixture fixture(sampleBlocks());
    FolderTreemap& map = *fixture.map;
    EXPECT_EQ(map.captionText().toStdString(), treemapHelpText(nullptr, InsightsMeasure::bytes, 1));
    // Index 1 lies before the inserted files block, so it is still the second folder, Videos.
    QTest::mouseMove(map.mapArea(), fixture.centreOf(1));
    EXPECT_EQ(map.hovered(), "/data/Videos");
    EXPECT_TRUE(map.captionText().startsWith("Videos: ")) << map.captionText().toStdString();
    EXPECT_TRUE(map.captionText().endsWith(" Click to open it."));
    // Leaving a block after its neighbour took over keeps the neighbour.
    map.setHovered("/data/Music");
    map.leave("/data/Videos");
    EXPECT_EQ(map.hovered(), "/data/Music");
    map.leave("/data/Music");
    EXPECT_FALSE(map.hovered());
    // New blocks keep a hovered id they no longer have, outlining nothing.
    map.setHovered("/data/Keys");
    map.setBlocks({folderBlock("x", 1, 10), folderBlock("y", 1, 5)}, InsightsMeasure::count);
    EXPECT_EQ(map.hovered(), "/data/Keys");
    // A hovered id that matches no block gives the general caption, here already worded for the
    // new measure.
    EXPECT_EQ(map.captionText().toStdString(), treemapHelpText(nullptr, InsightsMeasure::count, 1));
}

TEST(FolderTreemap, ClicksOpenFoldersOnly) {
    MapFixture fixture(sampleBlocks());
    FolderTreemap& map = *fixture.map;
    QTest::mouseClick(map.mapArea(), Qt::LeftButton, {}, fixture.centreOf(0));
    const size_t here = 4, rest = map.blocks().size() - 1;
    ASSERT_EQ(map.blocks()[here].id, "(files here)");
    QTest::mouseClick(map.mapArea(), Qt::LeftButton, {}, fixture.centreOf(here));
    // The smallest block may not be drawn at all, and centreOf() needs a drawn one.
    if (map.drawnRect(rest))
        QTest::mouseClick(map.mapArea(), Qt::LeftButton, {}, fixture.centreOf(rest));
    // Comparing the whole list also shows that the clicks on the two blocks without a path added
    // nothing.
    EXPECT_EQ(fixture.opened, std::vector<std::string>{"/data/Photos"});
}

TEST(FolderTreemap, KeyboardMovesInBlockOrderAndOpens) {
    MapFixture fixture(sampleBlocks());
    FolderTreemap& map = *fixture.map;
    // Keyboard focus reaches a widget only in an active window, so the test waits for that before
    // it goes on.
    QApplication::setActiveWindow(&fixture.page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.page));
    // Drops any focus the area got when the window was shown; setFocus() on a widget that already
    // has it would send no focus event, and the first block wouldn't be picked.
    map.mapArea()->clearFocus();
    map.mapArea()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(map.hovered(), "/data/Photos");
    QTest::keyClick(map.mapArea(), Qt::Key_Right);
    QTest::keyClick(map.mapArea(), Qt::Key_Right);
    EXPECT_EQ(map.hovered(), "/data/Music");
    // Two steps right went from Photos past Videos to Music; one step back is Videos, which Return
    // opens. End then goes to the last block, where Space has nothing to open.
    QTest::keyClick(map.mapArea(), Qt::Key_Left);
    QTest::keyClick(map.mapArea(), Qt::Key_Return);
    QTest::keyClick(map.mapArea(), Qt::Key_End);
    QTest::keyClick(map.mapArea(), Qt::Key_Space);  // "(other)": nothing
    EXPECT_EQ(fixture.opened, std::vector<std::string>{"/data/Videos"});
}

TEST(FolderTreemap, BlocksAreAccessibleChildren) {
    MapFixture fixture(sampleBlocks());
    FolderTreemap& map = *fixture.map;
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(map.mapArea());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->text(QAccessible::Name), "Folder map");
    ASSERT_EQ(area->childCount(), int(map.blocks().size()));
    // The children are asked for by block index, so 0 is Photos and 4 is the files block.
    QAccessibleInterface* photos = area->child(0);
    EXPECT_EQ(photos->role(), QAccessible::Button);
    EXPECT_EQ(photos->text(QAccessible::Name).toStdString(),
              treemapAccessibleLabel(map.blocks()[0], InsightsMeasure::bytes));
    EXPECT_EQ(area->child(4)->role(), QAccessible::StaticText);
    EXPECT_EQ(area->indexOfChild(photos), 0);
    photos->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A block that doesn't act still has an action interface, but pressing it has to leave the
    // list of opened paths as it was.
    area->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(fixture.opened, std::vector<std::string>{"/data/Photos"});
}

// The map is never shown and so has no width. No block may count as unlabelled yet, or the legend
// would start out listing them all.
TEST(FolderTreemap, NothingIsUnlabelledBeforeTheWidthIsKnown) {
    FolderTreemap map(sampleBlocks(), InsightsMeasure::bytes, {});
    EXPECT_TRUE(map.unlabelled().empty());
    for (size_t i = 0; i < map.blocks().size(); ++i) EXPECT_FALSE(map.drawnRect(i));
}

TEST(FolderTreemapGrabs, HoveredMapAndLegend) {
    for (bool dark : {false, true}) {
        // Made before the fixture, so that the widgets are created and painted under the theme
        // being grabbed.
        InsightsTheme theme(dark);
        for (int width : {1240, 900}) {
            MapFixture fixture(sampleBlocks(), width);
            FolderTreemap& map = *fixture.map;
            // These checks make sure the grab has something to show: at both widths some blocks
            // must be too small for a label, so that the legend is visible.
            ASSERT_FALSE(map.unlabelled().empty());
            ASSERT_TRUE(map.legend()->isVisible());
            QTest::mouseMove(map.mapArea(), fixture.centreOf(2));
            ASSERT_EQ(map.hovered(), "/data/Music");
            // The name tells the four combinations apart, for example folder-map-dark-1240.
            const std::string name =
                std::string("folder-map-") + (dark ? "dark-" : "light-") + std::to_string(width);
            EXPECT_TRUE(saveInsightsGrab(fixture.page, name));
            EXPECT_TRUE(saveInsightsGrab2x(fixture.page, name));
        }
    }
}

}  // namespace
}  // namespace kel

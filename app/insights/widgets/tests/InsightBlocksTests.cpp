// The drawing blocks of the Insights screen: the summary tile, the
// suggestion card, the panel and the breakdown bars (geometry, texts,
// hover, clicks, keyboard and accessibility), with grabs of them together
// in light and dark at the window's two sizes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "app/history/widgets/InsightPanel.h"
#include "app/history/widgets/StatTile.h"
#include "app/insights/widgets/BreakdownBars.h"
#include "app/insights/widgets/InsightCard.h"
#include "app/insights/widgets/tests/InsightsGrabs.h"
#include "app/values/ValueFormatter.h"

namespace kel {
namespace {

using namespace kel::testing;

// Drives the drawing blocks directly, without a model behind them: rows and cards are built by
// hand, handed to a widget of fixed size, and read back through its geometry, texts and callbacks.
// The small builders below fill in the plain data; a row made without an action doubles as the
// case of a row that cannot be clicked. Callbacks count or record their runs in locals that are
// declared before the widgets and so outlive them. Geometry is checked against sums of margins
// written out in pixels, so a changed margin in a block has to be changed here too. The last test
// puts the blocks on one page and saves grabs of it.
BreakdownRow barRow(std::string id, int64_t count, int64_t bytes, std::function<void()> action = {},
                    std::optional<FileKind> color = std::nullopt) {
    BreakdownRow r;
    r.label = id;
    r.id = std::move(id);
    r.count = count;
    r.bytes = bytes;
    r.action = std::move(action);
    r.color = color;
    return r;
}

// Sets just the id and the two texts; the remaining fields keep their defaults, which is enough
// for a card whose symbol, button title and action are passed separately.
Insight insight(Insight::ID id, std::string title, std::string detail) {
    Insight card;
    card.id = id;
    card.title = std::move(title);
    card.detail = std::move(detail);
    return card;
}

// ---- Summary tiles ----

TEST(StatTile, ACaptionAndAFigureAlone) {
    StatTile tile({"Folders", "12", "folder", std::nullopt, std::nullopt});
    tile.resize(220, tile.sizeHint().height());
    // The tile is given exactly the height it asks for, so this checks that the size hint itself
    // never falls under the minimum for the shortest content.
    EXPECT_GE(tile.height(), StatTile::kMinimumHeight);
    EXPECT_EQ(tile.actionButton(), nullptr);
    EXPECT_EQ(tile.accessibleName(), "Folders, 12");
    // A scale of 1 means the figure is drawn at its full size, as "12" needs far less than the 220
    // given.
    EXPECT_EQ(tile.valueScale(), 1);
}

TEST(StatTile, TheLinkSitsAtTheTrailingEndWithOrWithoutADetail) {
    // Shared by both passes and captured by reference, so it adds up the clicks on two different
    // tiles.
    int runs = 0;
    for (bool detail : {false, true}) {
        StatTile tile({"Largest file", "2.1 GB", "arrow.up.doc",
                       detail ? std::optional<std::string>("holiday.mov") : std::nullopt,
                       StatTile::Action{"Show", [&] { ++runs; }}});
        tile.resize(260, tile.sizeHint().height());
        // Shown before the link's geometry is read, since Qt may hold back layout work on a widget
        // that is still hidden.
        tile.show();
        QPushButton* link = tile.actionButton();
        ASSERT_TRUE(link);
        EXPECT_EQ(link->text(), "Show");
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: with a width
        // of 260 and a margin of 12 the link ends at pixel 247, with a detail and without.
        EXPECT_EQ(link->geometry().right(), tile.width() - 12 - 1);
        QTest::mouseClick(link, Qt::LeftButton);
    }
    // One click in each of the two passes; a link that ran its action twice, or not at all in one
    // of them, would miss this figure.
    EXPECT_EQ(runs, 2);
}

TEST(StatTile, AWideFigureShrinksToSeventyPercentBeforeItIsCut) {
    StatTile tile(
        {"Total size", "123,456,789,012 bytes", "internaldrive", std::nullopt, std::nullopt});
    // The width the tile wants for the uncut figure; the narrower widths below are fractions of
    // it, so the test does not depend on the font in use.
    const int natural = tile.sizeHint().width();
    // The tile is never shown, and Qt holds a hidden widget's resize event back until it is, so
    // scale and eliding have to follow from the current size when they are asked for.
    tile.resize(natural, tile.sizeHint().height());
    EXPECT_EQ(tile.valueScale(), 1);
    EXPECT_FALSE(tile.valueElided());
    // 24 is the margin of 12 on both sides, which does not shrink with the text. With a natural
    // width of 224 the figure gets 170 of its 200 pixels, in a tile 194 wide.
    tile.resize(24 + int((natural - 24) * 0.85), tile.height());
    // Glyph widths do not shrink in exact proportion to the font size, so the scale is compared
    // with some room on either side.
    EXPECT_NEAR(tile.valueScale(), 0.85, 0.05);
    EXPECT_FALSE(tile.valueElided());
    // Half the room asks for a scale of 0.5, below the smallest one allowed, so the scale stops at
    // its limit and the rest of the figure has to be elided.
    tile.resize(24 + int((natural - 24) * 0.5), tile.height());
    EXPECT_EQ(tile.valueScale(), StatTile::kSmallestValueScale);
    EXPECT_TRUE(tile.valueElided());
    // One line at every width.
    EXPECT_EQ(tile.sizeHint().height(), tile.height());
}

// ---- Suggestion cards ----

TEST(InsightCard, LongTextsWrapAndMakeTheCardTaller) {
    int performed = 0;
    // Starts with a one-word detail to have a height to compare with; the same card is then
    // refilled, which also covers the replacing of texts in a live widget.
    InsightCard card(insight(Insight::ID::largeFiles, "3 large files", "Short."), "doc",
                     "Show Files", [&] { ++performed; });
    const int shortHeight = card.heightForWidth(320);
    // Passes an action that raises the same counter as the first one, so that a connection left
    // over from the old action would show up as a second run.
    card.setCard(insight(Insight::ID::largeFiles, "3 large files",
                         "Files over 4 GB take 25.3 GB in total. Files this size do not fit on "
                         "FAT32 drives, so copying them to many memory sticks and cameras "
                         "fails."),
                 "doc", "Show Files", [&] { ++performed; });
    EXPECT_TRUE(card.hasHeightForWidth());
    EXPECT_GT(card.heightForWidth(320), shortHeight);
    EXPECT_TRUE(card.titleLabel()->wordWrap());
    EXPECT_TRUE(card.detailLabel()->wordWrap());
    // A widget outside a layout does not apply heightForWidth() by itself, so the height for the
    // width of 320 is set by hand.
    card.resize(320, card.heightForWidth(320));
    card.show();
    EXPECT_EQ(card.button()->text(), "Show Files");
    QTest::mouseClick(card.button(), Qt::LeftButton);
    // Exactly 1: the action given to setCard() took the place of the first and was not added to
    // it.
    EXPECT_EQ(performed, 1);
    // The symbol is painted, not a child anyone can reach.
    EXPECT_EQ(card.findChildren<QLabel*>().size(), 2);
}

// ---- Panels ----

TEST(InsightPanel, TitleAccessoryAndContent) {
    // Both labels are made without a parent and handed over to the panel; they are not deleted
    // here.
    auto* accessory = new QLabel("Size | Files");
    auto* content = new QLabel("bars");
    InsightPanel panel("Kinds", accessory, content);
    panel.resize(400, 200);
    panel.show();
    EXPECT_EQ(panel.title(), "Kinds");
    EXPECT_EQ(panel.accessory(), accessory);
    // The accessory at the title row's end, the content below the row.
    EXPECT_EQ(accessory->geometry().right(), panel.width() - 14 - 1);
    // Compares the top of one with the bottom of the other, so any gap between title row and
    // content passes but an overlap does not.
    EXPECT_GT(content->geometry().top(), accessory->geometry().bottom());
    // The side margin is 14 at both ends: at a width of 400 the accessory's last pixel is 400 - 14
    // - 1 = 385 and the content starts at 14.
    EXPECT_EQ(content->geometry().left(), 14);
    // Replaced in place.
    QPointer<QLabel> old = content;
    // No event loop runs between this call and the check, so the old content has to be deleted at
    // once and not with deleteLater(). The raw `content` pointer must not be used from here on.
    panel.setContent(new QLabel("chart"));
    EXPECT_TRUE(old.isNull());
    panel.setAccessory(nullptr);
    EXPECT_EQ(panel.accessory(), nullptr);
}

// ---- Breakdown bars ----

TEST(BreakdownBars, TextsOfCountsTipsAndLabels) {
    // The singular is for exactly 1; zero takes the plural like the larger counts.
    EXPECT_EQ(BreakdownBars::countText(1), "1 file");
    EXPECT_EQ(BreakdownBars::countText(0), "0 files");
    EXPECT_EQ(BreakdownBars::countText(1234), "1,234 files");
    // The empty lambda matters: a row needs some action to get a tip at all, and the count then
    // chooses between "this file" and "these files".
    BreakdownRow one = barRow("a.mov", 1, 2048, [] {});
    EXPECT_EQ(BreakdownBars::toolTipText(one), "Show this file in the list");
    BreakdownRow many = barRow("Images", 1234, 5000000, [] {});
    EXPECT_EQ(BreakdownBars::toolTipText(many), "Show these 1,234 files in the list");
    // No action was passed, so there is nothing a click would show and the tip stays empty,
    // whatever the count.
    EXPECT_EQ(BreakdownBars::toolTipText(barRow("(more)", 3, 3)), "");
    // The size comes from the shared formatter and not from a literal, so the label is tied to the
    // form sizes have elsewhere.
    EXPECT_EQ(BreakdownBars::accessibleLabel(many),
              "Images, 1,234 files, " +
                  QString::fromStdString(ValueFormatter::shared().byteCountText(5000000)));
}

TEST(BreakdownBars, BarsAreScaledByTheLargestRowDrawn) {
    // The "(more)" row is made the largest on purpose: it has to take part in the scale like an
    // ordinary row, or its bar would run past the room for bars.
    BreakdownBars bars({barRow("a", 10, 100), barRow("b", 5, 400), barRow("(more)", 1, 800)},
                       InsightsMeasure::bytes);
    bars.resize(600, bars.sizeHint().height());
    EXPECT_EQ(bars.scale(), 800);
    // The room for a bar: 6 + 130 + 8 = 144 come before it and 182 after it, which leaves 274 of
    // the 600 pixels.
    const int area = 600 - 6 - 130 - 8 - (8 + 84 + 8 + 76 + 6);
    EXPECT_EQ(bars.barRect(2).width(), area);
    EXPECT_EQ(bars.barRect(1).width(), area / 2);
    // 100 of 800 is an eighth: 274 / 8 is 34.25, and the integer division here expects the bar at
    // 34 pixels.
    EXPECT_EQ(bars.barRect(0).width(), area / 8);
    EXPECT_EQ(bars.barRect(0).height(), BreakdownBars::kBarHeight);
    EXPECT_EQ(bars.barRect(0).left(), 6 + 130 + 8);
    // By count the first is the longest.
    bars.setRows(bars.rows(), InsightsMeasure::count);
    // The same rows under the other measure: the counts are 10, 5 and 1, so the scale drops from
    // 800 to 10 and the first row takes the full 274 pixels.
    EXPECT_EQ(bars.scale(), 10);
    EXPECT_EQ(bars.barRect(0).width(), area);

    // All zero: the scale is 1 and every bar 2 wide.
    BreakdownBars zeros({barRow("a", 0, 0), barRow("b", 0, 0)}, InsightsMeasure::bytes);
    zeros.resize(600, zeros.sizeHint().height());
    // A scale of 0 would divide by zero when the bars are measured; with 1 the rows come out at
    // zero length and are raised to the shortest bar.
    EXPECT_EQ(zeros.scale(), 1);
    EXPECT_EQ(zeros.barRect(0).width(), BreakdownBars::kShortestBar);
    EXPECT_EQ(zeros.barRect(1).width(), BreakdownBars::kShortestBar);

    // No rows: nothing to draw.
    BreakdownBars none({}, InsightsMeasure::bytes);
    EXPECT_EQ(none.sizeHint().height(), 0);
}

TEST(BreakdownBars, HoverClicksAndKeys) {
    std::vector<std::string> ran;
    // The id is copied into the inner lambda, because the parameter is gone by the time a row runs
    // its action; only `ran` is held by reference.
    auto run = [&](std::string id) { return [&ran, id] { ran.push_back(id); }; };
    BreakdownBars bars({barRow("a", 3, 300, run("a")), barRow("b", 2, 200, run("b")),
                        barRow("(other)", 5, 50), barRow("c", 1, 100, run("c"))},
                       InsightsMeasure::bytes);
    bars.resize(600, bars.sizeHint().height());
    bars.show();
    // Waits for the window to be on screen, as the mouse moves that follow should find a window
    // that can receive them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bars));

    // Moving from one line straight onto the next keeps the new one.
    QTest::mouseMove(&bars, bars.lineRect(0).center());
    EXPECT_EQ(bars.hovered(), "a");
    QTest::mouseMove(&bars, bars.lineRect(1).center());
    // If leaving the first line were handled after entering the second, the hover would end up
    // empty here.
    EXPECT_EQ(bars.hovered(), "b");
    // A row without an action is hovered but never acts.
    QTest::mouseMove(&bars, bars.lineRect(2).center());
    EXPECT_EQ(bars.hovered(), "(other)");
    QTest::mouseClick(&bars, Qt::LeftButton, {}, bars.lineRect(2).center());
    EXPECT_TRUE(ran.empty());
    // The whole line answers a click: here on the size at its end.
    const QRect line = bars.lineRect(3);
    // Row c has 100 against a largest of 300, so its bar covers about a third of the room; a point
    // 10 pixels from the line's end lies well beyond it.
    QTest::mouseClick(&bars, Qt::LeftButton, {}, QPoint(line.right() - 10, line.center().y()));
    EXPECT_EQ(ran, std::vector<std::string>{"c"});

    // The keyboard moves among the rows with an action and runs one.
    ran.clear();
    // Gives the widget the focus before the keys are sent, as it would have when a person uses the
    // keyboard.
    bars.setFocus();
    QTest::keyClick(&bars, Qt::Key_Home);
    EXPECT_EQ(bars.hovered(), "a");
    QTest::keyClick(&bars, Qt::Key_Down);
    QTest::keyClick(&bars, Qt::Key_Down);
    // From a the first Down goes to b; the second passes over "(other)", which has no action, and
    // lands on c.
    EXPECT_EQ(bars.hovered(), "c");
    QTest::keyClick(&bars, Qt::Key_Down);
    // Down on the last such row stays there and does not wrap round to a.
    EXPECT_EQ(bars.hovered(), "c");
    QTest::keyClick(&bars, Qt::Key_Return);
    QTest::keyClick(&bars, Qt::Key_Up);
    QTest::keyClick(&bars, Qt::Key_Return);
    // The first Return ran c; Up then passed over "(other)" again to b, which the second Return
    // ran.
    EXPECT_EQ(ran, (std::vector<std::string>{"c", "b"}));

    // New rows keep the hovered row while its id is among them.
    bars.setRows({barRow("b", 2, 200, run("b"))}, InsightsMeasure::bytes);
    // The hover follows the id and not the position: b was the second row and is now the first.
    EXPECT_EQ(bars.hovered(), "b");
    bars.setRows({barRow("x", 2, 200)}, InsightsMeasure::bytes);
    EXPECT_EQ(bars.hovered(), std::nullopt);
    // With no row left that has an action there is nothing for the keyboard to do, so the widget
    // drops out of the tab order.
    EXPECT_EQ(bars.focusPolicy(), Qt::NoFocus);
}

TEST(BreakdownBars, EveryRowIsAnAccessibleChild) {
    int pressed = 0;
    std::vector<BreakdownRow> rows = {
        barRow(
            "Images", 1234, 5000000, [&] { ++pressed; }, FileKind::image),
        barRow("(more)", 1, 10)};
    // Only the label changes while the id stays "(more)"; the accessible name checked below
    // therefore has to be built from the label.
    rows[1].label = "1 more";
    BreakdownBars bars(rows, InsightsMeasure::bytes);
    bars.resize(600, bars.sizeHint().height());
    bars.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&bars);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    // An assertion that stops the test, because the children are used through pointers right after
    // it.
    ASSERT_EQ(list->childCount(), 2);
    QAccessibleInterface* images = list->child(0);
    ASSERT_TRUE(images);
    EXPECT_EQ(images->text(QAccessible::Name), BreakdownBars::accessibleLabel(bars.rows()[0]));
    EXPECT_EQ(images->role(), QAccessible::Button);
    EXPECT_EQ(list->indexOfChild(images), 0);
    EXPECT_EQ(images->parent(), list);
    EXPECT_EQ(list->child(0), images);  // the same interface each time
    QAccessibleInterface* more = list->child(1);
    // The role follows from the action: a row without one is announced as plain text and not as a
    // button.
    EXPECT_EQ(more->role(), QAccessible::StaticText);
    EXPECT_EQ(
        more->text(QAccessible::Name),
        "1 more, 1 file, " + QString::fromStdString(ValueFormatter::shared().byteCountText(10)));
    QAccessibleActionInterface* action = images->actionInterface();
    ASSERT_TRUE(action);
    // Pressing through accessibility has to reach the same callback a mouse click would run.
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, 1);
    // Even the row without an action hands out an action interface, which is used here without a
    // null check; it just lists no actions.
    EXPECT_TRUE(more->actionInterface()->actionNames().isEmpty());
    // Fewer rows: the row beyond the end is gone.
    bars.setRows({barRow("only", 1, 1)}, InsightsMeasure::count);
    // Asked of the interface obtained before the rows changed, so it has to count the current rows
    // and not those it was created with.
    EXPECT_EQ(list->childCount(), 1);
}

// ---- The blocks together ----

std::vector<StatTile::Content> sampleTiles() {
    return {
        {"Files", "12,408", "doc.on.doc", std::string("3 without a size"), std::nullopt},
        {"Total size", "48.2 GB", "internaldrive", std::string("3.9 MB on average"), std::nullopt},
        {"Folders", "1,204", "folder", std::nullopt, std::nullopt},
        {"Duplicates", "2.4 GB", "square.on.square", std::string("could be freed"),
         StatTile::Action{"Review", [] {}}},
        {"Largest file", "7.81 GB", "arrow.up.doc",
         std::string("Family holiday in the mountains, summer 2019 (edited, final).mov"),
         StatTile::Action{"Show", [] {}}},
        {"Oldest file", "Mar 4, 1998", "clock", std::string("letter.txt"),
         StatTile::Action{"Show", [] {}}},
    };
}

// A page of every block as the screen lays them out: the tiles, the
// suggestions, and panels of bars (kinds with one hovered, a tail folded
// into "(more)", all zero).
QWidget* blocksPage(BreakdownBars** hoveredBars) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);
    auto* tiles = new QGridLayout;
    tiles->setSpacing(12);
    std::vector<StatTile::Content> contents = sampleTiles();
    // Six to a row: i / 6 is the row and i % 6 the column, so the six samples fill the first row
    // exactly.
    for (size_t i = 0; i < contents.size(); ++i)
        tiles->addWidget(new StatTile(contents[i]), int(i / 6), int(i % 6));
    column->addLayout(tiles);
    auto* cards = new QGridLayout;
    cards->setSpacing(12);
    cards->addWidget(new InsightCard(insight(Insight::ID::duplicates, "1,208 duplicate files",
                                             "2.4 GB could be freed by keeping one copy of each."),
                                     "square.on.square", "Review Duplicates", [] {}),
                     0, 0, Qt::AlignTop);
    cards->addWidget(
        new InsightCard(insight(Insight::ID::notOpenedInYears, "3,410 files not opened in 3 years",
                                "12.1 GB you may no longer need."),
                        "clock.badge.questionmark", "Show Files", [] {}),
        0, 1, Qt::AlignTop);
    cards->addWidget(new InsightCard(insight(Insight::ID::emptyFiles, "87 empty files",
                                             "Files with a size of zero bytes."),
                                     "doc", "Show Files", [] {}),
                     0, 2, Qt::AlignTop);
    column->addLayout(cards);

    auto* panels = new QGridLayout;
    panels->setSpacing(14);
    // Passed in this order without sorting, so Videos is at index 1, where the grabs point the
    // mouse. Folders has a size of 0 and shows the shortest bar among long ones.
    auto* kinds = new BreakdownBars({barRow(
                                         "Images", 8210, 31000000000, [] {}, FileKind::image),
                                     barRow(
                                         "Videos", 112, 14000000000, [] {}, FileKind::video),
                                     barRow(
                                         "Text", 2466, 900000000, [] {}, FileKind::text),
                                     barRow(
                                         "PDF", 301, 1200000000, [] {}, FileKind::pdf),
                                     barRow(
                                         "Audio", 1, 4000000, [] {}, FileKind::audio),
                                     barRow(
                                         "Folders", 1204, 0, [] {}, FileKind::folder)},
                                    InsightsMeasure::bytes);
    *hoveredBars = kinds;
    panels->addWidget(new InsightPanel("Kinds", new QLabel("Size | Files"), kinds), 0, 0,
                      Qt::AlignTop);
    std::vector<BreakdownRow> cameras;
    // Counts fall from 40 to 40 - 28 = 12 and sizes from 900 MB to 900 - 700 = 200 MB, so no row
    // reaches zero.
    for (int i = 0; i < 15; ++i)
        cameras.push_back(barRow("Camera model " + std::to_string(i + 1), 40 - 2 * i,
                                 int64_t(900 - 50 * i) * 1000000, [] {}));
    cameras.push_back(barRow("(other)", 12, 2000000));
    // With 300 files this row has by far the largest count and sets the scale of the panel.
    cameras.push_back(barRow("(none)", 300, 800000000, [] {}));
    cameras.back().label = "No value";
    // The 17 rows are more than the 12 passed to orderedRows(), which is what brings a folded tail
    // into the grab.
    panels->addWidget(
        new InsightPanel("Cameras", nullptr,
                         new BreakdownBars(orderedRows(cameras, InsightsMeasure::count, 12),
                                           InsightsMeasure::count)),
        0, 1, Qt::AlignTop);
    panels->addWidget(
        new InsightPanel("Empty files by extension", nullptr,
                         new BreakdownBars({barRow("txt", 0, 0, [] {}), barRow("log", 0, 0, [] {}),
                                            barRow("(none)", 0, 0)},
                                           InsightsMeasure::bytes)),
        1, 0, Qt::AlignTop);
    column->addLayout(panels);
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the page here, so deleting the returned widget deletes
    // the whole tree.
    scroll->setWidget(page);
    return scroll;
}

TEST(InsightBlocksGrabs, TilesCardsPanelsAndBars) {
    for (bool dark : {false, true}) {
        // Created before the page and alive until its last grab in this tone, so the widgets are
        // both built and drawn under it.
        InsightsTheme theme(dark);
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            BreakdownBars* kinds = nullptr;
            std::unique_ptr<QWidget> page(blocksPage(&kinds));
            page->resize(size);
            page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
            QTest::mouseMove(kinds, kinds->lineRect(1).center());
            // Stops before saving if the hover did not take, as the picture would then lack the
            // one state it is meant to show.
            ASSERT_EQ(kinds->hovered(), "Videos");
            // For example "insights-blocks-dark-900x560"; tone and size are both in the name, so
            // the four grabs do not overwrite each other.
            const std::string name = std::string("insights-blocks-") + (dark ? "dark-" : "light-") +
                                     std::to_string(size.width()) + "x" +
                                     std::to_string(size.height());
            EXPECT_TRUE(saveInsightsGrab(*page, name)) << name;
        }
    }
}

}  // namespace
}  // namespace kel

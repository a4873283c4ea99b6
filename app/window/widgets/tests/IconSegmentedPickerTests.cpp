/*
 * Checks the segmented icon picker and the table that maps symbol names to icons. The picker tests
 * feed it segments, then compare the selected index, the tool tips and the reported values. They
 * keep two paths apart: a value set from outside moves the check silently, while a click or an
 * arrow key also emits valueChosen. The icon tests walk the table and compare cache keys to see
 * which lookups share an icon.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include "app/window/widgets/IconSegmentedPicker.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {
namespace {

// Segment i gets the value 10 + i, so three segments hold 10, 11 and 12 and a value cannot be
// mistaken for an index. Segment 1 has no help text, to cover that case.
std::vector<IconSegmentedPicker::Segment> segments(int count) {
    static const char* kSymbols[] = {"list.bullet", "list.bullet.indent", "rectangle.grid.1x2"};
    std::vector<IconSegmentedPicker::Segment> out;
    for (int i = 0; i < count; ++i)
        out.push_back({10 + i, kSymbols[i % 3], "Title " + std::to_string(i),
                       i == 1 ? "" : "help " + std::to_string(i)});
    return out;
}

TEST(IconSegmentedPicker, ConfiguresSegments) {
    IconSegmentedPicker picker;
    picker.setValue(99);  // no segment has it
    picker.setSegments(segments(3));
    ASSERT_EQ(picker.count(), 3);
    // The value was set before there were segments and matches none of them, so nothing is
    // checked.
    EXPECT_EQ(picker.selectedIndex(), -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(picker.button(i)->width(), IconSegmentedPicker::kSegmentWidth);
        EXPECT_EQ(picker.button(i)->accessibleName(), QString("Title %1").arg(i));
        EXPECT_FALSE(picker.button(i)->icon().isNull());
    }
    EXPECT_EQ(picker.button(0)->toolTip(), "Title 0: help 0");
    // With a symbol the title always leads the tool tip, so an empty help text leaves the colon
    // and space behind it.
    EXPECT_EQ(picker.button(1)->toolTip(), "Title 1: ");
}

TEST(IconSegmentedPicker, SegmentsWithoutASymbolShowTheirTitle) {
    IconSegmentedPicker picker;
    picker.setSegments({{1, "", "By Size", ""}, {2, "", "By Files", "Count them"}});
    picker.setValue(2);
    ASSERT_EQ(picker.count(), 2);
    EXPECT_EQ(picker.button(0)->text(), "By Size");
    EXPECT_TRUE(picker.button(0)->icon().isNull());
    EXPECT_GT(picker.button(1)->sizeHint().width(), 0);
    EXPECT_NE(picker.button(1)->maximumWidth(), IconSegmentedPicker::kSegmentWidth);
    // The title is already on the button, so the tool tip holds the help text alone and is empty
    // without one.
    EXPECT_EQ(picker.button(0)->toolTip(), "");
    EXPECT_EQ(picker.button(1)->toolTip(), "Count them");
    EXPECT_EQ(picker.selectedIndex(), 1);
}

TEST(IconSegmentedPicker, UpdateRules) {
    IconSegmentedPicker picker;
    picker.setSegments(segments(3));
    QSignalSpy chosen(&picker, &IconSegmentedPicker::valueChosen);
    // From outside: moves the check, reports nothing.
    picker.setValue(12);
    EXPECT_EQ(picker.selectedIndex(), 2);
    picker.setValue(99);
    // An unknown value leaves the earlier check on 12 in place.
    EXPECT_EQ(picker.selectedIndex(), 2);
    EXPECT_EQ(chosen.count(), 0);

    // Same count: tool tips stay, the new values answer clicks.
    auto renamed = segments(3);
    for (auto& s : renamed) {
        s.value += 100;
        s.help = "new";
    }
    picker.setSegments(renamed);
    EXPECT_EQ(picker.button(0)->toolTip(), "Title 0: help 0");
    QTest::mouseClick(picker.button(0), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    // The old tool tip but the new value: 10 + 100 = 110.
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 110);

    // Another count: rebuilt, and the bound value (110) checked again.
    picker.setValue(110);
    auto two = segments(2);
    two[0].value = 110;
    // Going from three segments to two rebuilds the buttons, so the tool tips are fresh here.
    picker.setSegments(two);
    EXPECT_EQ(picker.count(), 2);
    EXPECT_EQ(picker.button(1)->toolTip(), "Title 1: ");
    EXPECT_EQ(picker.selectedIndex(), 0);
}

TEST(IconSegmentedPicker, ArrowKeysMoveAndReport) {
    IconSegmentedPicker picker;
    picker.setSegments(segments(3));
    picker.setValue(10);
    EXPECT_EQ(picker.focusPolicy(), Qt::StrongFocus);
    QSignalSpy chosen(&picker, &IconSegmentedPicker::valueChosen);
    QTest::keyClick(&picker, Qt::Key_Right);
    QTest::keyClick(&picker, Qt::Key_Right);
    QTest::keyClick(&picker, Qt::Key_Right);  // stays on the last
    QTest::keyClick(&picker, Qt::Key_Left);
    // Four key presses but three reports, 11, 12 and 11, since the press at the end changed
    // nothing.
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 11);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 12);
    EXPECT_EQ(chosen.at(2).at(0).toInt(), 11);
    EXPECT_EQ(picker.selectedIndex(), 1);
}

TEST(WindowIcons, EveryEntryHasItsBundledSvg) {
    size_t count = 0;
    const WindowIconEntry* table = symbolIconTable(&count);
    ASSERT_GT(count, 10u);
    symbolIcon("folder");  // registers the resources
    for (size_t i = 0; i < count; ++i) {
        // The resource is loaded directly because symbolIcon() answers an unknown symbol with a
        // generic icon, so its result alone would not show a missing file.
        EXPECT_FALSE(QIcon(table[i].resource).pixmap(16, 16).isNull()) << table[i].resource;
        EXPECT_FALSE(symbolIcon(table[i].symbol).isNull()) << table[i].symbol;
    }
}

// Views paint their symbols on every repaint: each symbol is one kept icon
// (which keeps the pixmaps it drew), unknown symbols share the generic one.
TEST(WindowIcons, EachSymbolIsOneKeptIcon) {
    // Equal cache keys mean the same icon data, not just icons that look alike.
    EXPECT_EQ(symbolIcon("folder").cacheKey(), symbolIcon("folder").cacheKey());
    EXPECT_NE(symbolIcon("folder").cacheKey(), symbolIcon("star").cacheKey());
    EXPECT_EQ(symbolIcon("no such symbol").cacheKey(), symbolIcon("another").cacheKey());
    EXPECT_FALSE(symbolIcon("no such symbol").isNull());
}

}  // namespace
}  // namespace kel

/*
 * Checks the cell painters' layout arithmetic, text clean-up, kind colours and column assignment
 * against fixed expected values. The geometry tests pass plain rectangles to functions that need
 * no view or painter, so a failure points at the arithmetic. The expected numbers fix the layout:
 * a changed inset or icon size has to be changed here as well. Only the last test needs a view and
 * a model, because it reads back the delegates installed on the view.
 */
#include <gtest/gtest.h>

#include <QStandardItemModel>

#include <QTableView>
#include <cmath>
#include <set>

#include "app/table/widgets/CellDrawing.h"
#include "app/table/widgets/CellPainters.h"
#include "app/table/widgets/FileKindColor.h"

namespace kel {
namespace {

TEST(CellGeometry, TextLabelNarrowsBesideTheMarker) {
    const QRectF cell(10, 0, 100, 22);
    EXPECT_EQ(TextCell::labelRect(cell, false), QRectF(12, 0, 96, 22));
    EXPECT_EQ(TextCell::labelRect(cell, true), QRectF(12, 0, 80, 22));
    // The text beside the marker ends at 12 + 80 = 92, which leaves 2 px before the marker at 10 +
    // 100 − 16 = 94; (22 − 14) / 2 puts the marker 4 px down.
    EXPECT_EQ(TextCell::markerRect(cell), QRectF(94, 4, 14, 14));
    EXPECT_EQ(TextCell::labelRect(QRectF(0, 0, 10, 22), true).width(), 0);
}

TEST(CellGeometry, NameBadgeIsAtMostHalfTheCell) {
    struct Case {
        qreal width;
        qreal badge;
        QRectF label;
        QRectF badgeFrame;
    };
    // In a 200 px cell a badge of 30 takes 32 px and ends 2 px before the edge, and the label
    // stops 4 px short of it, at 162. A badge of 150 is held to 100, half the cell. A 20 px cell
    // leaves the label a width of 0.
    const Case cases[] = {
        {200, 0, QRectF(22, 0, 176, 22), QRectF()},
        {200, 30, QRectF(22, 0, 140, 22), QRectF(166, 0, 32, 22)},
        {200, 150, QRectF(22, 0, 72, 22), QRectF(98, 0, 100, 22)},
        {20, 0, QRectF(22, 0, 0, 22), QRectF()},
    };
    for (const Case& c : cases) {
        const NameCell::Frames f = NameCell::frames(QRectF(0, 0, c.width, 22), c.badge);
        EXPECT_EQ(f.icon, QRectF(2, 3, 16, 16));
        EXPECT_EQ(f.label, c.label) << c.width << " " << c.badge;
        EXPECT_EQ(f.badge, c.badgeFrame) << c.width << " " << c.badge;
    }
}

TEST(CellGeometry, IconSideFollowsTheRowHeight) {
    struct Case {
        QRectF cell;
        qreal side;
    };
    // 34 × 26 keeps the small icon although it is wide enough for the large one, and in 20 × 40
    // the width is the limit, leaving 18.
    const Case cases[] = {{QRectF(0, 0, 22, 22), 16},
                          {QRectF(0, 0, 34, 26), 16},
                          {QRectF(0, 0, 34, 34), 32},
                          {QRectF(0, 0, 20, 40), 18}};
    for (const Case& c : cases) {
        EXPECT_EQ(IconCell::side(c.cell), c.side) << c.cell.width() << "x" << c.cell.height();
        const QRectF frame = IconCell::imageRect(c.cell);
        EXPECT_EQ(frame.center(), c.cell.center());
    }
}

TEST(CellGeometry, GroupHeaderTitleAtMost700AndDetailAfterIt) {
    const QRectF cell(0, 0, 1200, 22);
    GroupHeaderCell::Frames f = GroupHeaderCell::frames(cell, 100.2, 50);
    // A measured 100.2 becomes a title of 105, and a detail of 50 becomes 54. The capped title
    // ends at 8 + 700 = 708, so the detail starts at 716.
    EXPECT_EQ(f.title, QRectF(8, 2.5, 105, 17));
    EXPECT_EQ(f.detail.left(), f.title.right() + 8);
    EXPECT_EQ(f.detail.width(), 54);
    f = GroupHeaderCell::frames(cell, 5000, 50);
    EXPECT_EQ(f.title.width(), 700);
    EXPECT_EQ(f.detail.left(), 716);
}

TEST(CellGeometry, BarFill) {
    struct Case {
        double fraction;
        qreal filled;
    };
    // 0.001 of 96 px would be under a tenth of a pixel, yet it has to show as 2; values outside 0
    // to 1 are held to the ends, and a NaN fills nothing.
    const Case cases[] = {{0, 0},  {-1, 0},   {0.001, 2},       {0.5, 48},
                          {1, 96}, {1.7, 96}, {std::nan(""), 0}};
    const QRectF track = barTrack(QRectF(0, 0, 100, 22));
    EXPECT_EQ(track, QRectF(2, 7, 96, 8));
    for (const Case& c : cases)
        EXPECT_EQ(barFillWidth(track.width(), c.fraction), c.filled) << c.fraction;
}

TEST(CellGeometry, PathSplitsAtTheName) {
    EXPECT_EQ(PathCell::parentLength("Pictures/a.jpg", "a.jpg"), 9);
    EXPECT_EQ(PathCell::parentLength("\u2026ures/a.jpg", "a.jpg"), 6);
    EXPECT_EQ(PathCell::parentLength("\u2026jpg", "a.jpg"), 0);
    EXPECT_EQ(PathCell::parentLength("a.jpg", "a.jpg"), 0);
}

// A name with a line break shows on one line, the break as a space, in
// every painter's elided and measured text.
TEST(CellGeometry, LineBreaksShowAsSpacesOnOneLine) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"line\nbreak.txt", "line break.txt"},
        {"a\r\nb", "a  b"},
        {QString("x") + QChar(0x2028) + "y" + QChar(0x2029) + "z" + QChar(0x0085), "x y z "},
        {"\v\f", "  "},
        {"plain name.txt", "plain name.txt"},
    };
    QFont font;
    ElidedTexts texts;
    for (const auto& c : cases) {
        EXPECT_EQ(oneLine(c.text), c.shown) << c.text.toStdString();
        // The limit of 10000 is wide enough that nothing is cut, so only the replaced breaks can
        // differ.
        EXPECT_EQ(texts.elided(font, c.text, Qt::ElideRight, 10000), c.shown)
            << c.text.toStdString();
        EXPECT_EQ(texts.width(font, c.text), texts.width(font, c.shown)) << c.text.toStdString();
    }
    // Elided narrow, the text still holds no break.
    const QString narrow = texts.elided(font, "first line\nsecond line", Qt::ElideMiddle, 60);
    EXPECT_FALSE(narrow.contains(u'\n'));
    EXPECT_TRUE(narrow.contains(QChar(0x2026))) << narrow.toStdString();
}

TEST(FileKindColor, OneHuePerKindLighterWhenDark) {
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    std::set<QRgb> seen;
    for (FileKind kind : kAllFileKinds) {
        const QColor l = fileKindColor(kind, light);
        const QColor d = fileKindColor(kind, dark);
        // insert reports false for a colour already seen, so two kinds with the same light colour
        // fail.
        EXPECT_TRUE(seen.insert(l.rgb()).second) << int(kind);
        EXPECT_EQ(l.hslHue(), d.hslHue()) << int(kind);
        EXPECT_GT(d.lightness(), l.lightness()) << int(kind);
    }
}

TEST(CellPainters, EachColumnGetsItsPainter) {
    QStandardItemModel model(1, 6);
    QTableView view;
    view.setModel(&model);
    auto* painters = new CellPainters(&view);
    painters->apply({"checked", "artwork", "path", "name", "size", "nonsense"});
    EXPECT_EQ(view.itemDelegateForColumn(0), painters->checkCell());
    EXPECT_EQ(view.itemDelegateForColumn(1), painters->iconCell());
    EXPECT_EQ(view.itemDelegateForColumn(2), painters->pathCell());
    for (int column : {3, 4, 5})
        EXPECT_EQ(view.itemDelegateForColumn(column), painters->textCell());
    // Re-applied when the columns move.
    painters->apply({"path", "checked"});
    // Column 0 goes from the check painter to the path painter: each call follows the new order.
    EXPECT_EQ(view.itemDelegateForColumn(0), painters->pathCell());
    EXPECT_EQ(view.itemDelegateForColumn(1), painters->checkCell());
}

}  // namespace
}  // namespace kel

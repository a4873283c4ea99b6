// What the painters put where, read back from the pixels at ratios 1 and 2,
// in a palette whose colours tell the parts apart: text red, placeholder
// text green, highlighted text blue on a white highlight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>

#include "app/table/FileTableRoles.h"
#include "app/table/widgets/NameCell.h"
#include "app/table/widgets/PathCell.h"
#include "app/table/widgets/TextCell.h"
#include "testing/qt/FontSizes.h"

namespace kel {
namespace {

// Every background role is white, the highlight included, so any coloured pixel comes from text or
// a marker, and dimmed text on a selected row blends towards white, which paleBlue relies on.
QPalette tellingPalette() {
    QPalette p;
    for (auto role :
         {QPalette::Base, QPalette::Window, QPalette::Highlight, QPalette::AlternateBase})
        p.setColor(role, Qt::white);
    p.setColor(QPalette::Text, QColor(255, 0, 0));
    p.setColor(QPalette::PlaceholderText, QColor(0, 255, 0));
    p.setColor(QPalette::HighlightedText, QColor(0, 0, 255));
    return p;
}

// Sizes come in points and the image is made in device pixels: 300 × 22 at ratio 2 gives 600 × 44,
// while option.rect stays 300 × 22. Positions read back from the image must therefore be compared
// with points times the ratio.
QImage paintCell(QStyledItemDelegate& painter, const QModelIndex& index, QSize size, qreal ratio,
                 bool selected) {
    QImage image(size * ratio, QImage::Format_ARGB32);
    // Set before the painter opens on the image, since the painter takes its scale from the device
    // when it begins.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter p(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.palette = tellingPalette();
    option.font = QApplication::font();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected) option.state |= QStyle::State_Selected;
    painter.paint(&p, option, index);
    return image;
}

// The columns (in device pixels) holding a pixel that `match` accepts.
template <class Match>
std::pair<int, int> columnsWith(const QImage& image, Match match) {
    // Both ends are inclusive, and {-1, -1} means no pixel matched, so callers test `first < 0`
    // for absence.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(QColor(image.pixel(x, y)))) {
                // Rows are scanned one after another, so a later row can still lower the left end:
                // matches at x = 12 and then, further down, at x = 9 leave 9.
                if (first < 0 || x < first) first = x;
                last = std::max(last, x);
            }
    return {first, last};
}

// Red text over white at coverage a has green and blue at 255 × (1 − a), so a pixel passes from
// about 65 % coverage; fainter antialiased edges don't count.
bool reddish(const QColor& c) {
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}
bool greenish(const QColor& c) {
    return c.green() > 180 && c.red() < 90 && c.blue() < 90;
}
// Red and green under 40 need about 85 % coverage, so text blended at 70 % (about 77) can't pass
// as full colour.
bool deepBlue(const QColor& c) {
    return c.blue() > 200 && c.red() < 40 && c.green() < 40;
}
// Blue at 70 % over white has red and green near 255 × 0.3 = 77, inside 55 to 120. Edge pixels of
// full blue letters can fall in this band too, so where the first match lies says more than that
// there is one.
bool paleBlue(const QColor& c) {
    return c.blue() > 200 && c.red() > 55 && c.red() < 120 && std::abs(c.red() - c.green()) < 20;
}

TEST(CellPixels, PathPartsInTheirColours) {
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0),
                  QVariant::fromValue(PathParts{"llll/llll/", "HHHH", "/r/llll/llll/HHHH"}),
                  PathPartsRole);
    model.setData(model.index(1, 0), QVariant::fromValue(PathParts{"", "HHHH", "/r/HHHH"}),
                  PathPartsRole);
    PathCell cell;
    for (qreal ratio : {1.0, 2.0}) {
        const QImage plain = paintCell(cell, model.index(0, 0), QSize(300, 22), ratio, false);
        const auto parent = columnsWith(plain, greenish);
        const auto name = columnsWith(plain, reddish);
        ASSERT_GE(parent.first, 0) << ratio;
        ASSERT_GE(name.first, 0) << ratio;
        // The last parent column lies strictly left of the first name column, so the two parts may
        // not even share a column.
        EXPECT_LT(parent.second, name.first) << "the parent comes first, at " << ratio;

        const QImage selected = paintCell(cell, model.index(0, 0), QSize(300, 22), ratio, true);
        // A selected row must keep neither of its unselected text colours.
        EXPECT_LT(columnsWith(selected, greenish).first, 0) << ratio;
        EXPECT_LT(columnsWith(selected, reddish).first, 0) << ratio;
        const auto dimmed = columnsWith(selected, paleBlue);
        const auto full = columnsWith(selected, deepBlue);
        ASSERT_GE(dimmed.first, 0) << "the parent at 70 %, at " << ratio;
        ASSERT_GE(full.first, 0) << ratio;
        EXPECT_LT(dimmed.first, full.first) << ratio;
        // Full blue may start at most 2 points left of where the red name began, 4 device pixels
        // at ratio 2. A parent drawn in full colour would start near the left edge and fail here.
        EXPECT_GE(full.first, name.first - 2 * ratio)
            << "only the name in full colour, at " << ratio;

        // With an empty parent there must be no green at all, while the name still draws.
        const QImage alone = paintCell(cell, model.index(1, 0), QSize(300, 22), ratio, false);
        EXPECT_LT(columnsWith(alone, greenish).first, 0) << ratio;
        EXPECT_GE(columnsWith(alone, reddish).first, 0) << ratio;
    }
}

TEST(CellPixels, MarkerNarrowsTheText) {
    QStandardItemModel model(2, 1);
    // Right-aligned, so the text ends where its frame does.
    for (int row : {0, 1}) {
        model.setData(model.index(row, 0), "HHHH");
        model.setData(model.index(row, 0), int(Qt::AlignRight | Qt::AlignVCenter),
                      Qt::TextAlignmentRole);
    }
    // The issue text is the only difference between the two rows, so any shift of the text is due
    // to the marker.
    model.setData(model.index(1, 0), "Some of its details took too long to read and were skipped.",
                  IssueRole);
    TextCell cell;
    for (qreal ratio : {1.0, 2.0}) {
        const QImage plain = paintCell(cell, model.index(0, 0), QSize(120, 22), ratio, false);
        const QImage marked = paintCell(cell, model.index(1, 0), QSize(120, 22), ratio, false);
        const int plainEnd = columnsWith(plain, reddish).second;
        const int markedEnd = columnsWith(marked, reddish).second;
        // The cell keeps 3 points clear of its section's right edge.
        const qreal right = cellFrame(QRect(0, 0, 120, 22)).right();
        // 120 − 3 = 117; the windows below are measured from this edge.
        EXPECT_EQ(right, 117);
        // The text may end in a 3-point window: columns 112 to 114 at ratio 1, 224 to 229 at ratio
        // 2.
        EXPECT_LT(plainEnd, int((right - 2) * ratio)) << ratio;
        EXPECT_GE(plainEnd, int((right - 5) * ratio)) << ratio;
        // The same window moved 16 points left, the marker's 14 and 2 more: columns 96 to 98 at
        // ratio 1, 192 to 197 at ratio 2.
        EXPECT_LT(markedEnd, int((right - 18) * ratio)) << ratio;
        EXPECT_GE(markedEnd, int((right - 21) * ratio)) << ratio;
        // The marker draws in its own 14 × 14 square at the right.
        bool drawn = false;
        // The rectangle is in points, so the loops scale it to device pixels. One pixel that isn't
        // white is enough, whatever colour the marker uses.
        const QRectF marker = TextCell::markerRect(cellFrame(QRect(0, 0, 120, 22)));
        for (int y = int(marker.top() * ratio); y < int(marker.bottom() * ratio); ++y)
            for (int x = int(marker.left() * ratio); x < int(marker.right() * ratio); ++x)
                if (QColor(marked.pixel(x, y)) != QColor(Qt::white)) drawn = true;
        EXPECT_TRUE(drawn) << ratio;
    }
}

// The rows (in device pixels) holding a pixel that `match` accepts.
template <class Match>
std::pair<int, int> cellRowsWith(const QImage& image, Match match) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(QColor(image.pixel(x, y)))) {
                // Rows are visited from top to bottom, so the first match is the top and the
                // latest one the bottom, with no comparing needed.
                if (first < 0) first = y;
                last = y;
            }
    return {first, last};
}

// A name's descenders and underscores stay whole in a 22-point row with the
// desktop's font and a 12-point one (the tree cut them off, "IMG 0001.jpg"):
// the name draws as high and as low as the same text centred in the row.
TEST(CellPixels, ANamesUnderscoresAndDescendersStayInsideTheRow) {
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), "IMG_0001 jpg_copy");
    NameCell cell;
    for (double points : testing::fontSizesToCheck()) {
        // Both pictures below take QApplication::font(), so the size has to be in place before
        // either is painted.
        testing::ApplicationFontSize fontSize(points);
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::to_string(points) + " pt at " + std::to_string(ratio));
            const QImage drawn = paintCell(cell, model.index(0, 0), QSize(240, 22), ratio, false);
            // The reference is 60 points high with its 22-point band at y = 19, which leaves 19
            // points free above and below for ink that runs out of the band.
            QImage whole(QSize(240, 60) * ratio, QImage::Format_ARGB32);
            whole.setDevicePixelRatio(ratio);
            whole.fill(Qt::white);
            {
                QPainter p(&whole);
                p.setFont(QApplication::font());
                p.setPen(QColor(255, 0, 0));
                p.drawText(QRectF(22, 19, 200, 22),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                           "IMG_0001 jpg_copy");
            }
            const auto [top, bottom] = cellRowsWith(drawn, reddish);
            const auto [wholeTop, wholeBottom] = cellRowsWith(whole, reddish);
            ASSERT_GE(top, 0);
            // Only the heights are compared, because the reference sits 19 points lower. One
            // device pixel either way allows for rounding; a cut-off underscore or descender would
            // make the drawn height shorter.
            EXPECT_LE(bottom - top, wholeBottom - wholeTop + 1);
            EXPECT_GE(bottom - top, wholeBottom - wholeTop - 1);
            EXPECT_LT(bottom, int(22 * ratio));
        }
    }
}

}  // namespace
}  // namespace kel

/*
 * Checks the gallery's grid arithmetic without a view: how a width and an item count become
 * columns, cell sizes, item frames and ranges of visible items. Each layout is given its settings
 * first and then prepare(), after which it is queried. Besides the regular grid, the cases cover
 * widths too small for a cell, sides and rectangles that are not finite, and a gallery without
 * items.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/layouts/GalleryLayout.h"

namespace kel {
namespace {

GalleryLayout fiveColumns(int64_t count = 23) {
    GalleryLayout layout;
    layout.setCaptionHeight(36);
    layout.prepare(1000, count);
    return layout;
}

// The insets are 14 and the gaps 10, so cells start every 196 across and 232 down. Item 7 is row
// 1, column 2: x = 14 + 2 × 196 = 406, y = 14 + 232 = 246. The 23 items need 5 rows: 5 × 222 + 4 ×
// 10 + 28 = 1178.
TEST(GalleryLayout, FillsTheWidthWithEqualCells) {
    const GalleryLayout layout = fiveColumns();
    EXPECT_EQ(layout.columns(), 5);
    EXPECT_EQ(layout.cellSize(), QSizeF(186, 222));
    EXPECT_EQ(layout.contentSize(), QSizeF(1000, 1178));
    EXPECT_EQ(layout.itemFrame(7), QRectF(406, 246, 186, 222));
    EXPECT_EQ(layout.itemFrame(0), QRectF(14, 14, 186, 222));
    EXPECT_FALSE(layout.itemFrame(23));
    EXPECT_FALSE(layout.itemFrame(-1));
}

// A width of 100 less both insets leaves 72; where nothing is left the cell is held at 1. No
// caption height is set, so the default 34 is added.
TEST(GalleryLayout, NarrowWidthsKeepOneColumn) {
    const struct {
        double width;
        double cellWidth;
    } cases[] = {{100, 72}, {2, 1}, {0, 1}, {-50, 1}};
    for (const auto& c : cases) {
        GalleryLayout layout;
        layout.prepare(c.width, 3);
        EXPECT_EQ(layout.columns(), 1) << c.width;
        EXPECT_EQ(layout.cellSize().width(), c.cellWidth) << c.width;
        EXPECT_EQ(layout.cellSize().height(), c.cellWidth + 34) << c.width;
    }
}

// Finite sides are clamped to 80 through 400, while infinities and NaN fall back to 160 and not to
// the nearer limit.
TEST(GalleryLayout, ThumbnailSideIsClampedAndNeverNaN) {
    const struct {
        double side;
        double kept;
    } cases[] = {{0, 80},
                 {-10, 80},
                 {std::nan(""), 160},
                 {std::numeric_limits<double>::infinity(), 160},
                 {-std::numeric_limits<double>::infinity(), 160},
                 {9999, 400},
                 {80, 80},
                 {250.5, 250.5}};
    for (const auto& c : cases) {
        GalleryLayout layout;
        layout.setThumbnailSide(c.side);
        EXPECT_EQ(layout.thumbnailSide(), c.kept) << c.side;
        layout.prepare(1000, 10);
        EXPECT_GE(layout.columns(), 1);
        EXPECT_TRUE(std::isfinite(layout.cellSize().width()));
    }
}

// Ranges are half-open and cover whole rows. Row 2 starts at 478 and row 3 at 710, so a rectangle
// ending at 500 gives items 0 to 14. Below the content the range is empty at the count, above it
// the first row is given, and a rectangle that is not finite gives the default range.
TEST(GalleryLayout, ItemRangesOfRectangles) {
    const GalleryLayout layout = fiveColumns();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        QRectF rect;
        GalleryItemRange range;
    } cases[] = {
        {QRectF(0, 0, 1000, 500), {0, 15}},
        {QRectF(0, 2000, 1000, 500), {23, 23}},
        {QRectF(0, -300, 1000, 100), {0, 5}},
        {QRectF(0, 240, 1000, 1), {0, 5}},  // the gap below row 0 still counts as row 0
        {QRectF(0, 246, 1000, 1), {5, 10}},
        {QRectF(0, 1e300, 1000, 1e300), {23, 23}},
        {QRectF(0, std::nan(""), 1000, 10), {}},
        {QRectF(0, 0, inf, 10), {}},
        {QRectF(0, -inf, 1000, 10), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.itemRange(c.rect), c.range) << c.rect.y() << " " << c.rect.height();
}

TEST(GalleryLayout, NoItemsGiveTheInsetsOnly) {
    GalleryLayout layout;
    layout.prepare(1000, 0);
    EXPECT_EQ(layout.contentSize().height(), 28);
    EXPECT_TRUE(layout.itemRange(QRectF(0, 0, 1000, 1000)).empty());
    EXPECT_FALSE(layout.itemFrame(0));
}

TEST(GalleryLayout, OnlyAWidthChangeInvalidates) {
    const GalleryLayout layout = fiveColumns();
    EXPECT_FALSE(layout.invalidatesFor(1000));
    EXPECT_TRUE(layout.invalidatesFor(999));
    EXPECT_TRUE(layout.invalidatesFor(1200));
}

}  // namespace
}  // namespace kel

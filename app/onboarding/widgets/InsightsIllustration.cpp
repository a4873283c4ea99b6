/*
 * Paints a small dashboard: three tiles of figures, a bar chart by year and a list of kinds with
 * bars. One frame of the timeline, taken at the start of the paint, gives the rolling figures, the
 * bar heights and the bar widths for that moment. The section heights are added up first to centre
 * the column, then y walks down through the sections, so a change to a section's drawing must also
 * be made in its height.
 */
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/onboarding/widgets/IntroPainting.h"
#include "app/onboarding/widgets/IntroPictures.h"
#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {
namespace {

// A bar with its two top corners rounded.
void fillTopRounded(QPainter& painter, const QRectF& bar, double radius, const QColor& colour) {
    // A bar that has not begun to grow has no height and leaves no mark.
    if (bar.height() <= 0 || bar.width() <= 0) return;
    // The radius shrinks with the bar so that the corners cannot cross or reach below its foot: a
    // bar 30 wide and 2 high asked for 4 gets min(4, 2, 15) = 2.
    const double r = std::min({radius, bar.height(), bar.width() / 2});
    QPainterPath path;
    path.moveTo(bar.bottomLeft());
    path.lineTo(bar.left(), bar.top() + r);
    // The bar's square corner is the curve's control point, which rounds the turn from the side
    // into the top.
    path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
    path.lineTo(bar.right() - r, bar.top());
    path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
    path.lineTo(bar.bottomRight());
    path.closeSubpath();
    painter.fillPath(path, colour);
}

}  // namespace

InsightsIllustration::InsightsIllustration(bool reduceMotion, QWidget* parent)
    : IntroIllustration(InsightsTimeline(reduceMotion).end(), parent), timeline_(reduceMotion) {}

void InsightsIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const InsightsTimeline::Frame f = frame();
    const QFont caption = textStyle(TextStyle::caption);
    const QFont captionBold = textStyle(TextStyle::caption, QFont::DemiBold);
    const QFont value = textStyle(TextStyle::title3, QFont::DemiBold);
    const QFont yearFont = introFont(9);
    const QFontMetricsF captionMetrics(caption);
    const QFontMetricsF valueMetrics(value);
    const QFontMetricsF yearMetrics(yearFont);
    const double captionLine = std::ceil(captionMetrics.height());
    const double valueLine = std::ceil(valueMetrics.height());
    // At least as high as the 7-point bar that shares the row with the name.
    const double kindRow = std::max(captionLine, 7.0);

    const double inner = width() - 40;
    const double tileHeight = 10 + captionLine + 3 + valueLine + 10;
    const double chartHeight = captionLine + 8 + 110;
    // Four rows and the three gaps between them, written out as numbers while the loop below runs
    // to kKinds; the two have to change together or the column is no longer centred.
    const double kindsHeight = 4 * kindRow + 3 * 7;
    const double total = tileHeight + 14 + chartHeight + 14 + kindsHeight;
    // The column is centred in the height it is given, inset 20.
    double y = std::max(20.0, (height() - total) / 2);

    // Tiles: three equal shares of the row, 10 apart.
    const double tileWidth = (inner - 20) / 3;
    struct Tile {
        QString label;
        QString from;
        QString to;
        double progress;
        QColor colour;
    };
    // The frame's figures are fractional while they count; rounding gives whole numbers to show,
    // and progress then rolls from one text to the next.
    const auto files = [](double v) {
        return QString::fromStdString(insightsFilesText(std::llround(v)));
    };
    const auto gigabytes = [](double v) {
        return QString::fromStdString(insightsGigabytesText(std::llround(v)));
    };
    // The last tile has the same text at both ends and a progress of 1, so it stands still while
    // the others count.
    const Tile tiles[] = {
        {"Files", files(f.files.from), files(f.files.to), f.files.progress, card::primary()},
        {"Total size", gigabytes(f.gigabytes.from), gigabytes(f.gigabytes.to), f.gigabytes.progress,
         card::primary()},
        {"Duplicates", "12 GB", "12 GB", 1, card::tint(PictureTint::orange)},
    };
    for (int i = 0; i < 3; ++i) {
        // An inner width of 320 gives tiles of (320 - 20) / 3 = 100, starting at 20, 130 and 240;
        // the last one ends at 340, the column's right edge.
        const QRectF tile(20 + i * (tileWidth + 10), y, tileWidth, tileHeight);
        fillRounded(painter, tile, 10, card::white(0.07));
        painter.setFont(caption);
        painter.setPen(card::secondary());
        painter.drawText(QPointF(tile.left() + 10, tile.top() + 10 + captionMetrics.ascent()),
                         tiles[i].label);
        const double baseline = tile.top() + 10 + captionLine + 3 + valueMetrics.ascent();
        // The figure is placed by its right edge. Taking that from the width of the text being
        // rolled to makes this text begin 10 inside the tile, in line with the label.
        const double right = tile.left() + 10 + tabularWidth(value, tiles[i].to);
        drawRollingText(painter, value, tiles[i].colour, right, baseline, tiles[i].from,
                        tiles[i].to, tiles[i].progress);
    }
    y += tileHeight + 14;

    // Files by year: bars at the bottom of a frame 110 high, 8 apart.
    painter.setFont(captionBold);
    painter.setPen(card::secondary());
    painter.drawText(QPointF(20, y + captionMetrics.ascent()), "Files by year");
    y += captionLine + 8;
    // Seven gaps of 8 go with eight bars, so this number depends on kYears.
    const double columnWidth = (inner - 7 * 8) / InsightsTimeline::kYears;
    const double labelLine = std::ceil(yearMetrics.height());
    // The bars' common foot, leaving room below for the year and a gap of 4. A label line of 12
    // puts it at y + 94, so a bar higher than 94 would reach out of the frame.
    const double barBottom = y + 110 - labelLine - 4;
    for (int i = 0; i < InsightsTimeline::kYears; ++i) {
        const double left = 20 + i * (columnWidth + 8);
        // Heights are in points and bars grow upwards, so the top is barBottom - h. A negative
        // height counts as 0, and the year is drawn even when its bar is empty.
        const double h = std::max(0.0, f.yearHeights[i]);
        fillTopRounded(painter, QRectF(left, barBottom - h, columnWidth, h), 4, introAccent());
        painter.setFont(yearFont);
        painter.setPen(card::tertiary());
        const QString label = QString::fromUtf8(InsightsTimeline::years()[i].label);
        painter.drawText(QPointF(left + (columnWidth - yearMetrics.horizontalAdvance(label)) / 2,
                                 barBottom + 4 + yearMetrics.ascent()),
                         label);
    }
    y += 110 + 14;

    // Kinds: a name in a frame 72 wide, then its bar, 8 apart; rows 7 apart.
    for (int i = 0; i < InsightsTimeline::kKinds; ++i) {
        const InsightsPictureKind& kind = InsightsTimeline::kinds()[i];
        const double cy = y + kindRow / 2;
        painter.setFont(caption);
        painter.setPen(card::primary());
        // Shortened with an ellipsis at 72, since the bar starts at a fixed 100 and a longer name
        // would run into it.
        painter.drawText(
            QPointF(20, cy - captionMetrics.height() / 2 + captionMetrics.ascent()),
            captionMetrics.elidedText(QString::fromUtf8(kind.name), Qt::ElideRight, 72));
        fillCapsule(painter, QRectF(20 + 72 + 8, cy - 3.5, std::max(0.0, f.kindWidths[i]), 7),
                    card::tint(kind.tint));
        y += kindRow + 7;
    }
}

}  // namespace kel

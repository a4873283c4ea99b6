/*
 * Derives fonts, colours and two painted shapes from a font or palette handed in, and keeps
 * nothing between calls, so a caller that follows theme changes has to ask again after one. The
 * paint functions take their colour from the colour functions and restore the painter's state
 * before they return.
 */
#include "app/history/widgets/InsightStyle.h"

#include "app/table/widgets/FileKindColor.h"

namespace kel {

namespace {

constexpr double kCornerRadius = 10;

}  // namespace

QFont insightFont(const QFont& base, InsightFont style) {
    QFont font = base;
    // A font sized in pixels reports a point size of -1; 10 stands in for it, so a callout becomes
    // about 9.2 points. Body and headline never set a size and keep the pixel one.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    switch (style) {
        case InsightFont::body:
            break;
        case InsightFont::callout:
            font.setPointSizeF(size * 12 / 13);
            break;
        case InsightFont::caption:
            font.setPointSizeF(size * 11 / 13);
            break;
        case InsightFont::headline:
            font.setWeight(QFont::Bold);
            break;
        case InsightFont::title2:
            font.setPointSizeF(size * 17 / 13);
            break;
        case InsightFont::title3:
            font.setPointSizeF(size * 15 / 13);
            break;
    }
    return font;
}

QColor insightSecondaryColor(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

QColor insightAccentColor(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

QColor insightFillColor(const QPalette& palette) {
    QColor fill = palette.color(QPalette::WindowText);
    // Replaces the text colour's alpha instead of scaling it. A dark palette gets twice the
    // opacity, 9 percent against 4.5.
    fill.setAlphaF(isDarkPalette(palette) ? 0.09 : 0.045);
    return fill;
}

QColor insightSeparatorColor(const QPalette& palette) {
    QColor line = palette.color(QPalette::WindowText);
    line.setAlphaF(isDarkPalette(palette) ? 0.22 : 0.16);
    return line;
}

void paintInsightFill(QPainter& painter, const QRectF& rect, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(insightFillColor(palette));
    painter.drawRoundedRect(rect, kCornerRadius, kCornerRadius);
    painter.restore();
}

void paintInsightOutline(QPainter& painter, const QRectF& rect, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(insightSeparatorColor(palette), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the line, so the stroke stays inside the rectangle.
    const QRectF inside = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius shrinks with the inset, so the stroke's outer edge still has radius 10 and
    // matches the fill's corners.
    painter.drawRoundedRect(inside, kCornerRadius - 0.5, kCornerRadius - 0.5);
    painter.restore();
}

}  // namespace kel

// The text styles and fills of the Insights screen's drawing blocks (and
// the history panel that sits among them), all derived from the widget's
// own font and palette so they follow the desktop and its light or dark
// theme: the text sizes of a 13-point body (callout 12, caption 11,
// title-2 17, title-3 15, headline the body in bold), the secondary text
// colour, the faint fill of tiles and cards, and the separator stroke of
// panels.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QRectF>

namespace kel {

enum class InsightFont { body, callout, caption, headline, title2, title3 };

QFont insightFont(const QFont& base, InsightFont style);
// Secondary text: the palette's placeholder text colour.
QColor insightSecondaryColor(const QPalette& palette);
// The accent: the palette's highlight.
QColor insightAccentColor(const QPalette& palette);
// The background of tiles and cards: the text colour at a few percent.
QColor insightFillColor(const QPalette& palette);
// The outline of panels.
QColor insightSeparatorColor(const QPalette& palette);

// The tiles' and cards' background: a rounded rectangle (radius 10) filled
// with insightFillColor.
void paintInsightFill(QPainter& painter, const QRectF& rect, const QPalette& palette);
// The panels' outline: a rounded rectangle (radius 10) stroked 1 wide
// inside `rect` in insightSeparatorColor.
void paintInsightOutline(QPainter& painter, const QRectF& rect, const QPalette& palette);

}  // namespace kel

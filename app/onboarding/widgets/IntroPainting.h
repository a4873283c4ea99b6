// Drawing pieces the tour's pages and pictures share: capsules and rounded
// boxes, symbols in a colour, soft shadows, and numbers with equally wide
// digits that roll the digits that change. Everything draws at the
// painter's device's pixel ratio, so a picture is sharp at ratio 1 and 2.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <string_view>

namespace kel {

// A rounded rectangle whose corner radius is half its shorter side.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour);
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);
// A border `width` wide drawn inside the rounded rectangle's outline.
void strokeRoundedInside(QPainter& painter, const QRectF& rect, double radius, double width,
                         const QColor& colour);

// The symbol at `size` points in `colour`, centred on `centre`.
void drawSymbol(QPainter& painter, std::string_view symbol, QPointF centre, double size,
                const QColor& colour);
// The pixmap drawSymbol draws (kept in the pixmap cache).
QPixmap symbolPixmap(std::string_view symbol, int size, qreal ratio, const QColor& colour);

// The soft shadow of a rounded rectangle: `colour`, blurred by `radius`,
// moved down by `dy`.
void drawBoxShadow(QPainter& painter, const QRectF& rect, double cornerRadius, double radius,
                   double dy, const QColor& colour);
// The soft shadow of what `pixmap` draws (its alpha), drawn into `target`.
void drawPixmapShadow(QPainter& painter, const QPixmap& pixmap, const QRectF& target, double radius,
                      double dy, const QColor& colour);

// Text whose digits all take the width of the widest digit, so a number
// keeps its place as it counts.
double tabularWidth(const QFont& font, const QString& text);
// Draws `text` from `left` on the baseline `baseline`.
void drawTabular(QPainter& painter, const QFont& font, double left, double baseline,
                 const QString& text);

// A number changing from `from` to `to` (`progress` 0…1 of the way): the
// characters that differ slide up, the old ones out and the new ones in
// from below, fading; the rest stay. Both texts are lined up at their
// right ends; `right` is where they end, on `baseline`.
void drawRollingText(QPainter& painter, const QFont& font, const QColor& colour, double right,
                     double baseline, const QString& from, const QString& to, double progress);

}  // namespace kel

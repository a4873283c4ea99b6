/*
 * Paints shapes, tinted symbols, shadows and digit-aligned text with the caller's QPainter. Both
 * shadow functions follow one path: they draw a shape at device resolution, have shadowOf blur and
 * colour it, and stretch the result over the target plus its margin. Symbols and shadows are kept
 * in QPixmapCache under keys built from what shapes their pixels, so a repaint with the same
 * inputs can skip the rendering. Measuring and drawing text share the same character widths, and
 * drawRollingText draws its characters through drawTabular.
 */
#include "app/onboarding/widgets/IntroPainting.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/window/widgets/WindowIcons.h"

namespace kel {
namespace {

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Blurs an 8-bit alpha image in place, three box passes each way (close to
// a Gaussian of standard deviation about `radius` / 2).
void blurAlpha(QImage& image, int radius) {
    if (radius <= 0) return;
    const int width = image.width();
    const int height = image.height();
    // The box's half-width: a radius of 8 gives 4, so each result is the mean of 9 pixels. Without
    // the floor of 1, a radius of 1 would halve to 0 and blur nothing.
    const int box = std::max(1, radius / 2);
    std::vector<int> line(std::max(width, height));
    auto pass = [&](uchar* start, int count, int stride) {
        for (int i = 0; i < count; ++i) line[i] = start[i * stride];
        int sum = 0;
        const int span = 2 * box + 1;
        // The sum starts centred on pixel 0, then slides by adding one pixel and dropping one, so
        // the cost per step doesn't grow with the radius. Positions outside the line read its end
        // pixel.
        for (int i = -box; i <= box; ++i) sum += line[std::clamp(i, 0, count - 1)];
        for (int i = 0; i < count; ++i) {
            start[i * stride] = uchar(sum / span);
            sum += line[std::clamp(i + box + 1, 0, count - 1)] -
                   line[std::clamp(i - box, 0, count - 1)];
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y) pass(image.scanLine(y), width, 1);
        for (int x = 0; x < width; ++x) pass(image.bits() + x, height, int(image.bytesPerLine()));
    }
}

// The shadow of an alpha shape: the shape blurred by `radius` (in device
// pixels), in `colour`, with a margin of twice the radius around it.
QImage shadowOf(const QImage& shape, int radius, const QColor& colour) {
    // Room for the blur to spread: at radius 8 the three passes of half-width 4 reach 12 pixels,
    // within the margin of 16. Callers allow for the same margin when placing the result.
    const int margin = 2 * radius;
    QImage alpha(shape.size() + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.drawImage(margin, margin, shape);
    }
    blurAlpha(alpha, radius);
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter p(&shadow);
    p.drawImage(0, 0, alpha);
    // SourceIn scales the fill by the alpha already there, so the blurred shape acts as a mask for
    // the colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(shadow.rect(), colour);
    return shadow;
}

qreal deviceRatio(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

double widestDigit(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    return widest;
}

double charWidth(const QFontMetricsF& metrics, double digit, QChar c) {
    return c.isDigit() ? digit : metrics.horizontalAdvance(c);
}

}  // namespace

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour) {
    fillRounded(painter, rect, std::min(rect.width(), rect.height()) / 2, colour);
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void strokeRoundedInside(QPainter& painter, const QRectF& rect, double radius, double width,
                         const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The border is a filled ring, because a pen would straddle the outline and put half its width
    // outside. The inner radius shrinks by the width to keep the band even round the corners:
    // radius 8 and width 1 give 7.
    const double inset = width;
    QPainterPath ring = roundedPath(rect, radius);
    ring = ring.subtracted(
        roundedPath(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)));
    painter.drawPath(ring);
    painter.restore();
}

QPixmap symbolPixmap(std::string_view symbol, int size, qreal ratio, const QColor& colour) {
    // The key holds each input that changes the pixels, including the colour's alpha. A new
    // parameter must join it, or different calls would share one pixmap.
    const QString key = QStringLiteral("kel-intro-symbol:%1:%2:%3:%4")
                            .arg(QString::fromUtf8(symbol.data(), qsizetype(symbol.size())))
                            .arg(size)
                            .arg(ratio)
                            .arg(colour.rgba(), 8, 16);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap = tintedIcon(symbolIcon(symbol), size, ratio, colour);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void drawSymbol(QPainter& painter, std::string_view symbol, QPointF centre, double size,
                const QColor& colour) {
    // The side is rounded to whole units, so 12.4 draws at 12. The target square is in logical
    // units and the pixmap's rect in device pixels, which maps the whole pixmap onto it.
    const int side = int(std::lround(size));
    const QPixmap pixmap = symbolPixmap(symbol, side, deviceRatio(painter), colour);
    if (pixmap.isNull()) return;
    painter.drawPixmap(QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side), pixmap,
                       QRectF(pixmap.rect()));
}

void drawBoxShadow(QPainter& painter, const QRectF& rect, double cornerRadius, double radius,
                   double dy, const QColor& colour) {
    const qreal ratio = deviceRatio(painter);
    const QSize size = (rect.size() * ratio).toSize();
    const int blur = int(std::lround(radius * ratio));
    // Position and dy are left out because they only move the finished pixmap: a box that slides
    // reuses one entry, while one that changes size needs new ones.
    const QString key = QStringLiteral("kel-intro-box-shadow:%1x%2:%3:%4:%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius * ratio)
                            .arg(blur)
                            .arg(colour.rgba(), 8, 16);
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        QImage shape(size, QImage::Format_Alpha8);
        shape.fill(0);
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius * ratio,
                          cornerRadius * ratio);
        p.end();
        shadow = QPixmap::fromImage(shadowOf(shape, blur, colour));
        QPixmapCache::insert(key, shadow);
    }
    // shadowOf's margin of 2 × blur device pixels, back in logical units: a radius of 10 at ratio
    // 2 gives a blur of 20 and a margin of 40 / 2 = 20 on each side.
    const double margin = 2.0 * blur / ratio;
    painter.drawPixmap(QRectF(rect.x() - margin, rect.y() + dy - margin, rect.width() + 2 * margin,
                              rect.height() + 2 * margin),
                       shadow, QRectF(shadow.rect()));
}

void drawPixmapShadow(QPainter& painter, const QPixmap& pixmap, const QRectF& target, double radius,
                      double dy, const QColor& colour) {
    const qreal ratio = deviceRatio(painter);
    const int blur = int(std::lround(radius * ratio));
    // cacheKey identifies the pixmap's content, so a changed pixmap gets a new shadow. A caller
    // that built its pixmap afresh for each paint would miss the cache each time.
    const QString key = QStringLiteral("kel-intro-pixmap-shadow:%1:%2:%3:%4x%5")
                            .arg(pixmap.cacheKey())
                            .arg(blur)
                            .arg(colour.rgba(), 8, 16)
                            .arg(target.width() * ratio)
                            .arg(target.height() * ratio);
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        const QSize size = (target.size() * ratio).toSize();
        QImage shape(size, QImage::Format_Alpha8);
        shape.fill(0);
        QPainter p(&shape);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF(QPointF(0, 0), QSizeF(size)), pixmap, QRectF(pixmap.rect()));
        p.end();
        shadow = QPixmap::fromImage(shadowOf(shape, blur, colour));
        QPixmapCache::insert(key, shadow);
    }
    const double margin = 2.0 * blur / ratio;
    painter.drawPixmap(QRectF(target.x() - margin, target.y() + dy - margin,
                              target.width() + 2 * margin, target.height() + 2 * margin),
                       shadow, QRectF(shadow.rect()));
}

// Adds up the same widths drawTabular steps by, so a caller can right-align text by starting this
// far left of its end.
double tabularWidth(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const double digit = widestDigit(metrics);
    double width = 0;
    for (QChar c : text) width += charWidth(metrics, digit, c);
    return width;
}

void drawTabular(QPainter& painter, const QFont& font, double left, double baseline,
                 const QString& text) {
    const QFontMetricsF metrics(font);
    const double digit = widestDigit(metrics);
    painter.setFont(font);
    double x = left;
    for (QChar c : text) {
        const double w = charWidth(metrics, digit, c);
        // A digit is centred in the widest digit's width.
        const double inset = c.isDigit() ? (w - metrics.horizontalAdvance(c)) / 2 : 0;
        // With a widest digit of 7, a "1" that is 5 wide is inset by 1, while x still advances by
        // 7.
        painter.drawText(QPointF(x + inset, baseline), QString(c));
        x += w;
    }
}

void drawRollingText(QPainter& painter, const QFont& font, const QColor& colour, double right,
                     double baseline, const QString& from, const QString& to, double progress) {
    painter.save();
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    const double digit = widestDigit(metrics);
    const double travel = metrics.height() * 0.8;
    const double p = std::clamp(progress, 0.0, 1.0);
    // Lined up at the right: walk both texts from their ends.
    double x = right;
    const qsizetype length = std::max(from.size(), to.size());
    for (qsizetype k = 1; k <= length; ++k) {
        // A null QChar marks a position one text doesn't reach. From "99" to "100", k = 1 and 2
        // pair 9 with 0, and k = 3 has no old character, so the 1 only slides in.
        const QChar now = k <= to.size() ? to[to.size() - k] : QChar();
        const QChar before = k <= from.size() ? from[from.size() - k] : QChar();
        const QChar widthOf = now.isNull() ? before : now;
        const double w = charWidth(metrics, digit, widthOf);
        x -= w;
        if (now == before || p >= 1) {
            if (!now.isNull()) drawTabular(painter, font, x, baseline, QString(now));
            continue;
        }
        const double opacity = painter.opacity();
        if (!before.isNull()) {
            // At progress 0.25 the old character is at 75 % and a quarter of the travel up, the
            // new one at 25 % and three quarters of the travel below the baseline. Both multiply
            // the caller's opacity.
            painter.setOpacity(opacity * (1 - p));
            drawTabular(painter, font, x, baseline - travel * p, QString(before));
        }
        if (!now.isNull()) {
            painter.setOpacity(opacity * p);
            drawTabular(painter, font, x, baseline + travel * (1 - p), QString(now));
        }
        // Put back after each changed column, or its fade would carry over to the characters still
        // to be drawn.
        painter.setOpacity(opacity);
    }
    painter.restore();
}

}  // namespace kel

/*
 * Paints two dated scans joined by a connector, with a list of changes beneath them. The timeline
 * supplies the fixed texts and, for the current moment, a frame saying how far the connector and
 * the rows have come. The paint works downwards through a running y, measuring the fonts first so
 * that the whole block can be centred before anything is drawn.
 */
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/onboarding/widgets/IntroPainting.h"
#include "app/onboarding/widgets/IntroPictures.h"
#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {

HistoryIllustration::HistoryIllustration(bool reduceMotion, QWidget* parent)
    : IntroIllustration(HistoryTimeline(reduceMotion).end(), parent), timeline_(reduceMotion) {}

void HistoryIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const HistoryTimeline::Frame f = frame();
    const QFont title2 = textStyle(TextStyle::title2);
    const QFont dayFont = textStyle(TextStyle::caption, QFont::DemiBold);
    const QFont timeFont = textStyle(TextStyle::caption2);
    const QFont badgeFont = textStyle(TextStyle::caption, QFont::DemiBold);
    const QFont callout = textStyle(TextStyle::callout);
    const QFontMetricsF dayMetrics(dayFont);
    const QFontMetricsF timeMetrics(timeFont);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QFontMetricsF calloutMetrics(callout);
    const double symbol = std::ceil(QFontMetricsF(title2).height());
    const double dayLine = std::ceil(dayMetrics.height());
    const double timeLine = std::ceil(timeMetrics.height());
    const double scanHeight = symbol + 4 + dayLine + 4 + timeLine;
    const double rowHeight =
        std::max(3 + std::ceil(badgeMetrics.height()) + 3, std::ceil(calloutMetrics.height()));
    const int changes = HistoryTimeline::kChanges;
    // There is one gap fewer than there are rows: three rows of 22 would take 66 + 2 * 7 = 80.
    const double total = scanHeight + 18 + changes * rowHeight + (changes - 1) * 7;
    // Never starts above 24. At a height of 300 and a total of 260 the centred start would be 20,
    // so 24 is used and the block sits slightly low; a taller block runs on past the bottom.
    double y = std::max(24.0, (height() - total) / 2);

    // The timeline, centred: a scan, the connector, the other scan.
    const double connector = HistoryTimeline::kConnectorWidth;
    // Two columns 70 wide with the connector between. With a connector of 100 in a width of 400,
    // left is 80 and the scans are centred on 115 and 285.
    const double left = (width() - (70 + connector + 70)) / 2;
    for (int s = 0; s < 2; ++s) {
        const HistoryPictureScan& scan = HistoryTimeline::scans()[s];
        const double cx = left + (s == 0 ? 35 : 70 + connector + 35);
        drawSymbol(painter, "clock.fill", QPointF(cx, y + symbol / 2), symbol, introAccent());
        double ty = y + symbol + 4;
        painter.setFont(dayFont);
        painter.setPen(card::primary());
        painter.drawText(QRectF(cx - 35, ty, 70, dayLine), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromUtf8(scan.day));
        ty += dayLine + 4;
        painter.setFont(timeFont);
        painter.setPen(card::secondary());
        painter.drawText(QRectF(cx - 35, ty, 70, timeLine), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromUtf8(scan.time));
    }
    // Needs the y of the scans' top, so y moves on to the rows only after the connector is drawn.
    const double cy = y + scanHeight / 2;
    // A faint track at full length goes down first and the accent grows over it. A progress below
    // 0 is held at 0, as it would give a negative width.
    fillCapsule(painter, QRectF(left + 70, cy - 1.5, connector, 3), card::white(0.12));
    fillCapsule(painter, QRectF(left + 70, cy - 1.5, connector * std::max(0.0, f.connector), 3),
                introAccent());
    y += scanHeight + 18;

    // The changes, 7 apart, each coming in from 20 to the right.
    for (int i = 0; i < changes; ++i) {
        const HistoryPictureChange& change = HistoryTimeline::changes()[i];
        const double r = f.rows[i];
        // Opacity and shift belong to one row; without the restore at the end the shifts would add
        // up from row to row.
        painter.save();
        painter.setOpacity(std::clamp(r, 0.0, 1.0));
        // At r = 0.5 the row is half opaque and 10 to the right. The shift is not clamped, so r =
        // 1.1 would carry it 2 to the left of its place.
        painter.translate(20 * (1 - r), 0);
        const QColor tint = card::tint(change.tint);
        const double rowCy = y + rowHeight / 2;
        const double badgeHeight = 3 + std::ceil(badgeMetrics.height()) + 3;
        const QRectF badge(24, rowCy - badgeHeight / 2, 74, badgeHeight);
        fillCapsule(painter, badge, faded(tint, 0.18));
        painter.setFont(badgeFont);
        painter.setPen(tint);
        painter.drawText(badge, Qt::AlignCenter, QString::fromUtf8(change.kind));
        const bool removed = HistoryTimeline::struckThrough(i);
        const QString name = QString::fromUtf8(change.name);
        const double nameLeft = badge.right() + 10;
        // Text drawn at a point sits on its baseline, so the line's box is centred first: with a
        // height of 20 and an ascent of 16, the baseline falls 6 below the row's middle.
        const double baseline = rowCy - calloutMetrics.height() / 2 + calloutMetrics.ascent();
        painter.setFont(callout);
        painter.setPen(removed ? card::secondary() : card::primary());
        painter.drawText(QPointF(nameLeft, baseline), name);
        if (removed) {
            // strikeOutPos counts upwards from the baseline, hence the subtraction. The bar is
            // drawn under the row's own opacity and shift, so it moves with the name.
            const double strikeY = baseline - calloutMetrics.strikeOutPos();
            painter.fillRect(
                QRectF(nameLeft, strikeY - 0.5, calloutMetrics.horizontalAdvance(name), 1),
                card::secondary());
        }
        painter.restore();
        y += rowHeight + 7;
    }
}

}  // namespace kel

/*
 * Paints the scan picture: a miniature window whose list rows fade in while rising, above a footer
 * with a progress bar, a status text and a rolling count. Each paint takes one frame and derives
 * everything from it, keeping nothing for the next paint. The list is laid out down from the title
 * bar and the footer up from the widget's bottom edge.
 */
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/onboarding/widgets/IntroPainting.h"
#include "app/onboarding/widgets/IntroPictures.h"
#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {

// The base class needs the end time before timeline_ exists, so a temporary timeline supplies it.
ScanIllustration::ScanIllustration(bool reduceMotion, QWidget* parent)
    : IntroIllustration(ScanTimeline(reduceMotion).end(), parent), timeline_(reduceMotion) {}

void ScanIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ScanTimeline::Frame f = frame();
    const double w = width();
    const QFont callout = textStyle(TextStyle::callout);
    const QFontMetricsF metrics(callout);
    const double line = std::ceil(metrics.height());

    const double chrome = miniWindowChromeHeight();
    paintMiniWindowChrome(painter, QRectF(0, 0, w, chrome), "Photos and Documents");
    paintPictureDivider(painter, chrome, w);

    // The list: rows 2 apart, 6 below the divider, each inset 16/7.
    const double rowHeight = 7 + line + 7;
    double y = chrome + 1 + 6;
    for (int i = 0; i < ScanTimeline::kRows; ++i) {
        const ScanPictureItem& item = ScanTimeline::items()[i];
        // The raw value drives the offset and the clamped one the opacity: 0.5 draws the row 6 too
        // low at half opacity, and a value of 1.1 would lift it 1.2 above its place.
        const double shown = f.rows[i];
        const double opacity = std::clamp(shown, 0.0, 1.0);
        if (opacity > 0) {
            painter.save();
            painter.setOpacity(opacity);
            painter.translate(0, 12 * (1 - shown));
            const QRectF row(0, y, w, rowHeight);
            if (i % 2 == 0) painter.fillRect(row, card::white(0.04));
            const double cy = row.center().y();
            drawSymbol(painter, item.symbol, QPointF(16 + 10, cy), 14, card::tint(item.tint));
            // Centres the text box on cy, then goes down by the ascent: cy 50, height 16 and
            // ascent 12 give 54.
            const double baseline = cy - metrics.height() / 2 + metrics.ascent();
            painter.setFont(callout);
            painter.setPen(card::primary());
            const QString size = QString::fromUtf8(item.size);
            const double sizeWidth = tabularWidth(callout, size);
            const double nameLeft = 16 + 20 + 10;
            // The name gets what the size leaves over: at width 400 with a size 50 wide, 400 - 16
            // - 50 - 10 - 46 = 278.
            painter.drawText(QPointF(nameLeft, baseline),
                             metrics.elidedText(QString::fromUtf8(item.name), Qt::ElideRight,
                                                w - 16 - sizeWidth - 10 - nameLeft));
            painter.setPen(card::secondary());
            drawTabular(painter, callout, w - 16 - sizeWidth, baseline, size);
            painter.restore();
        }
        // Advances for hidden rows too, so each row appears in its final slot.
        y += rowHeight + 2;
    }

    // The footer at the bottom, under its divider, inset 16/12.
    const double footerHeight = 12 + line + 12;
    const double footerTop = height() - footerHeight;
    paintPictureDivider(painter, footerTop - 1, w);
    const double cy = footerTop + footerHeight / 2;
    const QRectF bar(16, cy - 2.5, 120, 5);
    fillCapsule(painter, bar, card::white(0.14));
    const double progress = std::clamp(f.progress, 0.0, 1.0);
    fillCapsule(painter, QRectF(bar.left(), bar.top(), bar.width() * progress, bar.height()),
                card::white(0.9));
    const double baseline = cy - metrics.height() / 2 + metrics.ascent();
    painter.setFont(callout);
    const double statusLeft = 16 + 120 + 10;
    // Cross-fades both status texts at the same spot: a done of 0.3 draws the first at 0.7 and the
    // second at 0.3.
    for (bool done : {false, true}) {
        const double opacity = done ? f.done : 1 - f.done;
        if (opacity <= 0) continue;
        painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
        painter.setPen(card::secondary());
        painter.drawText(QPointF(statusLeft, baseline),
                         QString::fromStdString(scanStatusText(done)));
    }
    // The loop leaves its last opacity on the painter, which would otherwise dim the count.
    painter.setOpacity(1);
    const QString from = QString::fromStdString(scanCountText(std::llround(f.count.from)));
    const QString to = QString::fromStdString(scanCountText(std::llround(f.count.to)));
    drawRollingText(painter, callout, card::primary(), w - 16, baseline, from, to,
                    f.count.progress);
}

}  // namespace kel

/*
 * Paints the folder tree picture: a miniature window with indented rows, each holding a chevron, a
 * folder symbol, a name, a size bar, a bar split by kind and a size. One growth value per row,
 * taken from the frame, drives its fade, its slide from the left, the chevron's turn and the
 * length of both bars. Names are laid out from the left and the columns from the right edge, so
 * the name is what gets shortened in a narrow picture.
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

// A temporary timeline gives the base class its end time, since timeline_ is constructed after the
// base.
TreeIllustration::TreeIllustration(bool reduceMotion, QWidget* parent)
    : IntroIllustration(TreeTimeline(reduceMotion).end(), parent), timeline_(reduceMotion) {}

void TreeIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const std::array<double, TreeTimeline::kRows> grown = frame();
    const double w = width();
    const QFont callout = textStyle(TextStyle::callout);
    const QFont caption = textStyle(TextStyle::caption);
    const QFontMetricsF metrics(callout);
    const QFontMetricsF captionMetrics(caption);
    const double line = std::ceil(metrics.height());

    const double chrome = miniWindowChromeHeight();
    paintMiniWindowChrome(painter, QRectF(0, 0, w, chrome), "Tree");
    paintPictureDivider(painter, chrome, w);

    // Rows 6 apart, inset 16 on every side.
    double y = chrome + 1 + 16;
    for (int i = 0; i < TreeTimeline::kRows; ++i) {
        const TreePictureFolder& folder = TreeTimeline::folders()[i];
        const double g = grown[i];
        const double opacity = std::clamp(g, 0.0, 1.0);
        if (opacity > 0) {
            painter.save();
            painter.setOpacity(opacity);
            painter.translate(-10 * (1 - g), 0);
            const double cy = y + line / 2;
            // Each level indents by 18, so a folder at depth 2 starts at 16 + 36 = 52.
            double x = 16 + folder.depth * 18;
            // The chevron, turned down while grown when the next row lies deeper.
            painter.save();
            // Moves the origin to the chevron's centre so that the rotation turns it in place.
            painter.translate(x + 5, cy);
            if (TreeTimeline::chevronTurns(i)) painter.rotate(90 * g);
            drawSymbol(painter, "chevron.right", QPointF(0, 0), 10, card::tertiary());
            painter.restore();
            x += 10 + 8;
            drawSymbol(painter, "folder.fill", QPointF(x + 8, cy), 15, introAccent());
            x += 16 + 8;
            const double baseline = cy - metrics.height() / 2 + metrics.ascent();
            // From the right: the size in a frame 58 wide, the kind bar 64,
            // the size bar 70, 8 apart.
            const double sizeRight = w - 16;
            // At width 400 the sizes end at 384, the kind bar starts at 254 and the size bar at
            // 176.
            const double kindLeft = sizeRight - 58 - 8 - 64;
            const double barLeft = kindLeft - 8 - 70;
            painter.setFont(callout);
            painter.setPen(card::primary());
            painter.drawText(QPointF(x, baseline),
                             metrics.elidedText(QString::fromUtf8(folder.name), Qt::ElideRight,
                                                barLeft - 6 - x));
            // Bars cannot have a negative length, but values above 1 pass through, so an overshoot
            // would stretch them briefly.
            const double grow = std::max(0.0, g);
            const QRectF sizeBar(barLeft, cy - 3, 70, 6);
            fillCapsule(painter, sizeBar, card::white(0.10));
            fillCapsule(painter, QRectF(barLeft, cy - 3, folder.fraction * 70 * grow, 6),
                        introAccent());
            painter.save();
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(kindLeft, cy - 3, 64, 6), 3, 3);
            // Rounds the outer ends of the joined segments and cuts what runs past 64. The
            // surrounding save and restore keep the clip off the size text.
            painter.setClipPath(capsule);
            double kx = kindLeft;
            for (int j = 0; j < 3; ++j) {
                const double kw = folder.kindShares[j] * 64 * grow;
                if (kw > 0)
                    painter.fillRect(QRectF(kx, cy - 3, kw, 6),
                                     card::tint(TreeTimeline::kinds()[j]));
                // The gap of 1 comes on top of the shares: 0.5, 0.3 and 0.2 fully grown take 32,
                // 19.2 and 12.8, and with two gaps reach 66, of which the clip drops 2.
                kx += kw + 1;
            }
            painter.restore();
            const QString size = QString::fromUtf8(folder.size);
            painter.setPen(card::secondary());
            drawTabular(painter, caption, sizeRight - tabularWidth(caption, size),
                        cy - captionMetrics.height() / 2 + captionMetrics.ascent(), size);
            painter.restore();
        }
        // Hidden rows take up their height too, so later rows do not shift as they appear.
        y += line + 6;
    }
}

}  // namespace kel

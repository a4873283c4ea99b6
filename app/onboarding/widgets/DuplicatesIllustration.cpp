/*
 * Paints one frame of an animated picture: three copies of a file that fan out, a row of badges
 * and a summary line. The timeline supplies the texts, the colours and three progress values, one
 * for each part, and the painting turns these into offsets, angles, scales and opacities. Nothing
 * is kept between frames, so every paint measures the fonts and lays out the whole picture again.
 * The parts are stacked from top to bottom by advancing one y position.
 */
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/onboarding/widgets/IntroPainting.h"
#include "app/onboarding/widgets/IntroPictures.h"
#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {

// The base class is built before timeline_ exists, so a temporary timeline supplies the length.
DuplicatesIllustration::DuplicatesIllustration(bool reduceMotion, QWidget* parent)
    : IntroIllustration(DuplicatesTimeline(reduceMotion).end(), parent), timeline_(reduceMotion) {}

void DuplicatesIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const DuplicatesTimeline::Frame f = frame();
    const QFont caption = textStyle(TextStyle::caption);
    const QFont caption2 = textStyle(TextStyle::caption2);
    const QFont badgeFont = textStyle(TextStyle::caption, QFont::DemiBold);
    const QFont summaryFont = textStyle(TextStyle::title3, QFont::DemiBold);
    const QFontMetricsF captionMetrics(caption);
    const QFontMetricsF caption2Metrics(caption2);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QFontMetricsF summaryMetrics(summaryFont);

    const double badgeHeight = 5 + std::ceil(badgeMetrics.height()) + 5;
    // The capsule's content is at least 18 high, which leaves room for the 17 wide symbol when the
    // font is small.
    const double summaryHeight = 10 + std::max(std::ceil(summaryMetrics.height()), 18.0) + 10;
    // The sum has to match the steps by which y advances below, or the picture would sit off
    // centre.
    const double total = 170 + 22 + badgeHeight + 22 + summaryHeight;
    // Centres the picture but keeps it at least 20 from the top: with a total of 300, a height of
    // 400 gives 50, while a height of 320 would give 10 and is raised to 20.
    double y = std::max(20.0, (height() - total) / 2);
    const double cx = width() / 2;

    // The copies, copy 2 on top: a fanned stack that spreads side by side.
    const QString name = QString::fromUtf8(DuplicatesTimeline::kFileName);
    // All cards share the width of the widest text, and never less than the 92 of the thumbnail.
    // The 20 added at the end leaves 10 on each side.
    double cardWidth = 92;
    for (const char* location : DuplicatesTimeline::locations())
        cardWidth = std::max(cardWidth, caption2Metrics.horizontalAdvance(location));
    cardWidth = std::max(cardWidth, captionMetrics.horizontalAdvance(name)) + 20;
    // These terms repeat the vertical steps of the drawing below: margin, thumbnail, gap, name,
    // gap, location, margin.
    const double cardHeight = 10 + 72 + 8 + std::ceil(captionMetrics.height()) + 8 +
                              std::ceil(caption2Metrics.height()) + 10;
    const double s = f.spread;
    for (int i = 0; i < DuplicatesTimeline::kCopies; ++i) {
        // The offset runs from 40 to 118 per step away from the middle copy: copy 0 is at -40 when
        // s is 0, at -79 when s is 0.5 and at -118 when s is 1. The lift and the turn shrink to 0
        // at the same time, so the spread cards stand level and upright. Subtracting 1 makes the
        // second of three copies the middle one.
        const double dx = (i - 1) * 40 + ((i - 1) * 118 - (i - 1) * 40) * s;
        const double dy = -6 * i * (1 - s);
        const double turn = (i - 1) * 6 * (1 - s);
        painter.save();
        // Moving before rotating turns each card about its own centre. The 85 is half of the 170
        // high band kept for the stack.
        painter.translate(cx + dx, y + 85 + dy);
        painter.rotate(turn);
        const QRectF card(-cardWidth / 2, -cardHeight / 2, cardWidth, cardHeight);
        fillRounded(painter, card, 14, card::white(0.06));
        strokeRoundedInside(painter, card, 14, 1, card::white(0.12));
        const QRectF thumb(-46, card.top() + 10, 92, 72);
        fillRounded(painter, thumb, 10, card::white(0.08));
        drawSymbol(painter, "photo.fill", thumb.center(), 36, card::tint(PictureTint::cyan));
        double ty = thumb.bottom() + 8;
        painter.setFont(caption);
        painter.setPen(card::primary());
        painter.drawText(QRectF(card.left(), ty, card.width(), captionMetrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, name);
        ty += std::ceil(captionMetrics.height()) + 8;
        painter.setFont(caption2);
        painter.setPen(card::secondary());
        painter.drawText(QRectF(card.left(), ty, card.width(), caption2Metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromUtf8(DuplicatesTimeline::locations()[i]));
        painter.restore();
    }
    y += 170 + 22;

    // The badges, 104 wide and 8 apart, popping up from half their size.
    const double b = f.badges;
    // The row is 3 * 104 + 2 * 8 = 328 wide, so it starts 164 left of the centre.
    const double badgesLeft = cx - (3 * 104 + 2 * 8) / 2.0;
    for (int i = 0; i < DuplicatesTimeline::kCopies; ++i) {
        const DuplicatesPictureBadge& badge = DuplicatesTimeline::badges()[i];
        const QRectF box(badgesLeft + i * (104 + 8), y, 104, badgeHeight);
        painter.save();
        // Only the opacity is clamped, because the painter takes values from 0 to 1. The scale
        // uses b as it is, so a value of 1.1 would draw the badge at 1.05 of its size.
        painter.setOpacity(std::clamp(b, 0.0, 1.0));
        // Moving the origin to the centre and back makes the badge grow from its middle instead of
        // from the widget's corner.
        painter.translate(box.center());
        const double scale = 0.5 + 0.5 * b;
        painter.scale(scale, scale);
        painter.translate(-box.center());
        fillCapsule(painter, box, faded(card::tint(badge.tint), 0.8));
        const QString text = QString::fromUtf8(badge.text);
        const double textWidth = badgeMetrics.horizontalAdvance(text);
        const double symbol = 11;
        // Symbol, gap and text are centred as one group: a text 50 wide makes a group of 66, which
        // starts 33 left of the centre.
        const double left = box.center().x() - (symbol + 5 + textWidth) / 2;
        drawSymbol(painter, badge.symbol, QPointF(left + symbol / 2, box.center().y()), symbol,
                   Qt::white);
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        // Drawing at a point takes the baseline, so the ascent is added to the top of the centred
        // line.
        painter.drawText(QPointF(left + symbol + 5, box.center().y() - badgeMetrics.height() / 2 +
                                                        badgeMetrics.ascent()),
                         text);
        painter.restore();
    }
    y += badgeHeight + 22;

    // The summary on its capsule, from 70 % of its size.
    const double sum = f.summary;
    const QString summary = QString::fromUtf8(DuplicatesTimeline::kSummary);
    const double symbol = 17;
    // A text 100 wide gives 16 + 17 + 8 + 100 + 16 = 157. The symbol and text positions below use
    // the same steps.
    const double summaryWidth = 16 + symbol + 8 + summaryMetrics.horizontalAdvance(summary) + 16;
    const QRectF pill(cx - summaryWidth / 2, y, summaryWidth, summaryHeight);
    painter.save();
    painter.setOpacity(std::clamp(sum, 0.0, 1.0));
    painter.translate(pill.center());
    const double scale = 0.7 + 0.3 * sum;
    painter.scale(scale, scale);
    painter.translate(-pill.center());
    fillCapsule(painter, pill, card::white(0.08));
    drawSymbol(painter, DuplicatesTimeline::kSummarySymbol,
               QPointF(pill.left() + 16 + symbol / 2, pill.center().y()), symbol,
               card::tint(PictureTint::orange));
    painter.setFont(summaryFont);
    painter.setPen(card::primary());
    painter.drawText(
        QPointF(pill.left() + 16 + symbol + 8,
                pill.center().y() - summaryMetrics.height() / 2 + summaryMetrics.ascent()),
        summary);
    painter.restore();
}

}  // namespace kel

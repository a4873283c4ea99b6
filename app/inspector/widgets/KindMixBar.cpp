/*
 * Paints the kinds as adjoining rectangles inside a capsule-shaped clip. Colours and widths are
 * worked out on each paint, so the bar follows resizing and palette changes.
 */
#include "app/inspector/widgets/KindMixBar.h"

#include <QPainter>
#include <QPainterPath>

#include "app/inspector/InspectorTexts.h"
#include "app/table/widgets/FileKindColor.h"

namespace kel {

KindMixBar::KindMixBar(std::vector<std::pair<FileKind, int64_t>> kinds, QWidget* parent)
    : QWidget(parent), kinds_(std::move(kinds)) {
    setObjectName("kindMixBar");
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KindMixBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    // The clip alone rounds the outer ends: 8 px high gives a radius of 4, while the inner borders
    // stay straight.
    painter.setClipPath(capsule);
    painter.setPen(Qt::NoPen);
    double left = area.left();
    const std::vector<double> widths = kindBarWidths(kinds_, area.width());
    for (size_t i = 0; i < kinds_.size(); ++i) {
        painter.setBrush(fileKindColor(kinds_[i].first, palette()));
        painter.drawRect(QRectF(left, area.top(), widths[i], area.height()));
        // Kept fractional so that segments meet without rounding gaps: widths of 90 and 30 start
        // at 0 and 90.
        left += widths[i];
    }
}

}  // namespace kel

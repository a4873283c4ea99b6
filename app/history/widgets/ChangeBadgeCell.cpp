/*
 * Draws a short word as a tinted capsule in a table cell. paint fills the row's background, picks
 * the colour through hueColor, sizes the capsule from the scaled font's metrics, then draws the
 * capsule and the text over it. The static helpers depend only on their arguments. The one state
 * kept between paints is the last base font and the badge font derived from it.
 */
#include "app/history/widgets/ChangeBadgeCell.h"

#include <QPainterPath>

#include <cmath>

namespace kel {

namespace {

// The light and the dark palette's colour of each hue but the secondary
// one, in the order of ChangeHue.
struct HueColors {
    QRgb light;
    QRgb dark;
};
// Indexed by the number of a ChangeHue, so a row moved here without the enum changes the colour of
// existing badges.
constexpr HueColors kHueColors[] = {
    {0x28a745, 0x32d74b},  // green
    {0xe0352b, 0xff5a50},  // red
    {0x8e8e93, 0xa8a8ae},  // gray
    {0xe67e00, 0xffa033},  // orange
    {0x1a73e8, 0x4c9dff},  // blue
    {0x9b45c9, 0xc77dff},  // purple
};

}  // namespace

ChangeBadgeCell::ChangeBadgeCell(QObject* parent) : QStyledItemDelegate(parent) {}

bool ChangeBadgeCell::isDark(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128;
}

// The hue's number is its row in kHueColors; a number past the table, as for the secondary hue,
// takes the palette's placeholder colour instead. Orange on a light base gives 0xe67e00, on a dark
// one 0xffa033.
QColor ChangeBadgeCell::hueColor(ChangeHue hue, const QPalette& palette) {
    const auto at = size_t(hue);
    if (at >= std::size(kHueColors)) return palette.color(QPalette::PlaceholderText);
    return QColor(isDark(palette) ? kHueColors[at].dark : kHueColors[at].light);
}

QFont ChangeBadgeCell::badgeFont(const QFont& base) {
    QFont font = base;
    // A font sized in pixels reports a point size of -1, so it is scaled by its pixel size: 13 px
    // becomes 11. The floor of 1 is there because Qt refuses a pixel size of 0.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 0.85);
    else
        font.setPixelSize(std::max(1, int(base.pixelSize() * 0.85)));
    font.setWeight(QFont::DemiBold);
    return font;
}

QRectF ChangeBadgeCell::capsule(const QRectF& cell, qreal textWidth, qreal textHeight) {
    // Sizes are rounded up and the offset down, to whole pixels. A text 40.2 by 14.5 in a cell 100
    // by 22 gives a height of 19, a top of 1 and a width of 55. A cell narrower than 4 gives width
    // 0, which paint takes as nothing to draw.
    const qreal height = std::ceil(textHeight) + 4;
    const qreal top = std::floor((cell.height() - height) * 0.5);
    const qreal width = std::max<qreal>(0, std::min(std::ceil(textWidth) + 14, cell.width() - 4));
    return QRectF(cell.left() + 2, cell.top() + top, width, height);
}

void ChangeBadgeCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    // The derived font is kept until a cell comes with another base font; a default font_ means
    // none has been derived yet.
    if (opt.font != base_ || font_ == QFont()) {
        base_ = opt.font;
        font_ = badgeFont(opt.font);
    }
    const QVariant hue = index.data(ChangeHueRole);
    const QColor color =
        hueColor(hue.isValid() ? ChangeHue(hue.toInt()) : ChangeHue::secondary, opt.palette);
    const bool selected = isSelected(opt);
    const QFontMetricsF metrics(font_);
    const QRectF pill =
        capsule(cellFrame(opt.rect), metrics.horizontalAdvance(text), metrics.height());
    if (pill.width() <= 0) return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = selected ? QColor(Qt::white) : color;
    fill.setAlphaF(selected ? 0.22f : 0.18f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    const qreal radius = pill.height() / 2;
    painter->drawRoundedRect(pill, radius, radius);
    // A text wider than the capsule is cut at its edge.
    painter->setClipRect(pill);
    painter->setFont(font_);
    painter->setPen(selected ? opt.palette.color(colorGroup(opt), QPalette::HighlightedText)
                             : color);
    // The insets are half of what capsule adds, 7 of 14 across and 2 of 4 down, so the text sits
    // centred in a capsule that was not narrowed.
    painter->drawText(QRectF(pill.left() + 7, pill.top() + 2, metrics.horizontalAdvance(text) + 1,
                             metrics.height()),
                      int(Qt::AlignLeft | Qt::AlignTop), text);
    painter->restore();
}

}  // namespace kel

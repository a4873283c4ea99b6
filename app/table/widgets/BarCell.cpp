/*
 * Paints a folder row's share and its mix of file kinds as small bars, and gives the same values
 * as tool tips. Both delegates draw the cell's background first and stop there when the row is a
 * placeholder or has nothing to show. Otherwise they lay the bar on the track from barTrack,
 * inside the frame from cellFrame. Their helpEvent passes text() to showTip, so the tip is built
 * from the same model roles as the bar. The formatter is held by reference and must outlive the
 * delegates.
 */
#include "app/table/widgets/BarCell.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "app/table/FileTableRoles.h"
#include "app/table/widgets/CellDrawing.h"
#include "app/table/widgets/FileKindColor.h"
#include "app/values/ValueFormatter.h"

namespace kel {

namespace {

constexpr qreal kRadius = 3;

// On a selected row the bar is drawn in the highlighted-text colour, since
// the accent colour is the row's own background there.
QColor trackColor(const QStyleOptionViewItem& option) {
    QColor color = textColor(option);
    // Selection is tested before the palette, so a selected row gets 0.3 in light and dark alike;
    // other rows get 0.18 on dark and 0.1 on light.
    color.setAlphaF(isSelected(option) ? 0.3f : isDarkPalette(option.palette) ? 0.18f : 0.1f);
    return color;
}

QColor fillColor(const QStyleOptionViewItem& option) {
    return option.palette.color(
        colorGroup(option), isSelected(option) ? QPalette::HighlightedText : QPalette::Highlight);
}

// Takes every tool tip event, also with an empty text: it then hides a tip left from another cell
// and keeps the base class from showing its own. Other events return false and go on to the base.
bool showTip(QHelpEvent* event, QAbstractItemView* view, const QString& text) {
    if (event->type() != QEvent::ToolTip) return false;
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), text, view);
    return true;
}

}  // namespace

// A cell 100 wide and 24 high at the origin gives a track at (2, 8), 96 by 8. Cells narrower than
// 4 get width 0, never a negative one.
QRectF barTrack(const QRectF& cell) {
    return QRectF(cell.left() + 2, cell.top() + (cell.height() - 8) / 2,
                  std::max<qreal>(0, cell.width() - 4), 8);
}

qreal barFillWidth(qreal trackWidth, double fraction) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(fraction > 0)) return 0;
    const qreal width = trackWidth * std::min(1.0, fraction);
    // The track's width has the last word over the 2 px minimum. On a track of 100, a share of
    // 0.005 gives 2 and one of 1.5 gives 100; a track of 1 gives 1.
    return std::min(trackWidth, std::max<qreal>(2, width));
}

BarCell::BarCell(ValueFormatter& formatter, QObject* parent)
    : QStyledItemDelegate(parent), formatter_(formatter) {}

QString BarCell::text(const QModelIndex& index) const {
    const QVariant fraction = index.data(FractionRole);
    if (!fraction.isValid() || index.data(PlaceholderRole).toBool()) return {};
    return QString::fromStdString(formatter_.percentText(fraction.toDouble()));
}

void BarCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    const QVariant fraction = index.data(FractionRole);
    // Returns after the background is drawn, so an empty cell still shows the row's selection.
    if (!fraction.isValid() || index.data(PlaceholderRole).toBool()) return;
    const QRectF track = barTrack(cellFrame(opt.rect));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(trackColor(opt));
    painter->drawRoundedRect(track, kRadius, kRadius);
    const qreal filled = barFillWidth(track.width(), fraction.toDouble());
    // A share of 0 is valid and shows the empty track, unlike a missing one.
    if (filled > 0) {
        painter->setBrush(fillColor(opt));
        painter->drawRoundedRect(QRectF(track.left(), track.top(), filled, track.height()), kRadius,
                                 kRadius);
    }
    painter->restore();
}

bool BarCell::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                        const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (showTip(event, view, text(index))) return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

KindMixCell::KindMixCell(ValueFormatter& formatter, QObject* parent)
    : QStyledItemDelegate(parent), formatter_(formatter) {}

QString KindMixCell::text(const QModelIndex& index) const {
    if (index.data(PlaceholderRole).toBool()) return {};
    return QString::fromStdString(index.data(KindMixRole).value<KindMix>().text(formatter_));
}

void KindMixCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    if (index.data(PlaceholderRole).toBool()) return;
    const KindMix mix = index.data(KindMixRole).value<KindMix>();
    const int64_t total = mix.total();
    // Also guards the division by the total below.
    if (total <= 0) return;
    const QRectF bar = barTrack(cellFrame(opt.rect));
    QPainterPath clip;
    // The segments are plain rectangles; this clip rounds the outer ends of the bar while the
    // joins between kinds stay straight.
    clip.addRoundedRect(bar, kRadius, kRadius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip);
    qreal x = bar.left();
    for (const auto& [kind, count] : mix.counts) {
        // Widths stay fractional so that rounding doesn't add up along the bar: 1 of 4 on 96 px is
        // 24. A segment has no minimum, so a rare kind may be too thin to see.
        const qreal width = bar.width() * double(count) / double(total);
        painter->fillRect(QRectF(x, bar.top(), width, bar.height()),
                          fileKindColor(kind, opt.palette));
        x += width;
    }
    painter->restore();
}

bool KindMixCell::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (showTip(event, view, text(index))) return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace kel

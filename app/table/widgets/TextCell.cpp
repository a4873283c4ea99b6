/*
 * Paints a value cell in a fixed order: the background, then either the placeholder bar or the
 * elided text with an optional warning marker. paint and helpEvent both read IssueRole, so the
 * explanation that brings up the marker is also the tool tip's text. labelRect and markerRect hold
 * the geometry and use no state, while the elided texts and the marker icon are kept between
 * paints.
 */
#include "app/table/widgets/TextCell.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

#include "app/table/FileTableRoles.h"
#include "app/table/widgets/TableIcons.h"

namespace kel {

TextCell::TextCell(QObject* parent) : QStyledItemDelegate(parent) {}

QRectF TextCell::markerRect(const QRectF& cell) {
    return QRectF(cell.left() + cell.width() - 16, cell.top() + (cell.height() - 14) / 2, 14, 14);
}

QRectF TextCell::labelRect(const QRectF& cell, bool marker) {
    // Clamped because a cell narrower than the inset would give a negative width: 10 px beside a
    // marker is 10 − 20, which becomes 0.
    const qreal width = std::max<qreal>(0, cell.width() - (marker ? 20 : 4));
    return QRectF(cell.left() + 2, cell.top(), width, cell.height());
}

void TextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    const QRectF cell = cellFrame(opt.rect);
    if (index.data(PlaceholderRole).toBool()) {
        drawPlaceholder(painter, opt, cell);
        return;
    }
    const bool marker = !index.data(IssueRole).toString().isEmpty();
    const QRectF label = labelRect(cell, marker);
    const QString text = texts_.elided(opt.font, index.data(Qt::DisplayRole).toString(),
                                       Qt::ElideRight, label.width());
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    // Only the horizontal part of the model's alignment is taken; the text is centred vertically
    // whatever the model says.
    const Qt::Alignment horizontal =
        alignment.isValid() ? Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask
                            : Qt::AlignLeft;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    QColor color = textColor(opt);
    // A model's own colour (a secondary text) holds on plain rows only.
    if (!isSelected(opt) && foreground.isValid()) {
        if (foreground.canConvert<QColor>())
            color = foreground.value<QColor>();
        else if (foreground.canConvert<QBrush>())
            color = foreground.value<QBrush>().color();
    }
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(color);
    painter->drawText(label, int(horizontal | Qt::AlignVCenter), text);
    if (marker) {
        // Made for the first marker painted and then reused; paint is const, hence the mutable
        // member.
        if (marker_.isNull()) marker_ = warningIcon();
        marker_.paint(painter, markerRect(cell).toRect());
    }
    painter->restore();
}

bool TextCell::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                         const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString issue = index.data(IssueRole).toString();
    // The pointer's position is not compared with markerRect, so the whole cell answers with the
    // explanation.
    if (event->type() == QEvent::ToolTip && !issue.isEmpty()) {
        QToolTip::showText(event->globalPos(), issue, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace kel

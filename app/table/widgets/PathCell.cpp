/*
 * Paints a path in two colours on one line and answers its tool tip. The whole path is elided as
 * one string, and parentLength() then finds where the name starts in the result, so the two drawn
 * pieces still read as one text. The second piece is shifted by the measured width of the first.
 */
#include "app/table/widgets/PathCell.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

#include "app/table/FileTableRoles.h"

namespace kel {

PathCell::PathCell(QObject* parent) : QStyledItemDelegate(parent) {}

qsizetype PathCell::parentLength(const QString& elided, const QString& name) {
    // Counted from the end, since eliding at the head leaves the name's characters last:
    // "…old/a.txt" with the name "a.txt" gives 10 - 5 = 5, so "…old/" is the parent's. When the
    // name itself is cut, the difference is 0 or less and the whole text counts as name.
    return std::max<qsizetype>(0, elided.size() - name.size());
}

void PathCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    const QRectF cell = cellFrame(opt.rect);
    if (index.data(PlaceholderRole).toBool()) {
        drawPlaceholder(painter, opt, cell);
        return;
    }
    const PathParts parts = index.data(PathPartsRole).value<PathParts>();
    const QRectF label(cell.left() + 2, cell.top(), std::max<qreal>(0, cell.width() - 4),
                       cell.height());
    const QString elided =
        texts_.elided(opt.font, parts.parent + parts.name, Qt::ElideLeft, label.width());
    const qsizetype split = parentLength(elided, parts.name);
    const QString head = elided.left(split);
    const QString tail = elided.mid(split);

    QColor name = textColor(opt);
    QColor parent = secondaryColor(opt);
    if (isSelected(opt)) parent.setAlphaF(0.7f);
    painter->save();
    painter->setFont(opt.font);
    const int flags = int(Qt::AlignLeft | Qt::AlignVCenter);
    painter->setPen(parent);
    painter->drawText(label, flags, head);
    // The tail starts where the head ends, so the head must be measured in the same font it is
    // drawn with.
    const qreal offset = head.isEmpty() ? 0 : texts_.width(opt.font, head);
    painter->setPen(name);
    painter->drawText(label.adjusted(offset, 0, 0, 0), flags, tail);
    painter->restore();
}

bool PathCell::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                         const QStyleOptionViewItem& option, const QModelIndex& index) {
    const PathParts parts = index.data(PathPartsRole).value<PathParts>();
    // Without a full path the event goes on to the base class, as do the other kinds of help
    // event.
    if (event->type() == QEvent::ToolTip && !parts.fullPath.isEmpty()) {
        QToolTip::showText(event->globalPos(), parts.fullPath, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace kel

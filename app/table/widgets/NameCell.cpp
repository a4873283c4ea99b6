/*
 * Paints an icon, a name and an optional badge in one cell. paint() measures the badge first,
 * because frames() takes the badge's space off the name's, and then elides both texts to the
 * widths it got back. The badge font and the text caches are mutable members, so they carry over
 * from one cell to the next within the const paint().
 */
#include "app/table/widgets/NameCell.h"

#include <QIcon>

#include "app/table/FileTableRoles.h"

namespace kel {

NameCell::NameCell(QObject* parent) : QStyledItemDelegate(parent) {}

QFont NameCell::badgeFont(const QFont& base) {
    QFont font = base;
    // A font sized in pixels reports a point size of -1, so it is scaled by pixels instead: 13 px
    // gives 11, and never less than 1, as Qt refuses a pixel size of 0.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 0.85);
    else
        font.setPixelSize(std::max(1, int(base.pixelSize() * 0.85)));
    return font;
}

NameCell::Frames NameCell::frames(const QRectF& cell, qreal badgeWidth) {
    Frames f;
    const qreal w = cell.width();
    const qreal h = cell.height();
    f.icon = QRectF(cell.left() + 2, cell.top() + (h - 16) / 2, 16, 16);
    qreal end = w - 2;
    if (badgeWidth > 0) {
        // For a cell 200 wide and a badge of 30, the badge takes 32, from 166 to 198, and the
        // label runs from 22 to 162. A badge of 150 is held to 100 and elided.
        const qreal width = std::min(w * 0.5, badgeWidth + 2);
        f.badge = QRectF(cell.left() + w - 2 - width, cell.top(), width, h);
        end -= width + 4;
    }
    // The row's whole height, the text centred in it: a larger font's
    // descenders and underscores stay inside.
    f.label = QRectF(cell.left() + 22, cell.top(), std::max<qreal>(0, end - 22), h);
    return f;
}

void NameCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    const QRectF cell = cellFrame(opt.rect);
    if (index.data(PlaceholderRole).toBool()) {
        drawPlaceholder(painter, opt, cell.adjusted(20, 0, 0, 0));
        return;
    }
    // base_ starts as a default font, which may equal the cell's; a small_ that is still default
    // therefore forces the first computation too.
    if (opt.font != base_ || small_ == QFont()) {
        base_ = opt.font;
        small_ = badgeFont(opt.font);
    }
    const QFont& small = small_;
    const QString badge = index.data(BadgeRole).toString();
    const Frames f = frames(cell, badge.isEmpty() ? 0 : badges_.width(small, badge));
    painter->save();
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    drawRowIcon(painter, icon, f.icon.toRect(), opt);
    painter->setFont(opt.font);
    painter->setPen(textColor(opt));
    painter->drawText(f.label, int(Qt::AlignLeft | Qt::AlignVCenter),
                      names_.elided(opt.font, index.data(Qt::DisplayRole).toString(),
                                    Qt::ElideMiddle, f.label.width()));
    if (!badge.isEmpty()) {
        painter->setFont(small);
        painter->setPen(secondaryColor(opt));
        painter->drawText(f.badge, int(Qt::AlignRight | Qt::AlignVCenter),
                          badges_.elided(small, badge, Qt::ElideRight, f.badge.width()));
    }
    painter->restore();
}

}  // namespace kel

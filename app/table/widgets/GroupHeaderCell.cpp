/*
 * Draws a group's header row as a title with a smaller detail beside it on the same line. paint
 * measures both texts, frames turns the widths into rectangles, and each text is then elided to
 * the one it got. The derived fonts are kept between calls and rebuilt when the row's font
 * changes.
 */
#include "app/table/widgets/GroupHeaderCell.h"

#include <cmath>

#include "app/table/FileTableRoles.h"
#include "app/table/widgets/NameCell.h"

namespace kel {

GroupHeaderCell::GroupHeaderCell(QObject* parent) : QStyledItemDelegate(parent) {}

GroupHeaderCell::Frames GroupHeaderCell::frames(const QRectF& cell, qreal titleWidth,
                                                qreal detailWidth) {
    Frames f;
    const qreal h = cell.height();
    // Widths are rounded up with 4 to spare, so a text that fits is not elided over a fraction of
    // a pixel. A title 100.3 wide gets 105: from a cell's left edge at 0 it runs from 8 to 113,
    // and the detail starts at 121.
    const qreal title = std::min(kMostTitleWidth, std::ceil(titleWidth) + 4);
    f.title = QRectF(cell.left() + 8, cell.top() + (h - 17) / 2, title, 17);
    const qreal x = f.title.right() + 8;
    // A long title in a narrow cell can end beyond the cell's edge; the detail then gets width 0
    // instead of a negative one.
    const qreal room = std::max<qreal>(0, cell.right() - x);
    f.detail = QRectF(x, cell.top() + (h - 17) / 2, std::min(room, std::ceil(detailWidth) + 4), 17);
    return f;
}

void GroupHeaderCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    // The second test covers the first call, when base_ may already equal the row's font though
    // title_ has not been derived yet.
    if (opt.font != base_ || title_ == QFont()) {
        base_ = opt.font;
        title_ = opt.font;
        title_.setWeight(QFont::DemiBold);
        detail_ = NameCell::badgeFont(opt.font);
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(DetailRole).toString();
    const Frames f = frames(QRectF(opt.rect), titles_.width(title_, title),
                            detail.isEmpty() ? 0 : details_.width(detail_, detail));
    // The view uses one painter for many cells, so the font and pen set here are put back at the
    // end.
    painter->save();
    painter->setFont(title_);
    painter->setPen(textColor(opt));
    painter->drawText(f.title, int(Qt::AlignLeft | Qt::AlignVCenter),
                      titles_.elided(title_, title, Qt::ElideMiddle, f.title.width()));
    if (!detail.isEmpty()) {
        painter->setFont(detail_);
        painter->setPen(secondaryColor(opt));
        painter->drawText(f.detail, int(Qt::AlignLeft | Qt::AlignVCenter),
                          details_.elided(detail_, detail, Qt::ElideRight, f.detail.width()));
    }
    painter->restore();
}

}  // namespace kel

/*
 * Paints the tree's name and value cells from model roles alone. The name cell splits its
 * rectangle into icon, label and badge, and caches fonts and shortened texts between calls because
 * paint is const and runs often. The value cell leaves the drawing to TextCell and changes only
 * the colour.
 */
#include "app/layouts/widgets/TreeCells.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "app/layouts/TreeModel.h"
#include "app/table/FileTableRoles.h"
#include "app/table/widgets/CellDrawing.h"
#include "app/table/widgets/FileIcons.h"

namespace kel {

TreeNameCell::TreeNameCell(QObject* parent) : QStyledItemDelegate(parent) {}

void TreeNameCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    const QRectF cell(opt.rect);
    // A placeholder row has no icon or badge; its text is drawn 20 pixels in, and the rest of the
    // painting is skipped.
    if (index.data(PlaceholderRole).toBool()) {
        drawPlaceholder(painter, opt, cell.adjusted(20, 0, 0, 0));
        return;
    }
    // The badge font is derived again only when the cell font changes. The second test covers the
    // first call, when base_ is still a default font and could equal the cell's.
    if (opt.font != base_ || small_ == QFont()) {
        base_ = opt.font;
        small_ = NameCell::badgeFont(opt.font);
    }
    const QString badge = index.data(BadgeRole).toString();
    const NameCell::Frames f =
        NameCell::frames(cell, badge.isEmpty() ? 0 : badges_.width(small_, badge));
    const QVariant opacity = index.data(NameOpacityRole);
    painter->save();
    // Multiplying keeps an opacity the painter already has: 0.5 with a role value of 0.55 gives
    // 0.275. The cell background is drawn earlier and is not faded.
    if (opacity.isValid()) painter->setOpacity(painter->opacity() * opacity.toDouble());
    const QVariant artwork = index.data(ArtworkRole);
    if (artwork.isValid()) {
        drawRowIcon(painter, FileIcons::shared().fileIcon(artwork.value<RowArtwork>()),
                    f.icon.toRect(), opt);
    }
    painter->setFont(opt.font);
    painter->setPen(textColor(opt));
    painter->drawText(f.label, int(Qt::AlignLeft | Qt::AlignVCenter),
                      names_.elided(opt.font, index.data(Qt::DisplayRole).toString(),
                                    Qt::ElideMiddle, f.label.width()));
    // The fade covers the icon and label only; the badge is drawn at full opacity.
    painter->setOpacity(1.0);
    if (!badge.isEmpty()) {
        painter->setFont(small_);
        painter->setPen(secondaryColor(opt));
        painter->drawText(f.badge, int(Qt::AlignRight | Qt::AlignVCenter),
                          badges_.elided(small_, badge, Qt::ElideRight, f.badge.width()));
    }
    painter->restore();
}

bool TreeNameCell::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) return false;
    const QString tip = index.data(Qt::ToolTipRole).toString();
    // An empty tip hides one still showing from another cell. Returning true tells the view that
    // the event was dealt with here.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view, option.rect);
    return true;
}

TreeTextCell::TreeTextCell(QObject* parent) : TextCell(parent) {}

void TreeTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    if (!index.data(SecondaryTextRole).toBool()) {
        TextCell::paint(painter, option, index);
        return;
    }
    // The colour is changed in a copy of the option, so the dimming ends with this cell.
    QStyleOptionViewItem secondary = option;
    const QColor dim = secondaryColor(option);
    secondary.palette.setColor(QPalette::Text, dim);
    TextCell::paint(painter, secondary, index);
}

}  // namespace kel

/*
 * Draws one line of elided text in a table cell. paint reads the model's roles for the flags, the
 * cut and the alignment, lays its own label rectangle inside the cell frame and takes the
 * shortened text from one of two caches.
 */
#include "app/history/widgets/ChangeCell.h"

#include "app/history/ChangeCellRoles.h"

namespace kel {

ChangeCell::ChangeCell(QObject* parent) : QStyledItemDelegate(parent) {}

QColor ChangeCell::textColor(const QStyleOptionViewItem& option, bool dimmed) {
    // Selection is tested first, since a placeholder colour meant for the normal base could be
    // hard to read on the highlight; dimming there is done by opacity.
    if (isSelected(option)) {
        QColor color = option.palette.color(colorGroup(option), QPalette::HighlightedText);
        if (dimmed) color.setAlphaF(0.75f);
        return color;
    }
    return option.palette.color(colorGroup(option),
                                dimmed ? QPalette::PlaceholderText : QPalette::Text);
}

void ChangeCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const bool struck = index.data(ChangeStruckRole).toBool();
    const bool secondary = index.data(ChangeSecondaryRole).toBool();
    const QVariant elide = index.data(ChangeElideRole);
    const auto mode = elide.isValid() ? Qt::TextElideMode(elide.toInt()) : Qt::ElideRight;
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    // Only the horizontal bits of the model's alignment are used, because the vertical centring is
    // added when the text is drawn.
    const Qt::Alignment horizontal =
        alignment.isValid() ? Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask
                            : Qt::AlignLeft;

    QFont font = opt.font;
    if (struck) font.setStrikeOut(true);
    const QRectF cell = cellFrame(opt.rect);
    // The width stops at 0 in a cell narrower than the two 2 px margins.
    const QRectF label(cell.left() + 2, cell.top(), std::max<qreal>(0, cell.width() - 4),
                       cell.height());
    // Struck and plain rows differ in font, so each kind has its own cache and neither is asked
    // for texts in the other's font.
    ElidedTexts& texts = struck ? struck_ : plain_;
    painter->save();
    painter->setFont(font);
    painter->setPen(textColor(opt, struck || secondary));
    painter->drawText(label, int(horizontal | Qt::AlignVCenter),
                      texts.elided(font, text, mode, label.width()));
    painter->restore();
}

}  // namespace kel

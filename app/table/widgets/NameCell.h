// The painter of a name with its icon and a badge: the icon 16 × 16 at
// x = 2, centred vertically; the badge (BadgeRole) right-aligned up to
// W − 2 in a smaller font and the secondary colour, at most half the cell
// wide; the name from x = 22 to 4 px before the badge (or W − 2), elided in
// the middle so both ends of a long name show; the name and the badge are
// centred in the row's whole height, whatever the font.
#pragma once

#include <QStyledItemDelegate>

#include "app/table/widgets/CellDrawing.h"

namespace kel {

class NameCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit NameCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    struct Frames {
        QRectF icon;
        QRectF label;
        QRectF badge;  // empty without a badge
    };
    // `badgeWidth` is the badge text's own width (0 for none).
    static Frames frames(const QRectF& cell, qreal badgeWidth);
    static QFont badgeFont(const QFont& base);

  private:
    // The badge's font, made again only when the cell's font changes.
    mutable QFont base_;
    mutable QFont small_;
    mutable ElidedTexts names_;
    mutable ElidedTexts badges_;
};

}  // namespace kel

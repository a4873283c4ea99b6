// The painter of a group's header row: the title (DisplayRole) semibold,
// from x = 8, at most 700 wide and elided in the middle; the detail
// (DetailRole) 8 px after it in a smaller font and the secondary colour,
// elided at the tail.
#pragma once

#include <QStyledItemDelegate>

#include "app/table/widgets/CellDrawing.h"

namespace kel {

class GroupHeaderCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit GroupHeaderCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    struct Frames {
        QRectF title;
        QRectF detail;
    };
    // From the two texts' own widths.
    static Frames frames(const QRectF& cell, qreal titleWidth, qreal detailWidth);
    static constexpr qreal kMostTitleWidth = 700;

  private:
    mutable QFont base_;
    mutable QFont title_;
    mutable QFont detail_;
    mutable ElidedTexts titles_;
    mutable ElidedTexts details_;
};

}  // namespace kel

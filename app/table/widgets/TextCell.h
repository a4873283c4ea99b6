// The painter of plain value cells: the display text elided at the tail in
// the cell's alignment, 2 px in from each side. A row with an issue
// explanation (IssueRole) shows a 14 × 14 warning marker 2 px in from the
// right edge, and the text narrows to W − 20; the marker's tool tip is the
// explanation. A row not read yet shows a placeholder bar.
#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include "app/table/widgets/CellDrawing.h"

namespace kel {

class TextCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit TextCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The marker's frame in a cell.
    static QRectF markerRect(const QRectF& cell);
    // The text's frame: W − 4 wide, or W − 20 beside a marker, never below 0.
    static QRectF labelRect(const QRectF& cell, bool marker);

  private:
    mutable ElidedTexts texts_;
    mutable QIcon marker_;
};

}  // namespace kel

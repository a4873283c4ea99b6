// The painter of a change's text cells: the display text on one line, cut
// where ChangeElideRole says (the tail by default), 2 px in from each side,
// in the cell's alignment. A struck cell (a removed item) is drawn struck
// through, and a struck or secondary cell (a previous path) in the
// palette's secondary colour; on a selected row such text is the
// highlighted text colour at 0.75 opacity, other text the highlighted text
// colour itself.
//
// Threading: main thread.
#pragma once

#include <QStyledItemDelegate>

#include "app/table/widgets/CellDrawing.h"

namespace kel {

class ChangeCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit ChangeCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The text's colour for the flags on this row.
    static QColor textColor(const QStyleOptionViewItem& option, bool dimmed);

  private:
    mutable ElidedTexts plain_;
    mutable ElidedTexts struck_;
};

}  // namespace kel

// The painter of the "path" column (PathPartsRole): the parent part in the
// placeholder-text colour and the name in the text colour, elided at the
// head so the name stays; on a selected row both in the highlighted-text
// colour, the parent at 70 %. The tool tip is the full path.
#pragma once

#include <QStyledItemDelegate>

#include "app/table/widgets/CellDrawing.h"

namespace kel {

class PathCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit PathCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // How much of `elided` (the head-elided whole) belongs to the parent:
    // the leading characters before the name's.
    static qsizetype parentLength(const QString& elided, const QString& name);

  private:
    mutable ElidedTexts texts_;
};

}  // namespace kel

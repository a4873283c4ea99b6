// The painter of a change badge: the display text (ChangeHueRole names its
// colour) in a capsule. The font is the cell's, 0.85 its size, semibold;
// the capsule is the text's height + 4 high, centred vertically, its width
// the text's + 14 but at most the cell's − 4, starting 2 px in, its corners
// half its height. It is filled with the hue at 0.18 opacity and the text
// is drawn in the hue; on a selected row the fill is white at 0.22 and the
// text the highlighted text colour. An empty text draws only the row.
//
// The hues are fixed colours, lighter in a dark palette (one whose base
// colour is dark), so the kinds of change read alike on every theme.
//
// Threading: main thread.
#pragma once

#include <QStyledItemDelegate>

#include "app/history/ChangeCellRoles.h"
#include "app/table/widgets/CellDrawing.h"

namespace kel {

class ChangeBadgeCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit ChangeBadgeCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The capsule in `cell` for a text `textWidth` × `textHeight` wide.
    static QRectF capsule(const QRectF& cell, qreal textWidth, qreal textHeight);
    static QFont badgeFont(const QFont& base);
    // The colour of a hue in `palette`.
    static QColor hueColor(ChangeHue hue, const QPalette& palette);
    static bool isDark(const QPalette& palette);

  private:
    mutable QFont base_;
    mutable QFont font_;
};

}  // namespace kel

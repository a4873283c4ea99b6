// The painter of the "checked" column: a 16 × 16 check box centred in the
// cell, from CheckStateRole; a click on it sets the opposite state through
// the model. The model answers Qt::AccessibleTextRole with
// kCheckedAccessibleName for the column, so the box has a name.
#pragma once

#include <QStyledItemDelegate>

namespace kel {

inline constexpr const char* kCheckedAccessibleName = "Checked";

class CheckCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit CheckCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static QRect boxRect(const QRect& cell);
};

}  // namespace kel

// The compare picker's row: the scan's date on the first line with a
// "Latest" capsule after it on the newest scan, the detail ("1,204 items,
// 3.2 GB, +12 since previous") below in the secondary colour, and the whole
// row at 35 % opacity when its column refuses the scan. It reads the
// row's texts and flags from the item roles below.
//
// Threading: main thread.
#pragma once

#include <QStyledItemDelegate>

namespace kel {

class ScanRow : public QStyledItemDelegate {
    Q_OBJECT

  public:
    enum Role {
        dateRole = Qt::DisplayRole,
        detailRole = Qt::UserRole + 1,
        latestRole,
        refusedRole,  // bool: drawn faded
        listRole,     // the scan's raw ListID
    };
    static constexpr double kRefusedOpacity = 0.35;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace kel

// The tree's own painters beside the file table's: the name with its icon
// (the folder icon, an application's own, or the file type's) and badge,
// drawn at the row's NameOpacityRole (0.55 for folders while filtering);
// and the value text, in the secondary colour where SecondaryTextRole
// asks (a folder's values other than its totals).
//
// Threading: main thread.
#pragma once

#include "app/table/widgets/NameCell.h"
#include "app/table/widgets/TextCell.h"

namespace kel {

class TreeNameCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit TreeNameCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  private:
    mutable QFont base_;
    mutable QFont small_;
    mutable ElidedTexts names_;
    mutable ElidedTexts badges_;
};

class TreeTextCell : public TextCell {
    Q_OBJECT
  public:
    explicit TreeTextCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace kel

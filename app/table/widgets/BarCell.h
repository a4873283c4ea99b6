// The painters of the two bars a folder row may show, on an 8 px track
// with rounded ends (radius 3), 2 px in from each side:
// - BarCell: the row's share of its parent (FractionRole), filled in the
//   accent colour, at least 2 px for any share above 0 and full from 1 on;
//   its tool tip the percentage with 0 or 1 fraction digits. No fraction,
//   nothing drawn and no tool tip.
// - KindMixCell: the kinds of the folder's files (KindMixRole) as adjacent
//   segments in each kind's colour, largest first; its tool tip "Images
//   1,204, Videos 12". No positive count, nothing drawn and no tool tip.
#pragma once

#include <QStyledItemDelegate>

namespace kel {

class ValueFormatter;

// The track of a cell, and the filled width of a share of it.
QRectF barTrack(const QRectF& cell);
qreal barFillWidth(qreal trackWidth, double fraction);

class BarCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit BarCell(ValueFormatter& formatter, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The tool tip and accessible value; empty without a fraction.
    QString text(const QModelIndex& index) const;

  private:
    ValueFormatter& formatter_;
};

class KindMixCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit KindMixCell(ValueFormatter& formatter, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    QString text(const QModelIndex& index) const;

  private:
    ValueFormatter& formatter_;
};

}  // namespace kel

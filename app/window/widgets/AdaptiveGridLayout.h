// A grid whose number of columns follows its width: as many columns of at
// least `minimumColumnWidth` as fit with `spacing` between them (at least
// one), sharing the width equally; items fill the rows in order, each row
// as high as its tallest item at that width (items with a height for
// their width get it), rows `spacing` apart. Items keep the leading edge
// and the top of their cell, at their own height unless the rows are
// filled: then every item is as high as its row.
//
// Threading: main thread.
#pragma once

#include <QLayout>
#include <QList>

namespace kel {

class AdaptiveGridLayout : public QLayout {
  public:
    AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns at `width`.
    int columnsFor(int width) const;
    // Whether each item takes its row's whole height (off at first).
    void setRowsFilled(bool filled);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

  private:
    int arrange(const QRect& rect, bool apply) const;

    int minimumColumnWidth_;
    int gap_;
    bool rowsFilled_ = false;
    QList<QLayoutItem*> items_;
};

}  // namespace kel

// A layout that places its items left to right in rows, starting a new row
// when the next item would not fit into the width it is given; neighbours
// in a row and consecutive rows are `spacing` apart, and each item is
// centred vertically in its row. Items keep their size hint: an item wider
// than the width sits in a row of its own and is never shrunk, and items
// that fit exactly (widths plus spacings equal to the width) stay in one
// row. The folder map's legend wraps its chips with it.
//
// It has a height for its width. Its size hint is that of one single row
// holding every item (the width left open).
//
// Threading: main thread.
#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>

#include <vector>

namespace kel {

class FlowRow : public QLayout {
  public:
    struct Row {
        std::vector<size_t> items;
        double width = 0;   // the items' widths and the spacings between them
        double height = 0;  // the tallest item's
        double y = 0;       // the row's top, from the layout's top
    };

    explicit FlowRow(double spacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    // The rows of items of `sizes` for the width `maxWidth` (infinity: one
    // row). No items, no rows.
    static std::vector<Row> rows(const std::vector<QSizeF>& sizes, double spacing, double maxWidth);
    // The size the rows need: the widest row by the last row's bottom.
    static QSizeF sizeThatFits(const std::vector<Row>& rows);

    double flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    std::vector<QSizeF> itemSizes() const;

    double spacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace kel

// Tiles in as many columns as fit: columns at least `minimumColumn` wide
// (and sharing the width evenly), `gap` between columns and between rows,
// filled row by row from the leading edge; each row as tall as its
// tallest tile, every tile as wide as its column.
//
// Threading: main thread.
#pragma once

#include <QWidget>

#include <vector>

namespace kel {

class AdaptiveTileGrid : public QWidget {
    Q_OBJECT

  public:
    AdaptiveTileGrid(int minimumColumn, int gap, QWidget* parent = nullptr);

    // Shows these tiles in order; tiles shown before and not among them
    // are hidden (they stay the grid's children, for the caller to reuse).
    void setTiles(std::vector<QWidget*> tiles);
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    int columnsFor(int width) const;

    // The height the tiles take at `width`; the grid keeps its minimum
    // height at the height for its present width.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Lays the tiles out for `width` (when `place`) and returns the height.
    int arrange(int width, bool place) const;
    // Places the tiles and holds the grid at their height.
    void relayout();

    int minimumColumn_;
    int gap_;
    std::vector<QWidget*> tiles_;
};

}  // namespace kel

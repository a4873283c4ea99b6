// The folder map of the Insights screen: the folders directly inside the
// folder the statistics were made for as a squarified treemap, one block
// per folder with its area in proportion to the folder's size or number
// of files (the measure), a block for the files lying in the folder and
// one for the rest. Under the map a legend headed "Smaller:" repeats, as
// chips, the blocks too small to carry their name, and a caption line
// tells how blocks are sized or, while the pointer is on a block or chip,
// that block's details.
//
// Layout (device-independent pixels): a column 8 apart of the map (260
// high, the full width), the legend (a FlowRow 6 apart, only while a block
// is unlabelled) and the caption. A block is drawn in its layout rectangle
// inset 1 on every side (a 2 gap between neighbours) when that rectangle
// is larger than 2 by 2: a rounded fill (radius 4) in the accent colour at
// strength × 0.5 + 0.28 for a folder (strength: its value over the largest
// value), or the secondary colour at 0.22 for the two summary blocks; a
// 1.5 outline inside it in the text colour at 0.55 while it is hovered;
// its name (callout, semibold) when the inset rectangle is wider than 64
// and taller than 30, and its value text (caption, secondary) below when
// taller than 46, 6 in from the corner.
//
// Interaction: the pointer on a block or on its chip hovers it (outline,
// tinted chip, caption); leaving clears it only if nothing newer took its
// place. A click on a folder's block or chip opens it (the `open`
// callback); the summary blocks don't open. Tab focuses the map, the arrow
// keys move the hovered block in block order and Return or Space opens it.
// Every block is an accessible child of the map ("Folder map") named
// "name, value text"; only folder blocks are buttons.
//
// Cost: the values, total and largest are worked out when the blocks are
// set, the layout when the width changes; a hover repaints the two blocks
// it concerns and the caption, nothing else.
//
// Threading: main thread. Texts come from ValueFormatter::shared().
#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/insights/TreemapBlocks.h"

class QAccessibleInterface;

namespace kel {

class FlowRow;

class FolderTreemap : public QWidget {
    Q_OBJECT

  public:
    using Block = TreemapBlock;
    using Open = std::function<void(const std::string& path)>;

    static constexpr int kMapHeight = 260;
    static constexpr int kColumnGap = 8;
    static constexpr int kLegendGap = 6;
    // A block carries its name when its inset rectangle is wider than this
    // and taller than kLabelHeight, its value text when taller than
    // kValueHeight.
    static constexpr double kLabelWidth = 64;
    static constexpr double kLabelHeight = 30;
    static constexpr double kValueHeight = 46;

    FolderTreemap(std::vector<Block> blocks, InsightsMeasure measure, Open open,
                  QWidget* parent = nullptr);
    ~FolderTreemap() override;

    // New blocks in place; the hovered id stays (it outlines nothing when
    // no block has it any more).
    void setBlocks(std::vector<Block> blocks, InsightsMeasure measure);
    void setOpen(Open open) { open_ = std::move(open); }

    const std::vector<Block>& blocks() const { return blocks_; }
    InsightsMeasure measure() const { return measure_; }
    const std::optional<std::string>& hovered() const { return hovered_; }
    // Makes `id` the hovered block (none: nothing hovered).
    void setHovered(std::optional<std::string> id);
    // Clears the hovered block only when it is still `id`.
    void leave(const std::string& id);
    // Opens block `index` when it is a folder.
    void activate(size_t index);

    // The map area, its layout rectangles (all zero before it has a width)
    // and the inset rectangle a block is drawn in, if it is drawn.
    QWidget* mapArea() const;
    const std::vector<QRectF>& layoutRects() const { return rects_; }
    std::optional<QRectF> drawnRect(size_t index) const;
    bool isLabelled(size_t index) const;
    // The blocks listed in the legend, in block order.
    const std::vector<size_t>& unlabelled() const { return unlabelled_; }
    QWidget* legend() const { return legend_; }
    QString captionText() const;
    // The drawn block under `point` (map coordinates), if any.
    std::optional<size_t> blockAt(const QPointF& point) const;

  private:
    class Area;
    class Chip;
    class Caption;
    class ChipAccessible;
    static QAccessibleInterface* makeAccessible(const QString& className, QObject* object);

    std::optional<size_t> indexOf(const std::string& id) const;
    void relayout(double width);
    void rebuildLegend();
    void refreshCaption();

    std::vector<Block> blocks_;
    InsightsMeasure measure_;
    Open open_;
    std::optional<std::string> hovered_;
    std::vector<double> values_;
    double total_ = 0;
    double largest_ = 1;
    double width_ = 0;
    std::vector<QRectF> rects_;
    std::vector<size_t> unlabelled_;

    Area* area_;
    QWidget* legend_;
    FlowRow* legendRow_;
    std::vector<Chip*> chips_;
    Caption* caption_;
};

}  // namespace kel

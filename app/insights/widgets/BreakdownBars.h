// A breakdown drawn as horizontal bars, one painted widget per panel: per
// row its label, a bar, the number of files and the total size. The bars
// are scaled by the largest value among the rows drawn ("(more)", "(other)"
// and "(none)" included; at least 1), under the measure, which also sets
// which of the two figures is in the primary colour.
//
// Geometry (device-independent pixels): lines 2 apart; in a line, 6 inside
// left and right and 3 above and below, 8 between its parts: the label
// (cut in the middle) in 130, the bar area (the rest, 18 high: a bar 8 high
// and at least 2 wide, rounded 3, in the row's kind colour or the accent),
// the count ("1,234 files", "1 file") right-aligned in 84, the size
// right-aligned in 76.
//
// Interaction: the row under the pointer is the hovered one; only rows
// with an action are highlighted (the text colour at 6 %, rounded 5),
// answer clicks anywhere on their line and have the tool tip "Show this
// file in the list" or "Show these n files in the list". The keyboard
// moves the highlight among those rows with the arrow keys and runs one
// with Return. Every row is an accessible child named "label, n files,
// size"; rows with an action are buttons.
//
// Threading: main thread. Texts come from ValueFormatter::shared().
#pragma once

#include <QWidget>

class QAccessibleInterface;
class QFontMetrics;

#include <optional>
#include <string>
#include <vector>

#include "app/insights/BreakdownRows.h"
#include "app/insights/widgets/PaintedItems.h"

namespace kel {

class BreakdownBars : public QWidget, public PaintedItems {
    Q_OBJECT

  public:
    static constexpr int kLabelWidth = 130;
    static constexpr int kCountWidth = 84;
    static constexpr int kSizeWidth = 76;
    static constexpr int kBarAreaHeight = 18;
    static constexpr int kBarHeight = 8;
    static constexpr int kShortestBar = 2;

    BreakdownBars(std::vector<BreakdownRow> rows, InsightsMeasure measure,
                  QWidget* parent = nullptr);
    ~BreakdownBars() override;

    // New rows in place; the hovered row stays when its id is still there.
    void setRows(std::vector<BreakdownRow> rows, InsightsMeasure measure);
    const std::vector<BreakdownRow>& rows() const { return rows_; }
    InsightsMeasure measure() const { return measure_; }
    const std::optional<std::string>& hovered() const { return hovered_; }

    // The largest value drawn, at least 1.
    double scale() const;
    QRect lineRect(size_t row) const;
    QRect barRect(size_t row) const;
    // The row whose line holds `point`, if any.
    std::optional<size_t> rowAt(const QPoint& point) const;

    // The height of `rows` lines in a font of `metrics`.
    static int heightForRows(size_t rows, const QFontMetrics& metrics);
    static QString countText(int64_t count);
    // Empty for a row without an action.
    static QString toolTipText(const BreakdownRow& row);
    static QString accessibleLabel(const BreakdownRow& row);
    // Runs the row's action, if it has one.
    void activate(size_t row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Its rows as accessible items.
    QWidget* itemHost() override { return this; }
    size_t itemCount() const override { return rows_.size(); }
    QString itemName(size_t index) const override { return accessibleLabel(rows_[index]); }
    QString itemDescription(size_t index) const override { return toolTipText(rows_[index]); }
    std::optional<QRect> itemRect(size_t index) const override { return lineRect(index); }
    std::optional<size_t> itemAt(const QPoint& point) const override { return rowAt(point); }
    bool itemActs(size_t index) const override { return bool(rows_[index].action); }
    bool itemHovered(size_t index) const override {
        return hovered_ && *hovered_ == rows_[index].id;
    }
    void activateItem(size_t index) override { activate(index); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

  private:
    static QAccessibleInterface* makeAccessible(const QString& className, QObject* object);

    int lineHeight() const;
    void setHovered(std::optional<std::string> id);
    std::optional<size_t> hoveredRow() const;

    std::vector<BreakdownRow> rows_;
    InsightsMeasure measure_;
    std::optional<std::string> hovered_;
    std::optional<size_t> pressed_;
};

}  // namespace kel

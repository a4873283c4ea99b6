// The files-by-year chart of the Insights screen: one vertical column per
// bucket, in the given order, as categories (a missing year leaves no gap),
// its height the bucket's number of files or total size, and under it one
// line of text.
//
// Geometry (device-independent pixels): the chart 170 high, the line 6
// below it. The y axis on the leading side carries "nice" values (1, 2 or 5
// times a power of ten, from 0 up to the first at or above the largest
// value) with grid lines across the plot and labels in the caption-2 size:
// counts in the locale's short compact notation ("1.5K"), sizes as byte
// texts. The plot is split into equal bands, one per bucket; a column fills
// 60 % of its band, its top corners rounded 3, in the accent colour, the
// others at 0.45 opacity while one is pointed at. The keys label the bands
// below the plot, every few when they don't all fit.
//
// Interaction: the pointer picks the band that contains it (none outside
// every band, also over the axis); leaving clears it. A click runs
// `select` with the pointed key, and does nothing while none is pointed
// at. The arrow keys move the pointed column, Return selects it. The line
// reads the pointed column's numbers, else the caption, else the pointing
// hint (InsightsContentTexts::chartLine). The accessible name is "Files by
// year".
//
// Threading: main thread. Texts come from ValueFormatter::shared().
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/stats/FolderStats.h"
#include "app/history/InsightsMeasure.h"

namespace kel {

class ColumnChart : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kChartHeight = 170;
    static constexpr int kLineGap = 6;
    static constexpr double kColumnShare = 0.6;
    static constexpr double kDimmedOpacity = 0.45;
    static constexpr double kCornerRadius = 3;

    ColumnChart(std::vector<FolderStats::Bucket> buckets, InsightsMeasure measure,
                std::optional<std::string> caption, std::function<void(const std::string&)> select,
                QWidget* parent = nullptr);

    const std::vector<FolderStats::Bucket>& buckets() const { return buckets_; }
    InsightsMeasure measure() const { return measure_; }
    const std::optional<std::string>& hovered() const { return hovered_; }

    // The plot's rectangle and a bucket's band and column within the widget.
    QRectF plotRect() const;
    QRectF bandRect(size_t bucket) const;
    QRectF columnRect(size_t bucket) const;
    // The bucket whose band holds x (widget coordinates), if any.
    std::optional<size_t> bucketAtX(double x) const;
    // The y axis's values, from 0 up, and their labels.
    std::vector<double> axisValues() const;
    QString axisLabel(double value) const;
    // The line under the chart as it reads now.
    QString lineText() const;
    // The opacity the bucket's column is drawn at.
    double opacity(size_t bucket) const;

    // The largest value's nice top and the step between axis values.
    static std::pair<double, double> niceAxis(double largest);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    double value(const FolderStats::Bucket& bucket) const;
    QFont axisFont() const;
    double axisWidth() const;
    void setHovered(std::optional<std::string> key);
    std::optional<size_t> hoveredIndex() const;

    std::vector<FolderStats::Bucket> buckets_;
    InsightsMeasure measure_;
    std::optional<std::string> caption_;
    std::function<void(const std::string&)> select_;
    std::optional<std::string> hovered_;
};

}  // namespace kel

/*
 * Paints a bucketed column chart and turns pointer and keyboard input into one pointed key and a
 * select callback. Geometry is not cached: the bucket values give the axis values, their widest
 * label gives the axis width, and that places the plot, whose equal bands place the columns.
 * Painting and hit testing both start from the same plot rectangle, so what is drawn and what is
 * pointed at agree at any size or font. Pointer and arrow keys share one piece of state, the
 * hovered key, changed only through setHovered, which schedules the repaint. The buckets are set
 * once, in the constructor, so a hovered key stays valid for the widget's life.
 */
#include "app/insights/widgets/ColumnChart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/history/widgets/InsightStyle.h"
#include "app/insights/InsightsContentTexts.h"
#include "app/values/ValueFormatter.h"

namespace kel {

namespace {

constexpr int kAxisGap = 6;
constexpr int kLabelGap = 4;
constexpr int kTrailingInset = 2;
// The step is at least the largest value divided by this, so the axis has at most four intervals.
constexpr int kAxisIntervals = 4;
// Least room between neighbouring keys; it decides how many keys are skipped when the bands are
// narrow.
constexpr int kLabelSpacing = 8;

}  // namespace

ColumnChart::ColumnChart(std::vector<FolderStats::Bucket> buckets, InsightsMeasure measure,
                         std::optional<std::string> caption,
                         std::function<void(const std::string&)> select, QWidget* parent)
    : QWidget(parent),
      buckets_(std::move(buckets)),
      measure_(measure),
      caption_(std::move(caption)),
      select_(std::move(select)) {
    setObjectName("columnChart");
    // Without tracking, Qt sends move events only while a button is held, and nothing would be
    // hovered before a click.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(InsightsContentTexts::kChartName);
    // The height is fixed at the hint because the chart and its text line have set heights; only
    // the width stretches.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Both the axis and the column heights read buckets through this, so they are on the same scale.
double ColumnChart::value(const FolderStats::Bucket& bucket) const {
    return double(measuredValue(measure_, bucket.count, bucket.bytes));
}

// The floor of 1 is there because Qt rejects point sizes of zero or less.
QFont ColumnChart::axisFont() const {
    QFont font = insightFont(this->font(), InsightFont::caption);
    font.setPointSizeF(std::max(1.0, font.pointSizeF() - 1));
    return font;
}

// Rounds a rough step up to 1, 2, 5 or 10 times a power of ten, then the top up to a whole number
// of steps. For 1234 the rough step is 308.5, which is 3.085 times 100, so the step is 500 and the
// top 1500. Nothing to show gives {1, 1}, which also keeps zero out of the logarithm.
std::pair<double, double> ColumnChart::niceAxis(double largest) {
    if (!(largest > 0)) return {1, 1};
    const double raw = largest / kAxisIntervals;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    double step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * magnitude;
    // Files and bytes are whole numbers, so steps below 1 are raised: a largest value of 1 would
    // otherwise get a step of 0.5.
    step = std::max(step, 1.0);
    return {std::ceil(largest / step) * step, step};
}

std::vector<double> ColumnChart::axisValues() const {
    double largest = 0;
    for (const FolderStats::Bucket& bucket : buckets_) largest = std::max(largest, value(bucket));
    const auto [top, step] = niceAxis(largest);
    std::vector<double> values;
    // The small tolerance keeps the top value in the list if rounding puts i * step a hair above
    // it. The top is at least 1, so the list holds 0 and the top at the least, and callers may use
    // back() without a check.
    for (int i = 0; i * step <= top * (1 + 1e-9); ++i) values.push_back(i * step);
    return values;
}

QString ColumnChart::axisLabel(double value) const {
    // Converting an infinite or NaN double to int64_t is undefined, so such values get an empty
    // label first.
    if (!std::isfinite(value)) return {};
    if (measure_ == InsightsMeasure::count)
        return QString::fromStdString(InsightsContentTexts::compactCountText(value));
    return QString::fromStdString(
        ValueFormatter::shared().byteCountText(static_cast<int64_t>(std::trunc(value))));
}

// Depends on the data as well as the font: longer labels push the plot to the right.
double ColumnChart::axisWidth() const {
    const QFontMetricsF metrics(axisFont());
    double widest = 0;
    for (double v : axisValues())
        widest = std::max(widest, metrics.horizontalAdvance(axisLabel(v)));
    return std::ceil(widest) + kAxisGap;
}

QRectF ColumnChart::plotRect() const {
    const QFontMetricsF metrics(axisFont());
    // Half a label's height is kept free above the plot, since the topmost label is centred on the
    // top grid line.
    const double top = std::ceil(metrics.height() / 2);
    const double bottom = kChartHeight - metrics.height() - kLabelGap;
    const double left = axisWidth();
    // In a widget narrower than its axis labels the width becomes 0 instead of negative.
    return QRectF(left, top, std::max(0.0, width() - kTrailingInset - left),
                  std::max(0.0, bottom - top));
}

// The index is not checked; it must be below the number of buckets unless there are none, when the
// result is an empty rectangle.
QRectF ColumnChart::bandRect(size_t bucket) const {
    const QRectF plot = plotRect();
    if (buckets_.empty()) return {};
    const double band = plot.width() / double(buckets_.size());
    return QRectF(plot.left() + band * double(bucket), plot.top(), band, plot.height());
}

// The height is the value's share of the axis top, not of the largest value: 750 under a top of
// 1500 fills half the plot. The index must be a valid one.
QRectF ColumnChart::columnRect(size_t bucket) const {
    const QRectF band = bandRect(bucket);
    const QRectF plot = plotRect();
    const std::vector<double> axis = axisValues();
    const double top = axis.back();
    const double share = top > 0 ? std::clamp(value(buckets_[bucket]) / top, 0.0, 1.0) : 0;
    const double columnWidth = band.width() * kColumnShare;
    // A column with any files stays visible, however small beside the rest.
    const double height = value(buckets_[bucket]) > 0 ? std::max(2.0, plot.height() * share) : 0;
    return QRectF(band.center().x() - columnWidth / 2, plot.bottom() - height, columnWidth, height);
}

// Inverse of bandRect: with the plot from 40 to 340 and five buckets, a band is 60 wide and x =
// 165 gives 125 / 60, so bucket 2. A plot of zero width is turned away by the range test, before
// the division.
std::optional<size_t> ColumnChart::bucketAtX(double x) const {
    const QRectF plot = plotRect();
    if (buckets_.empty() || x < plot.left() || x >= plot.right()) return std::nullopt;
    const double band = plot.width() / double(buckets_.size());
    const auto index = static_cast<size_t>((x - plot.left()) / band);
    // Rounding just left of the plot's edge could yield an index one past the end.
    return index < buckets_.size() ? std::optional<size_t>(index) : std::nullopt;
}

QString ColumnChart::lineText() const {
    return QString::fromStdString(
        InsightsContentTexts::chartLine(buckets_, hovered_, caption_, ValueFormatter::shared()));
}

std::optional<size_t> ColumnChart::hoveredIndex() const {
    if (!hovered_) return std::nullopt;
    for (size_t i = 0; i < buckets_.size(); ++i)
        if (buckets_[i].key == *hovered_) return i;
    return std::nullopt;
}

// With nothing hovered, every column is drawn at full strength.
double ColumnChart::opacity(size_t bucket) const {
    return !hovered_ || buckets_[bucket].key == *hovered_ ? 1.0 : kDimmedOpacity;
}

void ColumnChart::setHovered(std::optional<std::string> key) {
    // Pointer moves within one band arrive often and change nothing, so they cause no repaint.
    if (key == hovered_) return;
    hovered_ = std::move(key);
    update();
}

QSize ColumnChart::sizeHint() const {
    const QFontMetrics line(insightFont(font(), InsightFont::caption));
    return QSize(360, kChartHeight + kLineGap + line.height());
}

QSize ColumnChart::minimumSizeHint() const {
    return QSize(160, sizeHint().height());
}

void ColumnChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colors = palette();
    const QRectF plot = plotRect();
    const QFont small = axisFont();
    const QFontMetricsF smallMetrics(small);
    const QColor secondary = insightSecondaryColor(colors);

    // The y axis: grid lines and labels on the leading side.
    painter.setFont(small);
    const std::vector<double> axis = axisValues();
    const double top = axis.back();
    QColor grid = colors.color(QPalette::WindowText);
    grid.setAlphaF(0.12);
    for (double v : axis) {
        const double y = plot.bottom() - (top > 0 ? plot.height() * v / top : 0);
        painter.setPen(QPen(grid, 1));
        // Rounding and adding a half puts the 1 wide line on a pixel's centre, so antialiasing
        // does not smear it over two rows at a scale of 1.
        painter.drawLine(QPointF(plot.left(), std::round(y) + 0.5),
                         QPointF(plot.right(), std::round(y) + 0.5));
        painter.setPen(secondary);
        const QRectF label(0, y - smallMetrics.height() / 2, plot.left() - kAxisGap,
                           smallMetrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, axisLabel(v));
    }

    // The columns, their top corners rounded.
    const QColor accent = insightAccentColor(colors);
    for (size_t i = 0; i < buckets_.size(); ++i) {
        const QRectF column = columnRect(i);
        if (column.height() <= 0) continue;
        // The radius is held to half the width and to the full height, so the curves never overlap
        // or start below the base; a column 2 high gets a radius of 2.
        const double radius = std::min({kCornerRadius, column.width() / 2, column.height()});
        QPainterPath shape;
        shape.moveTo(column.bottomLeft());
        shape.lineTo(column.left(), column.top() + radius);
        shape.quadTo(column.topLeft(), QPointF(column.left() + radius, column.top()));
        shape.lineTo(column.right() - radius, column.top());
        shape.quadTo(column.topRight(), QPointF(column.right(), column.top() + radius));
        shape.lineTo(column.bottomRight());
        shape.closeSubpath();
        QColor fill = accent;
        fill.setAlphaF(opacity(i));
        painter.fillPath(shape, fill);
    }

    // The keys under their bands; every few when they don't all fit.
    if (!buckets_.empty()) {
        double widest = 0;
        for (const FolderStats::Bucket& bucket : buckets_)
            widest = std::max(widest,
                              smallMetrics.horizontalAdvance(QString::fromStdString(bucket.key)));
        const double band = plot.width() / double(buckets_.size());
        // Every nth key is drawn, n being how many bands the widest key and its spacing cover: 28
        // + 8 over bands of 15 is 2.4, so every third key. A plot without width falls back to 1 to
        // avoid dividing by zero.
        const size_t every =
            band > 0 ? std::max<size_t>(1, size_t(std::ceil((widest + kLabelSpacing) / band))) : 1;
        painter.setPen(secondary);
        for (size_t i = 0; i < buckets_.size(); i += every) {
            const QRectF b = bandRect(i);
            const QRectF label(b.center().x() - widest / 2 - kLabelSpacing,
                               plot.bottom() + kLabelGap, widest + 2 * kLabelSpacing,
                               smallMetrics.height());
            painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                             QString::fromStdString(buckets_[i].key));
        }
    }

    // The line under the chart.
    const QFont lineFont = insightFont(font(), InsightFont::caption);
    painter.setFont(lineFont);
    painter.setPen(secondary);
    const QFontMetrics lineMetrics(lineFont);
    const QRect line(0, kChartHeight + kLineGap, width(), lineMetrics.height());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(lineText(), Qt::ElideRight, line.width()));

    if (hasFocus()) {
        QColor ring = colors.color(QPalette::Highlight);
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(plot).adjusted(-2, -2, 2, 2), 4, 4);
    }
}

void ColumnChart::mouseMoveEvent(QMouseEvent* event) {
    // Over the text line no column is pointed at, though its x may lie in a band.
    if (event->position().y() >= kChartHeight) {
        setHovered(std::nullopt);
        return;
    }
    const std::optional<size_t> index = bucketAtX(event->position().x());
    setHovered(index ? std::optional<std::string>(buckets_[*index].key) : std::nullopt);
}

void ColumnChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Uses the key already hovered, not the position of the press, so it relies on the moves that
    // came before.
    if (hovered_ && select_) select_(*hovered_);
}

void ColumnChart::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

void ColumnChart::keyPressEvent(QKeyEvent* event) {
    // With no buckets the keys go to the base class; below this, indexing the first and last
    // bucket is valid.
    if (buckets_.empty()) return QWidget::keyPressEvent(event);
    const std::optional<size_t> at = hoveredIndex();
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            // With nothing hovered, either direction starts at the first column; at the ends the
            // highlight stays put and does not wrap.
            setHovered(buckets_[at && *at > 0 ? *at - 1 : 0].key);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            setHovered(buckets_[at ? std::min(*at + 1, buckets_.size() - 1) : 0].key);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (hovered_ && select_) select_(*hovered_);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace kel

/*
 * Lays out and paints a line chart and turns pointer and key input into hover and selection, while
 * the data, the texts and the hovered scan stay in model_. frames() works the layout out afresh
 * from the current fonts, texts and width, and painting, pointer mapping and size hints all go
 * through it, so they agree with each other. The input handlers pass what happened to the model
 * and draw nothing themselves. The model's changed signal then refreshes the accessible texts, the
 * geometry and the picture.
 */
#include "app/history/widgets/GrowthChart.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/history/widgets/InsightStyle.h"

namespace kel {

namespace {

constexpr double kLabelGap = 6;
constexpr double kTrailingRoom = 6;
constexpr double kCardGap = 2;
constexpr double kCardPadX = 8;
constexpr double kCardPadY = 5;
constexpr double kCardLineGap = 2;
constexpr double kCardRadius = 6;
constexpr double kLargePoint = 11;
constexpr double kSmallPoint = 8;
constexpr double kPointBorder = 2;

QFont chartTitleFont(const QFont& base) {
    QFont font = insightFont(base, InsightFont::callout);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The axis labels: a size below the caption.
QFont axisFont(const QFont& base) {
    QFont font = insightFont(base, InsightFont::caption);
    // Scaled rather than set, so it follows the desktop's size: a caption of 11 pt gives 10 pt,
    // one of 13.2 pt gives 12 pt.
    font.setPointSizeF(font.pointSizeF() * 10 / 11);
    return font;
}

QFont cardDateFont(const QFont& base) {
    QFont font = insightFont(base, InsightFont::caption);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The figures' digits: the caption font's own, which the desktop's fonts
// draw at one width (Qt 6.4 cannot ask a font for tabular figures).
QFont cardFiguresFont(const QFont& base) {
    return insightFont(base, InsightFont::caption);
}

// Multiplies the colour's own alpha instead of replacing it: 0.5 on a colour already at 0.8 gives
// 0.4.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

}  // namespace

// One layout result, in widget coordinates. yLabelWidth is also the right edge the y labels are
// aligned to, since their column starts at x 0.
struct GrowthChart::Frames {
    QRectF title, plot, xLabels, hint;
    double yLabelWidth = 0;
};

GrowthChart::GrowthChart(QWidget* parent) : QWidget(parent) {
    setObjectName("growthChart");
    // Without tracking, Qt sends move events only while a button is held, and hovering would need
    // a press.
    setMouseTracking(true);
    // Takes focus by Tab and by click, so that the arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // The fixed policy makes layouts use the height from sizeHint(), so whatever changes that
    // height has to be followed by updateGeometry().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The card texts can change the height the chart asks for, hence updateGeometry(); update() is
    // still needed, because a chart that keeps its size would not be repainted by that alone.
    connect(&model_, &GrowthChartModel::changed, this, [this] {
        updateAccessibility();
        updateGeometry();
        update();
    });
    // No signal has come yet, so the first name and description are set by hand.
    updateAccessibility();
}

void GrowthChart::updateAccessibility() {
    setAccessibleName(QString::fromStdString(model_.accessibleLabel()));
    setAccessibleDescription(QString::fromStdString(model_.accessibleValue()));
}

QSizeF GrowthChart::cardSize(int index) const {
    const QFontMetricsF date(cardDateFont(font())), figures(cardFiguresFont(font())),
        caption(insightFont(font(), InsightFont::caption));
    double w =
        std::max(date.horizontalAdvance(QString::fromStdString(model_.cardDateText(index))),
                 figures.horizontalAdvance(QString::fromStdString(model_.cardFiguresText(index))));
    double h = date.height() + kCardLineGap + figures.height();
    if (const auto change = model_.cardChangeText(index)) {
        w = std::max(w, caption.horizontalAdvance(QString::fromStdString(*change)));
        h += kCardLineGap + caption.height();
    }
    return {std::ceil(w + 2 * kCardPadX), std::ceil(h + 2 * kCardPadY)};
}

GrowthChart::Frames GrowthChart::frames() const {
    const QFontMetricsF title(chartTitleFont(font())), axis(axisFont(font())),
        caption(insightFont(font(), InsightFont::caption));
    Frames f;
    // Example: a title 18 high puts titleBottom at 24. A card 56 high needs 56 + 2 - 24 = 34 of
    // room, more than the 28 given, so the plot starts at 58 and the card's top lands exactly at
    // 0. Every scan is measured, not just the hovered one, so the chart's height stays put while
    // the hover moves.
    f.title = QRectF(0, 0, width(), title.height());
    // The room above the plot holds the tallest card the chart can show.
    double room = kRoomAbove;
    const double titleBottom = f.title.bottom() + kGap;
    for (int i = 0; i < model_.count(); ++i)
        room = std::max(room, cardSize(i).height() + kCardGap - titleBottom);
    const double plotTop = titleBottom + room;
    // The 4 is the space between the plot and the label text; paintPlot adds the same 4 when it
    // places the labels.
    const double xLabelHeight = axis.height() + 4;
    double labelWidth = 0;
    for (double v : model_.yTicks())
        labelWidth = std::max(labelWidth,
                              axis.horizontalAdvance(QString::fromStdString(model_.yLabelText(v))));
    f.yLabelWidth = std::ceil(labelWidth);
    const double left = f.yLabelWidth + kLabelGap;
    // kPlotHeight covers the plot and its x labels together: axis text 13 high takes 17 with its
    // space and leaves 173 for the plot. In a very narrow widget the width stops at 0 instead of
    // going negative, which paintEvent and axisValueAt test for.
    f.plot = QRectF(left, plotTop, std::max(0.0, width() - left - kTrailingRoom),
                    kPlotHeight - xLabelHeight);
    f.xLabels = QRectF(left, f.plot.bottom(), f.plot.width(), xLabelHeight);
    f.hint = QRectF(0, plotTop + kPlotHeight + kGap, width(), caption.height());
    return f;
}

QRectF GrowthChart::plotRect() const {
    return frames().plot;
}

// The inverse of pointAt's x. With an axis from 0 to 4 and a plot 400 wide starting at 40, x 240
// gives 2. The result is not limited to the axis: an x left of the plot gives a value below
// xStart(). Also empty when there are no scans.
std::optional<double> GrowthChart::axisValueAt(double x) const {
    const QRectF plot = plotRect();
    if (plot.width() <= 0 || model_.count() == 0) return std::nullopt;
    return model_.xStart() + (x - plot.left()) / plot.width() * (model_.xEnd() - model_.xStart());
}

// The scan's index is its place on the x axis, so scans are evenly spaced however far apart their
// dates are. Both spans are divisors, so the model has to keep xEnd() apart from xStart() and
// ceiling() apart from floor().
QPointF GrowthChart::pointAt(int index) const {
    const QRectF plot = plotRect();
    const double span = model_.xEnd() - model_.xStart();
    const double x = plot.left() + (index - model_.xStart()) / span * plot.width();
    const double lo = model_.floor(), hi = model_.ceiling();
    // Widget y grows downwards, so the value's share of the range is taken off the bottom: halfway
    // between lo and hi lands mid-plot.
    const double y = plot.bottom() - (model_.value(index) - lo) / (hi - lo) * plot.height();
    return {x, y};
}

std::optional<QRectF> GrowthChart::cardRect() const {
    const auto hovered = model_.hovered();
    // The index is checked against the model before it is used to fetch a value or a text.
    if (!hovered || !model_.isIndex(*hovered)) return std::nullopt;
    const QSizeF size = cardSize(*hovered);
    const QRectF plot = plotRect();
    const double x = pointAt(*hovered).x() - size.width() / 2;
    // Sideways only: the card keeps its height above the plot.
    const double left = std::clamp(x, 0.0, std::max(0.0, width() - size.width()));
    return QRectF(QPointF(left, plot.top() - kCardGap - size.height()), size);
}

// The height comes from fonts and texts and not from the current width, so it can be asked for
// before the widget has been laid out.
QSize GrowthChart::sizeHint() const {
    const Frames f = frames();
    return {400, int(std::ceil(f.hint.bottom()))};
}

QSize GrowthChart::minimumSizeHint() const {
    return {200, sizeHint().height()};
}

void GrowthChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Frames f = frames();
    const QPalette& colors = palette();

    painter.setFont(chartTitleFont(font()));
    painter.setPen(colors.color(QPalette::WindowText));
    painter.drawText(f.title, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(model_.titleText()));

    // paintPlot reads the first and last points, so it needs at least one scan.
    if (model_.count() > 0 && f.plot.width() > 0) paintPlot(painter, f);

    QFont hint = insightFont(font(), InsightFont::caption);
    painter.setFont(hint);
    painter.setPen(insightSecondaryColor(colors));
    painter.drawText(f.hint, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(QString::fromStdString(model_.hintText()),
                                                      Qt::ElideRight, int(f.hint.width())));

    // Painted last, because the card can lie over the title. A card rectangle exists only while a
    // scan is hovered, so reading the optional here is sound.
    if (const auto card = cardRect()) paintCard(painter, *model_.hovered(), *card);
}

void GrowthChart::paintPlot(QPainter& painter, const Frames& f) const {
    const QPalette& colors = palette();
    const QColor accent = insightAccentColor(colors);
    const QColor secondary = insightSecondaryColor(colors);
    const double lo = model_.floor(), hi = model_.ceiling();
    // The same mapping as in pointAt; the two have to stay alike or the grid lines would no longer
    // match the points.
    auto yOf = [&](double v) { return f.plot.bottom() - (v - lo) / (hi - lo) * f.plot.height(); };

    // Grid lines and their values.
    painter.setFont(axisFont(font()));
    const QColor grid = withAlpha(colors.color(QPalette::WindowText), 0.1);
    for (double v : model_.yTicks()) {
        const double y = yOf(v);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
        painter.setPen(secondary);
        // A box 16 high centred on the grid line, so the text's middle sits on the line.
        const QRectF label(0, y - 8, f.yLabelWidth, 16);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(model_.yLabelText(v)));
    }

    // The x labels, centred under their scans and kept inside the widget.
    const QFontMetricsF axis(painter.font());
    for (int i : GrowthChartModel::xTicks(model_.count())) {
        const auto text = model_.xLabel(i);
        if (!text) continue;
        const QString label = QString::fromStdString(*text);
        const double w = axis.horizontalAdvance(label);
        // Limited by the widget and not the plot, so an end label may reach past the plot's side:
        // 100 wide around x 40 would start at -10 and is moved to 0.
        const double x = std::clamp(pointAt(i).x() - w / 2, 0.0, std::max(0.0, width() - w));
        painter.drawText(QRectF(x, f.xLabels.top() + 4, w + 1, axis.height()),
                         Qt::AlignLeft | Qt::AlignTop, label);
    }

    // The area and the line, straight from scan to scan.
    QPainterPath line;
    for (int i = 0; i < model_.count(); ++i) {
        const QPointF p = pointAt(i);
        if (i == 0)
            line.moveTo(p);
        else
            line.lineTo(p);
    }
    // The line is copied before it is closed along the plot's bottom, so the outline drawn later
    // has no sides or base.
    QPainterPath area = line;
    area.lineTo(pointAt(model_.count() - 1).x(), f.plot.bottom());
    area.lineTo(pointAt(0).x(), f.plot.bottom());
    area.closeSubpath();
    // The fill starts at the highest point rather than the plot's top, so the strongest tint is at
    // the peak even when the values lie low. The smallest y is the highest point.
    double top = f.plot.bottom();
    for (int i = 0; i < model_.count(); ++i) top = std::min(top, pointAt(i).y());
    QLinearGradient fill(0, top, 0, f.plot.bottom());
    fill.setColorAt(0, withAlpha(accent, 0.22));
    fill.setColorAt(1, withAlpha(accent, 0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(area);
    // drawPath also fills an open path, so the area's brush has to go before the line is drawn.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(line);

    // The rule at the hovered scan.
    const auto hovered = model_.hovered();
    if (hovered && model_.isIndex(*hovered)) {
        QPen rule(withAlpha(secondary, 0.5), 1);
        // Qt counts dashes in pen widths; 3 and 3 mean pixels only because this pen is 1 wide.
        rule.setDashPattern({3, 3});
        painter.setPen(rule);
        const double x = pointAt(*hovered).x();
        painter.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
    }

    // The points: the border drawn inside each circle's edge.
    for (int i = 0; i < model_.count(); ++i) {
        const bool viewed = model_.scans()[size_t(i)].id == model_.current();
        // An empty hovered compares unequal to every index, so no extra test is needed.
        const bool large = viewed || hovered == i;
        const double d = large ? kLargePoint : kSmallPoint;
        const QPointF c = pointAt(i);
        // The pen is centred on the ellipse's edge, so half of the border falls outside r. For 11
        // across, r is 4.5 and the outer edge is at 5.5; for 8 across, r is 3 and the outer edge
        // is at 4.
        const double r = (d - kPointBorder) / 2;
        painter.setPen(QPen(accent, kPointBorder));
        painter.setBrush(viewed ? accent : colors.color(QPalette::Base));
        painter.drawEllipse(c, r, r);
    }
    painter.setBrush(Qt::NoBrush);
}

void GrowthChart::paintCard(QPainter& painter, int index, const QRectF& card) const {
    const QPalette& colors = palette();
    painter.save();
    QColor material = colors.color(QPalette::Window);
    material.setAlphaF(0.94);
    // Half a pixel inwards, the outline 1 wide stays wholly inside the card's rectangle.
    const QRectF edge = card.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(insightSeparatorColor(colors), 1));
    painter.setBrush(material);
    painter.drawRoundedRect(edge, kCardRadius, kCardRadius);

    double y = card.top() + kCardPadY;
    const double x = card.left() + kCardPadX;
    const double w = card.width() - 2 * kCardPadX;
    // Draws one line and moves y down for the next, so the order of the calls is the order on the
    // card.
    auto line = [&](const QFont& font, const QColor& color, const std::string& text) {
        painter.setFont(font);
        painter.setPen(color);
        const double h = QFontMetricsF(font).height();
        painter.drawText(QRectF(x, y, w + 1, h), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(text));
        y += h + kCardLineGap;
    };
    line(cardDateFont(font()), colors.color(QPalette::WindowText), model_.cardDateText(index));
    line(cardFiguresFont(font()), colors.color(QPalette::WindowText),
         model_.cardFiguresText(index));
    if (const auto change = model_.cardChangeText(index))
        line(insightFont(font(), InsightFont::caption), insightSecondaryColor(colors), *change);
    painter.restore();
}

void GrowthChart::mouseMoveEvent(QMouseEvent* event) {
    // Off a plot without width or scans this passes an empty value on, and the model decides what
    // that means for the hover.
    model_.trackHover(axisValueAt(event->position().x()));
}

void GrowthChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The hover is brought to the release position first, so the click acts on the scan there even
    // if no move event came before it.
    model_.trackHover(axisValueAt(event->position().x()));
    model_.clickHovered();
}

void GrowthChart::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    model_.endHover();
}

// Returning without the base call leaves the event accepted, so the handled keys do not go on to
// the parent; the others go to QWidget, which lets them pass.
void GrowthChart::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            model_.moveHover(-1);
            return;
        case Qt::Key_Right:
            model_.moveHover(1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            model_.clickHovered();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void GrowthChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The text heights make up the chart's height. The fonts are derived again at each use, so
    // there are none to rebuild.
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace kel

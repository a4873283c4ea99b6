/*
 * Paints breakdown rows as lines of label, bar, file count and size, and runs a row's action on a
 * click or a key press. Rows and measure arrive through setRows, which also decides whether the
 * widget takes the focus. Painting, hit testing, tool tips and partial repaints all get a line's
 * place from lineRect, so they agree on where a row is. Mouse and keyboard share one highlight,
 * kept as a row id and looked up again when needed, and both run actions through activate.
 */
#include "app/insights/widgets/BreakdownBars.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>

#include "app/history/widgets/InsightStyle.h"
#include "app/table/widgets/FileKindColor.h"
#include "app/values/ValueFormatter.h"

namespace kel {

namespace {

constexpr int kLineGap = 2;
constexpr int kPartGap = 8;
constexpr int kSideInset = 6;
constexpr int kTopInset = 3;
constexpr double kBarRadius = 3;
constexpr double kHighlightRadius = 5;

// Only exactly one is singular; zero reads "0 files".
QString barsFilesWord(int64_t count) {
    return count == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

QString barsGroupedCount(int64_t count) {
    return QString::fromStdString(ValueFormatter::shared().groupedText(count));
}

QString barsSizeText(int64_t bytes) {
    return QString::fromStdString(ValueFormatter::shared().byteCountText(bytes));
}

}  // namespace

// Qt offers each installed factory the class names of objects that need an interface. Null for
// other classes leaves them to the remaining factories.
QAccessibleInterface* BreakdownBars::makeAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(staticMetaObject.className()) && object->isWidgetType())
        return new PaintedItemsAccessible(static_cast<QWidget*>(object), QAccessible::List);
    return nullptr;
}

BreakdownBars::BreakdownBars(std::vector<BreakdownRow> rows, InsightsMeasure measure,
                             QWidget* parent)
    : QWidget(parent), measure_(measure) {
    // A static local is initialised once per process, so the factory is installed with the first
    // widget and not again with later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&BreakdownBars::makeAccessible);
        return true;
    }();
    (void)installed;
    setObjectName("breakdownBars");
    // Without tracking, Qt sends move events only while a button is down, and rows wouldn't light
    // up under the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRows(std::move(rows), measure);
}

BreakdownBars::~BreakdownBars() = default;

void BreakdownBars::setRows(std::vector<BreakdownRow> rows, InsightsMeasure measure) {
    rows_ = std::move(rows);
    measure_ = measure;
    forgetItemInterfaces(rows_.size());
    // The highlight is an id, so it follows its row to a new position and is dropped only when no
    // new row has that id.
    if (hovered_ && !hoveredRow()) hovered_.reset();
    // A list with nothing to act on is skipped by the Tab key.
    const bool actionable = std::any_of(rows_.begin(), rows_.end(),
                                        [](const BreakdownRow& r) { return bool(r.action); });
    setFocusPolicy(actionable ? Qt::StrongFocus : Qt::NoFocus);
    // The height depends on the number of rows, so the layout has to ask for the size hints again.
    updateGeometry();
    update();
}

QString BreakdownBars::countText(int64_t count) {
    return barsGroupedCount(count) + " " + barsFilesWord(count);
}

// An empty text means no tool tip, which is how event() treats rows without an action.
QString BreakdownBars::toolTipText(const BreakdownRow& row) {
    if (!row.action) return {};
    if (row.count == 1) return QStringLiteral("Show this file in the list");
    return "Show these " + barsGroupedCount(row.count) + " files in the list";
}

// Uses the whole label, while paintEvent may shorten it to fit its column.
QString BreakdownBars::accessibleLabel(const BreakdownRow& row) {
    return QString::fromStdString(row.label) + ", " + countText(row.count) + ", " +
           barsSizeText(row.bytes);
}

// A font taller than the bar area makes the line grow, so text isn't cut off.
int BreakdownBars::lineHeight() const {
    return std::max(kBarAreaHeight, fontMetrics().height()) + 2 * kTopInset;
}

// Takes the font metrics as an argument so that a height can be worked out without a widget. The
// line formula must stay the same as in lineHeight, or the size hints won't match the painted
// lines. Three rows take three lines and two gaps of 2; no rows take 0, where the formula alone
// would give -2.
int BreakdownBars::heightForRows(size_t rows, const QFontMetrics& metrics) {
    const int n = int(rows);
    const int line = std::max(kBarAreaHeight, metrics.height()) + 2 * kTopInset;
    return n == 0 ? 0 : n * line + (n - 1) * kLineGap;
}

QRect BreakdownBars::lineRect(size_t row) const {
    const int h = lineHeight();
    return {0, int(row) * (h + kLineGap), width(), h};
}

// Starting at 1 keeps barRect from dividing by zero when there are no rows or all values are zero.
double BreakdownBars::scale() const {
    double largest = 1;
    for (const BreakdownRow& row : rows_) largest = std::max(largest, double(row.value(measure_)));
    return largest;
}

// The bar gets what the label, count and size columns leave, so the left and right edges here must
// agree with the columns in paintEvent. The largest value fills the area and the others are in
// proportion: with 300 pixels, values of 200 and 50 give bars of 300 and 75. A zero value, or a
// widget with no room left, still gets kShortestBar.
QRect BreakdownBars::barRect(size_t row) const {
    const QRect line = lineRect(row);
    const int left = kSideInset + kLabelWidth + kPartGap;
    const int right = width() - kSideInset - kSizeWidth - kPartGap - kCountWidth - kPartGap;
    const int area = std::max(0, right - left);
    const double value = std::max(0.0, double(rows_[row].value(measure_)));
    const int length = std::max(kShortestBar, int(area * value / scale()));
    // QRect::center() rounds down, hence the 1: in a 26-pixel line a 10-pixel bar starts at 12 - 5
    // + 1 = 8 and leaves 8 pixels on both sides.
    return {left, line.center().y() - kBarHeight / 2 + 1, length, kBarHeight};
}

// The gap between two lines belongs to neither, so a point there gives no row.
std::optional<size_t> BreakdownBars::rowAt(const QPoint& point) const {
    if (point.x() < 0 || point.x() >= width()) return std::nullopt;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (lineRect(i).contains(point)) return i;
    return std::nullopt;
}

// The first row with the id wins, so ids need to be unique for the highlight to land on the right
// row.
std::optional<size_t> BreakdownBars::hoveredRow() const {
    if (!hovered_) return std::nullopt;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == *hovered_) return i;
    return std::nullopt;
}

void BreakdownBars::setHovered(std::optional<std::string> id) {
    if (id == hovered_) return;
    // Looked up before hovered_ changes, as the old line has to be repainted to lose its tint.
    const std::optional<size_t> before = hoveredRow();
    hovered_ = std::move(id);
    const std::optional<size_t> after = hoveredRow();
    if (before) update(lineRect(*before));
    if (after) update(lineRect(*after));
    // The hand appears only over a row that can be clicked.
    setCursor(after && rows_[*after].action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The range check matters because a caller may hold an index from before setRows put in a shorter
// list.
void BreakdownBars::activate(size_t row) {
    if (row < rows_.size() && rows_[row].action) {
        // The action may replace these rows, or this widget: run a copy.
        const std::function<void()> action = rows_[row].action;
        action();
    }
}

QSize BreakdownBars::sizeHint() const {
    return {minimumSizeHint().width() + 120, heightForRows(rows_.size(), fontMetrics())};
}

QSize BreakdownBars::minimumSizeHint() const {
    // Four parts have three gaps between them. At this width the area computed in barRect is
    // exactly kShortestBar.
    return {2 * kSideInset + kLabelWidth + kCountWidth + kSizeWidth + 3 * kPartGap + kShortestBar,
            heightForRows(rows_.size(), fontMetrics())};
}

void BreakdownBars::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QColor primary = colors.color(QPalette::WindowText);
    const QColor secondary = insightSecondaryColor(colors);
    const std::optional<size_t> hovered = hoveredRow();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QRect line = lineRect(i);
        // setHovered asks for single lines to be repainted, and this check keeps such an update
        // from drawing the whole list.
        if (!event->rect().intersects(line)) continue;
        const BreakdownRow& row = rows_[i];
        // An empty optional never equals an index, so nothing is tinted when no row is
        // highlighted.
        if (hovered == i && row.action) {
            QColor tint = primary;
            tint.setAlphaF(0.06);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(line, kHighlightRadius, kHighlightRadius);
        }
        const QRect inner = line.adjusted(kSideInset, kTopInset, -kSideInset, -kTopInset);
        painter.setPen(primary);
        const QRect label(inner.left(), inner.top(), kLabelWidth, inner.height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(QString::fromStdString(row.label),
                                                  Qt::ElideMiddle, kLabelWidth));

        painter.setPen(Qt::NoPen);
        painter.setBrush(row.color ? fileKindColor(*row.color, colors)
                                   : insightAccentColor(colors));
        painter.drawRoundedRect(barRect(i), kBarRadius, kBarRadius);

        const bool byCount = measure_ == InsightsMeasure::count;
        // QRect::right() is the last pixel inside, so 1 is added to make the column end at the
        // inset.
        const QRect size(inner.right() + 1 - kSizeWidth, inner.top(), kSizeWidth, inner.height());
        const QRect count(size.left() - kPartGap - kCountWidth, inner.top(), kCountWidth,
                          inner.height());
        // The text of the measure that the bars show gets the stronger colour, the other one the
        // weaker.
        painter.setPen(byCount ? primary : secondary);
        painter.drawText(
            count, Qt::AlignRight | Qt::AlignVCenter,
            fontMetrics().elidedText(countText(row.count), Qt::ElideLeft, kCountWidth));
        painter.setPen(byCount ? secondary : primary);
        painter.drawText(
            size, Qt::AlignRight | Qt::AlignVCenter,
            fontMetrics().elidedText(barsSizeText(row.bytes), Qt::ElideLeft, kSizeWidth));
    }
}

void BreakdownBars::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<size_t> row = rowAt(event->position().toPoint());
    if (row)
        setHovered(rows_[*row].id);
    else
        setHovered(std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void BreakdownBars::leaveEvent(QEvent* event) {
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void BreakdownBars::mousePressEvent(QMouseEvent* event) {
    // A press of any button forgets the earlier one, so pressing another button in between cancels
    // the click.
    pressed_.reset();
    if (event->button() == Qt::LeftButton) pressed_ = rowAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void BreakdownBars::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<size_t> pressed = pressed_;
    // Cleared before the action runs, since the widget may no longer exist afterwards.
    pressed_.reset();
    // A click counts only if it ends on the row where it began; dragging off the row before
    // release cancels it.
    if (event->button() == Qt::LeftButton && pressed &&
        rowAt(event->position().toPoint()) == pressed) {
        activate(*pressed);
        // Returns at once, touching no member and not calling the base class, because the action
        // may have deleted the widget.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BreakdownBars::keyPressEvent(QKeyEvent* event) {
    // The keys move among rows with an action only, so the others are stepped over.
    std::vector<size_t> actionable;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].action) actionable.push_back(i);
    if (actionable.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::optional<size_t> current = hoveredRow();
    // rows_.size() is an index no row has, so without a highlight the search ends at end(), as it
    // does for a highlighted row without an action. With actions on rows 0 and 2 and the pointer
    // on row 1, Down then goes to row 0 and Up to row 2.
    auto at = std::find(actionable.begin(), actionable.end(), current.value_or(rows_.size()));
    switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            // Down stops at the last actionable row and Up at the first; neither wraps round.
            if (at == actionable.end())
                at = actionable.begin();
            else if (at + 1 != actionable.end())
                ++at;
            setHovered(rows_[*at].id);
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            if (at == actionable.end())
                at = actionable.end() - 1;
            else if (at != actionable.begin())
                --at;
            setHovered(rows_[*at].id);
            break;
        case Qt::Key_Home:
            setHovered(rows_[actionable.front()].id);
            break;
        case Qt::Key_End:
            setHovered(rows_[actionable.back()].id);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // With no actionable row highlighted the key does nothing, but it is still accepted
            // below and doesn't reach the parent.
            if (at != actionable.end()) activate(*at);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void BreakdownBars::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus gained by a click or from code leaves the highlight as it is.
    if (event->reason() != Qt::TabFocusReason && event->reason() != Qt::BacktabFocusReason) return;
    // The keyboard starts on the first row it can act on.
    const std::optional<size_t> current = hoveredRow();
    // A highlighted row that can be acted on stays the starting point, for example one already
    // under the pointer.
    if (!current || !rows_[*current].action)
        for (const BreakdownRow& row : rows_)
            if (row.action) {
                setHovered(row.id);
                break;
            }
}

bool BreakdownBars::event(QEvent* event) {
    // Handled here because the text depends on the row under the pointer, while a widget's own
    // tool tip is one text for its whole area.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<size_t> row = rowAt(help->pos());
        const QString text = row ? toolTipText(rows_[*row]) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, lineRect(*row));
        return true;
    }
    return QWidget::event(event);
}

}  // namespace kel

/*
 * Shows a file's versions as a column of buttons, the last of the given versions on top. The view
 * builds its rows once, in its constructor, from texts made by the history helpers; each row then
 * measures and paints itself, and a click hands its version to showFileVersion. The click handlers
 * keep a reference to the AppModel, so it must outlive the view.
 */
#include "app/inspector/widgets/FileHistoryView.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include "app/inspector/HistoryTexts.h"
#include "app/inspector/widgets/InspectorIcons.h"
#include "app/model/AppModel.h"
#include "app/values/ValueFormatter.h"

namespace kel {

namespace {
constexpr int kHistorySymbolWidth = 14;
constexpr int kHistoryGap = 6;
}  // namespace

HistoryRow::HistoryRow(std::string symbol, QString title, QString detail, bool current,
                       QWidget* parent)
    : QAbstractButton(parent),
      symbol_(std::move(symbol)),
      title_(std::move(title)),
      detail_(std::move(detail)),
      current_(current) {
    setObjectName("historyRow");
    // The members are read here because the parameters were moved from. Line breaks become spaces
    // in a copy, so "Title" with "a\nb" is announced as "Title, a b".
    setAccessibleName(detail_.isEmpty() ? title_
                                        : title_ + ", " + QString(detail_).replace('\n', ' '));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont HistoryRow::titleFont() const {
    QFont font = this->font();
    if (current_) font.setWeight(QFont::DemiBold);
    return font;
}

QFont HistoryRow::detailFont() const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.88);
    return font;
}

// Both sizeHint and paintEvent take their lines from here, so the height always fits what is
// drawn. Splitting an empty text would give one empty line, and the row would reserve space for
// it; hence the early return.
QStringList HistoryRow::detailLines() const {
    if (detail_.isEmpty()) return {};
    return detail_.split('\n').mid(0, 2);
}

QSize HistoryRow::sizeHint() const {
    const QFontMetrics title(titleFont()), detail(detailFont());
    const int lines = int(detailLines().size());
    // The last 2 is the one-pixel margin above and below that paintEvent takes off, and the 1 is
    // the gap under the title. A title of 16 with two detail lines of 14 gives 16 + 1 + 28 + 2 =
    // 47; without detail it is 18.
    return QSize(kHistorySymbolWidth + kHistoryGap + title.horizontalAdvance(title_),
                 title.height() + (lines ? 1 + lines * detail.height() : 0) + 2);
}

QSize HistoryRow::minimumSizeHint() const {
    return QSize(60, sizeHint().height());
}

void HistoryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QRect area = rect().adjusted(0, 1, 0, -1);
    const QFontMetrics titleMetrics(titleFont());
    const QPixmap symbol =
        tintedIcon(inspectorIcon(symbol_), kHistorySymbolWidth, devicePixelRatioF(),
                   current_ ? palette().color(QPalette::Highlight) : secondary);
    // The symbol is centred on the title line, not on the whole row: with a title 20 high it
    // starts 3 pixels down.
    const int symbolTop = area.top() + (titleMetrics.height() - kHistorySymbolWidth) / 2;
    painter.drawPixmap(QPoint(area.left(), symbolTop), symbol);
    const int left = area.left() + kHistorySymbolWidth + kHistoryGap;
    const int width = area.right() - left;
    painter.setFont(titleFont());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QRect(left, area.top(), width, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, width));
    const QFont detail = detailFont();
    const QFontMetrics detailMetrics(detail);
    painter.setFont(detail);
    painter.setPen(secondary);
    int top = area.top() + titleMetrics.height() + 1;
    for (const QString& line : detailLines()) {
        // Eliding in the middle keeps both the start and the end of a long line readable.
        painter.drawText(QRect(left, top, width, detailMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         detailMetrics.elidedText(line, Qt::ElideMiddle, width));
        top += detailMetrics.height();
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

FileHistoryView::FileHistoryView(AppModel& app, std::vector<FileVersion> versions, RowID current,
                                 std::string currentPath, QWidget* parent)
    : QWidget(parent) {
    setObjectName("fileHistory");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The time is read once, so all titles are worded against the same moment.
    const TimePoint now = TimePoint::now();
    const Calendar calendar = Calendar::current();
    const ValueFormatter& formatter = ValueFormatter::shared();
    // The test comes before the decrement, so the unsigned index stops at 0: three versions are
    // visited as 2, 1, 0, and an empty list gives no rows.
    for (size_t i = versions.size(); i-- > 0;) {
        const FileVersion& version = versions[i];
        // The neighbour before this one in the list, for the detail text to compare with; the
        // first version has none.
        const FileVersion* previous = i > 0 ? &versions[i - 1] : nullptr;
        auto* row = new HistoryRow(
            std::string(historySymbol(version)),
            QString::fromStdString(historyTitle(version, now, calendar)),
            QString::fromStdString(historyDetailText(version, previous, currentPath, formatter)),
            version.row && *version.row == current, this);
        // A version without a row cannot be clicked, and the check above keeps it from being
        // marked as current.
        row->setEnabled(version.row.has_value());
        row->setToolTip(QString::fromStdString(historyHelp(version)));
        // The version is captured by value because the vector is a parameter and is gone once the
        // constructor returns.
        connect(row, &HistoryRow::clicked, this,
                [&app, version, current] { showFileVersion(app, version, current); });
        column->addWidget(row);
        rows_.push_back(row);
    }
}

}  // namespace kel

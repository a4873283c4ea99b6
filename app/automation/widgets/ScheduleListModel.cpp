/*
 * Feeds the schedule list and draws its rows. setRows takes a fresh copy of the rows and tells the
 * view as little as it can: nothing, a data change, or a reset. The delegate then reads title,
 * caption, symbol and accent back through data() by role while painting. paint and sizeHint share
 * the same fonts and insets, so a change to the row layout has to be made in both.
 */
#include "app/automation/widgets/ScheduleListModel.h"

#include <QApplication>
#include <QPainter>

#include "app/automation/widgets/ScheduleLook.h"
#include "app/verify/widgets/VerifyStyle.h"

namespace kel {
namespace {

constexpr int kSymbolFrame = 18;
constexpr int kSpacing = 8;
constexpr int kInset = 2;

}  // namespace

// Compares ids position by position, so an added, removed or moved schedule counts as a different
// list. Ids A, B against B, A reset the view, while A, B with a new caption on B keeps its
// selection and scroll position.
void ScheduleListModel::setRows(std::vector<SchedulesModel::Row> rows) {
    bool sameSchedules = rows.size() == rows_.size();
    for (size_t i = 0; sameSchedules && i < rows.size(); ++i)
        sameSchedules = rows[i].id == rows_[i].id;
    if (!sameSchedules) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // Two empty lists also end here, so the last row in the signal below is at least 0.
    if (rows == rows_) return;
    rows_ = std::move(rows);
    emit dataChanged(index(0), index(rowCount() - 1));
}

// Linear search by id; nullopt when the rows do not hold the schedule, which the window shows as
// no selection.
std::optional<int> ScheduleListModel::rowOf(const Uuid& id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return int(i);
    return std::nullopt;
}

// A flat list: a valid parent is itself a row, and rows have no children.
int ScheduleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ScheduleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SchedulesModel::Row& row = rows_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return qText(row.title);
        case Qt::AccessibleTextRole:
            return qText(row.title + ", " + row.caption);
        case captionRole:
            return qText(row.caption);
        case symbolRole:
            return qText(row.symbol);
        case accentRole:
            return row.accent;
        default:
            return {};
    }
}

void ScheduleRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // initStyleOption has filled in the title; with text and icon emptied, the style paints only
    // the row's background and selection, and the title is not drawn twice.
    base.text.clear();
    base.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Derived from the row's own text colour, so the caption stays readable on the highlight too.
    QColor secondary = withOpacity(text, 0.6);
    const bool accent = index.data(ScheduleListModel::accentRole).toBool();
    const QColor symbolColor = selected ? text
                               : accent ? scheduleAccent(palette)
                                        : secondaryColor(palette);
    const QRect area = option.rect.adjusted(6, kInset, -6, -kInset);
    const QString symbol = index.data(ScheduleListModel::symbolRole).toString();
    const int size = 16;
    const QPixmap pixmap = scheduleSymbol(symbol.toStdString(), size,
                                          painter->device()->devicePixelRatioF(), symbolColor);
    painter->drawPixmap(area.left() + (kSymbolFrame - size) / 2,
                        area.top() + (area.height() - size) / 2, pixmap);

    const QFont nameFont = option.font;
    const QFont captionFont = verifyFont(option.font, VerifyTextStyle::caption);
    const QFontMetrics nameMetrics(nameFont), captionMetrics(captionFont);
    // For a rect 230 wide starting at 0, the area starts at 6 and the text at 6 + 18 + 8 = 32.
    const int textLeft = area.left() + kSymbolFrame + kSpacing;
    const int width = area.right() - textLeft;
    const int height = nameMetrics.height() + 1 + captionMetrics.height();
    int top = area.top() + (area.height() - height) / 2;
    painter->save();
    painter->setFont(nameFont);
    painter->setPen(text);
    painter->drawText(QRect(textLeft, top, width, nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
    top += nameMetrics.height() + 1;
    painter->setFont(captionFont);
    painter->setPen(secondary);
    painter->drawText(
        QRect(textLeft, top, width, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(index.data(ScheduleListModel::captionRole).toString(),
                                  Qt::ElideRight, width));
    painter->restore();
}

// The height is the two text lines, the 1 px gap, both insets and 8 px of air. Lines of 16 and 13
// give 42; paint takes 4 off for the insets and centres the 30 px block in 38, leaving 4 above and
// below.
QSize ScheduleRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics nameMetrics(option.font);
    const QFontMetrics captionMetrics(verifyFont(option.font, VerifyTextStyle::caption));
    return {200, nameMetrics.height() + 1 + captionMetrics.height() + 2 * kInset + 8};
}

}  // namespace kel

/*
 * Places items in a grid whose column count follows the width it is given. One routine, arrange(),
 * walks the rows for both measuring and placing: heightForWidth() runs it without moving anything
 * and setGeometry() runs it to place the items, so the two agree on the height. The layout owns
 * its items and deletes them when it is destroyed.
 */
#include "app/window/widgets/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace kel {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent), minimumColumnWidth_(minimumColumnWidth), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

int AdaptiveGridLayout::columnsFor(int width) const {
    // The last column needs no gap after it, so one gap is added to the width as well: with
    // minimum 100 and gap 10, width 320 gives 330 / 110 = 3 columns and 319 gives 2. The floor of
    // one also keeps arrange() from dividing by zero.
    return std::max(1, (width + gap_) / (minimumColumnWidth_ + gap_));
}

void AdaptiveGridLayout::setRowsFilled(bool filled) {
    rowsFilled_ = filled;
    invalidate();
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    invalidate();
    return items_.takeAt(index);
}

QSize AdaptiveGridLayout::sizeHint() const {
    const int width = 2 * minimumColumnWidth_ + gap_;
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const {
    // The height depends on the width given: heightForWidth() tells it.
    return QSize(minimumColumnWidth_, 0);
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const int columns = columnsFor(rect.width());
    // The gaps come off first: 350 wide with 3 columns and gap 10 gives 330 / 3 = 110. A remainder
    // stays empty at the trailing edge.
    const int cell = std::max(1, (rect.width() - gap_ * (columns - 1)) / columns);
    int y = rect.top();
    for (int first = 0; first < items_.size(); first += columns) {
        int rowHeight = 0;
        const int last = std::min<int>(first + columns, int(items_.size()));
        for (int i = first; i < last; ++i) {
            QLayoutItem* item = items_[i];
            const int h =
                item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply)
            for (int i = first; i < last; ++i) {
                QLayoutItem* item = items_[i];
                const int h = rowsFilled_                 ? rowHeight
                              : item->hasHeightForWidth() ? item->heightForWidth(cell)
                                                          : item->sizeHint().height();
                item->setGeometry(QRect(rect.left() + (i - first) * (cell + gap_), y, cell, h));
            }
        // No gap follows the last row, and a layout without items is 0 high.
        y += rowHeight + (last < items_.size() ? gap_ : 0);
    }
    return y - rect.top();
}

}  // namespace kel

/*
 * Draws group headers as bands over an ordinary grid and keeps keys and clicks from settling on
 * them. The base class paints the cells first, then paintEvent covers each header row in the
 * exposed area; a separate overlay widget repeats the current group's header at the top. Both go
 * through paintHeader, so they look alike. Scrolling, resizing and model changes lead to
 * updatePinnedHeader, which asks pinnedGroup what to show.
 */
#include "app/layouts/widgets/GroupedTableView.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "app/layouts/GroupedModel.h"
#include "app/table/widgets/GroupHeaderCell.h"

namespace kel {

namespace {

// The overlay of the pinned group: paints through the table, takes no
// clicks (they reach the row under it).
class GroupPinnedHeader : public QWidget {
  public:
    // The parent is the table and not its viewport: a scrolling viewport moves its child widgets
    // along, and the overlay has to stay in place.
    explicit GroupPinnedHeader(GroupedTableView* table) : QWidget(table), table_(table) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("pinnedGroupHeader");
    }
    int group = -1;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (group < 0) return;
        const auto* model = static_cast<const GroupedModel*>(table_->model());
        const auto& headers = model->groupIndex().headerRows;
        // The group number was stored at the last update. If the model has fewer groups by the
        // time of this paint, the number is out of range and nothing is drawn.
        if (size_t(group) >= headers.size()) return;
        QPainter painter(this);
        table_->paintHeader(painter, rect(), int(headers[size_t(group)]));
    }

  private:
    GroupedTableView* table_;
};

}  // namespace

GroupedTableView::GroupedTableView(QWidget* parent) : GridTableView(parent) {
    pinned_ = new GroupPinnedHeader(this);
    pinned_->hide();
}

// The connections come after setModel because Qt runs slots in the order they were connected: the
// base view handles a change first, and the overlay then looks up rows in the updated view.
void GroupedTableView::setGroupedModel(GroupedModel* model, GroupHeaderCell* header) {
    model_ = model;
    header_ = header;
    setModel(model);
    auto update = [this] { updatePinnedHeader(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, update);
    connect(model, &QAbstractItemModel::rowsRemoved, this, update);
    connect(model, &QAbstractItemModel::dataChanged, this, update);
    connect(model, &QAbstractItemModel::modelReset, this, update);
}

// Takes the group of the topmost visible row. With header rows 0 and 4, a top row of 6 gives group
// 1. A top row of 4 gives -1 while it is fully in view, since the real header shows, but gives 1
// once it is partly scrolled off and its position is negative. An empty model or no row at the top
// also gives -1.
int GroupedTableView::pinnedGroup() const {
    if (!model_ || model_->groupIndex().groups.empty()) return -1;
    const int first = rowAt(0);
    if (first < 0) return -1;
    const GroupIndex& index = model_->groupIndex();
    const int64_t group = index.groupIndex(first);
    const int headerRow = int(index.headerRows[size_t(group)]);
    if (headerRow == first && rowViewportPosition(first) >= 0) return -1;
    return int(group);
}

// Colours come from the Active palette group, so the band keeps its look when the window loses
// focus. The background and bottom line are drawn even without a header painter. The painter gets
// the index in column 0, whatever columns are scrolled into view.
void GroupedTableView::paintHeader(QPainter& painter, const QRect& rect, int row) const {
    if (!model_) return;
    const QPalette& colors = palette();
    painter.fillRect(rect, colors.color(QPalette::Active, QPalette::Window));
    painter.setPen(colors.color(QPalette::Active, QPalette::Mid));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (!header_) return;
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.rect = rect;
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.font = font();
    option.palette = colors;
    option.features = QStyleOptionViewItem::HasDisplay;
    header_->paint(&painter, option, model_->index(row, 0));
}

// A start outside the rows ends the loop at once and gives -1, so callers may pass row - 1 or row
// + 1 unchecked. The step must not be 0, or a header row would loop forever.
int GroupedTableView::recordRowFrom(int row, int step) const {
    if (!model_) return -1;
    for (int r = row; r >= 0 && r < model_->rowCount(); r += step)
        if (!model_->isHeader(r)) return r;
    return -1;
}

// Up, Down, Home and End are worked out here, keeping the current column. With a header at row 0,
// Up from row 1 tests row 0, finds no record and leaves the cursor where it is. With no current
// row, from is -1, so Down begins its search at row 0.
QModelIndex GroupedTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (!model_ || model_->rowCount() == 0) return GridTableView::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : std::max(columnAt(0), 0);
    const int from = current.isValid() ? current.row() : -1;
    int row = -1;
    switch (action) {
        case MoveUp:
            row = recordRowFrom(from - 1, -1);
            break;
        case MoveDown:
            row = recordRowFrom(from + 1, 1);
            break;
        case MoveHome:
            row = recordRowFrom(0, 1);
            break;
        case MoveEnd:
            row = recordRowFrom(model_->rowCount() - 1, -1);
            break;
        // Other moves are left to the base class and corrected only when they land on a header.
        // The search goes on in the direction of travel and then turns back, which matters when no
        // record lies beyond the header.
        default: {
            const QModelIndex moved = GridTableView::moveCursor(action, modifiers);
            if (!moved.isValid() || !model_->isHeader(moved.row())) return moved;
            const int step = action == MovePageUp ? -1 : 1;
            row = recordRowFrom(moved.row(), step);
            if (row < 0) row = recordRowFrom(moved.row(), -step);
            break;
        }
    }
    if (row < 0) return current;
    return model_->index(row, column);
}

QItemSelectionModel::SelectionFlags GroupedTableView::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const {
    if (model_ && index.isValid() && model_->isHeader(index.row()))
        return QItemSelectionModel::NoUpdate;
    return GridTableView::selectionCommand(index, event);
}

// The base call has to finish before the second painter opens, as it paints on the same viewport
// and the bands must cover its cells. Bands start at x 0 and span the viewport, so horizontal
// scrolling does not shift them.
void GroupedTableView::paintEvent(QPaintEvent* event) {
    GridTableView::paintEvent(event);
    if (!model_ || model_->rowCount() == 0) return;
    const QRect area = event->rect();
    int first = rowAt(area.top());
    if (first < 0) return;
    int last = rowAt(area.bottom());
    // rowAt gives -1 when the exposed area reaches below the last row, so the range is closed at
    // the last row.
    if (last < 0) last = model_->rowCount() - 1;
    QPainter painter(viewport());
    const int width = viewport()->width();
    for (int row = first; row <= last; ++row) {
        if (!model_->isHeader(row)) continue;
        paintHeader(painter, QRect(0, rowViewportPosition(row), width, rowHeight(row)), row);
    }
}

// The overlay is a child of the table, so it is placed by the viewport's geometry in table
// coordinates, below the column header. Its height is the default row height. The cast holds
// because the constructor puts nothing else in pinned_.
void GroupedTableView::updatePinnedHeader() {
    auto* pinned = static_cast<GroupPinnedHeader*>(pinned_);
    const int group = pinnedGroup();
    const QRect area = viewport()->geometry();
    const int height = verticalHeader()->defaultSectionSize();
    pinned->setGeometry(area.left(), area.top(), area.width(), height);
    if (group < 0) {
        pinned->group = -1;
        pinned->hide();
        return;
    }
    pinned->group = group;
    pinned->show();
    pinned->raise();
    pinned->update();
}

void GroupedTableView::resizeEvent(QResizeEvent* event) {
    GridTableView::resizeEvent(event);
    updatePinnedHeader();
}

void GroupedTableView::scrollContentsBy(int dx, int dy) {
    // The base class scrolls first; pinnedGroup reads row positions, which would otherwise still
    // be the old ones.
    GridTableView::scrollContentsBy(dx, dy);
    updatePinnedHeader();
}

}  // namespace kel

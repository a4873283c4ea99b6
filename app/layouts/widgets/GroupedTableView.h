// The grouped layout's table: a GridTableView (keys, menu, double click and
// drag go to its owner's hooks) whose group header rows are painted across
// the whole row by the view itself, after the cells, and whose group at
// the top stays pinned: an overlay over the first row shows the header of
// the first visible row's group while that group's rows scroll under it.
//
// One band per header row on screen is painted, so a grouping with 10^5
// headers costs nothing beyond the rows shown (no span per header).
//
// Threading: main thread.
#pragma once

#include <QPointer>

#include "app/table/widgets/GridTableView.h"

namespace kel {

class GroupedModel;
class GroupHeaderCell;

class GroupedTableView : public GridTableView {
    Q_OBJECT
  public:
    explicit GroupedTableView(QWidget* parent = nullptr);

    // The model must be a GroupedModel; `header` paints the header rows.
    void setGroupedModel(GroupedModel* model, GroupHeaderCell* header);

    // The group whose header is pinned at the top, or -1 when none shows
    // (the first row on screen is its own header).
    int pinnedGroup() const;
    // Paints the header of `row` across `rect`.
    void paintHeader(QPainter& painter, const QRect& rect, int row) const;
    // Moves the overlay and shows the group it should.
    void updatePinnedHeader();

  protected:
    // The arrow, page, Home and End keys land on record rows only.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // A click or key on a header row changes no selection.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    // The nearest record row from `row` in `step` direction (row included);
    // -1 when there is none.
    int recordRowFrom(int row, int step) const;

    QPointer<GroupedModel> model_;
    GroupHeaderCell* header_ = nullptr;
    QWidget* pinned_ = nullptr;
};

}  // namespace kel

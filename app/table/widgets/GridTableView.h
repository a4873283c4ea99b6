// The table class of the file table: a QTableView whose keys, context menu,
// double click and drags go to hooks its owner sets, with type-to-select
// off.
//
// - A key the key handler takes goes no further; others reach the table.
// - A right-click on a row that is not selected selects it alone first;
//   then the menu hook gets the position.
// - A double click on a row (not on the header or below the last row)
//   goes to the activation hook.
// - A drag offers only the copy action: the drag hooks hear its start
//   (with the dragged rows) and its end.
// - The column header neither shows nor reads the selection: Qt's header
//   asks whether each column is wholly selected on every paint, a walk over
//   every row that stalls a table of a million selected rows.
// - Home and End (with or without Ctrl) go to the first and last row in the
//   current column, never sideways along the row, and select it (Shift
//   extends the selection to it).
//
// Threading: main thread.
#pragma once

#include <QTableView>

#include <vector>

#include "app/table/widgets/RowViewCallbacks.h"

namespace kel {

class GridTableView : public QTableView, public RowViewCallbacks {
    Q_OBJECT
  public:
    explicit GridTableView(QWidget* parent = nullptr);

    // The rows of the current selection as ranges [first, last], ascending.
    std::vector<std::pair<int, int>> selectedRowRanges() const;
    // The rows on screen as [first, end); {0, 0} when none.
    std::pair<int, int> visibleRowRange() const;

    // Rows are 22 points high, 34 with thumbnails; the artwork column keeps
    // the width its thumbnails need, fixed against the user's resizing.
    static constexpr int kRowHeight = 22;
    static constexpr int kThumbnailRowHeight = 34;
    void applyRowHeight(bool showsThumbnails);
    void applyArtworkWidth(int width);

    void keyboardSearch(const QString&) override {}
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

}  // namespace kel

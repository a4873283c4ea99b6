// The done view's table of results over VerifyRowsModel: five columns at
// their starting widths, 22 px rows in alternating colours, extended
// selection, the status as a badge and the other cells as change cells.
// Its context menu is built as it opens, for the target rows (a clicked row
// outside the selection counts alone): "Show in File Manager" (disabled
// when every target row is missing) and "Copy Path" / "Copy N Paths".
// Double-click and Return show the target rows' files too.
//
// Threading: main thread.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QTableView>

#include <vector>

class QThreadPool;

namespace kel {

class Desktop;
class VerifyRowsModel;

class VerifyResultsTable : public QTableView {
    Q_OBJECT

  public:
    // `desktop` and `pool` (may be null) outlive the table.
    VerifyResultsTable(VerifyRowsModel& rows, Desktop& desktop, QThreadPool* pool,
                       QWidget* parent = nullptr);

    // The rows a menu or a double-click on `clicked` (−1: none) acts on.
    std::vector<int> targetRows(int clicked) const;
    // The context menu for `clicked`, built anew; null when there are no
    // target rows. The caller owns it.
    QMenu* makeContextMenu(int clicked);
    void revealRows(const std::vector<int>& rows);
    void copyRows(const std::vector<int>& rows);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    VerifyRowsModel& rows_;
    Desktop& desktop_;
    QThreadPool* pool_;
};

}  // namespace kel

/*
 * Sets up the table view and turns mouse and keyboard input into actions on rows. Double-click,
 * Return, the copy shortcut and the context menu each go through targetRows() to get row numbers,
 * which revealRows() or copyRows() then act on. Which rows count, which paths they have and how
 * they are copied is left to the rows model; the view adds the selection, the desktop and the
 * pool.
 */
#include "app/verify/widgets/VerifyResultsTable.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "app/history/widgets/ChangeBadgeCell.h"
#include "app/history/widgets/ChangeCell.h"
#include "app/verify/VerifyRowsModel.h"
#include "app/window/Desktop.h"

namespace kel {

VerifyResultsTable::VerifyResultsTable(VerifyRowsModel& rows, Desktop& desktop, QThreadPool* pool,
                                       QWidget* parent)
    : QTableView(parent), rows_(rows), desktop_(desktop), pool_(pool) {
    setObjectName("verifyResults");
    // Has to come before the column widths: the header has no sections to size until the model
    // supplies its columns.
    setModel(&rows_);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setSortingEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(VerifyRowsModel::kRowHeight);
    verticalHeader()->setMinimumSectionSize(VerifyRowsModel::kRowHeight);
    horizontalHeader()->setMinimumSectionSize(VerifyRowsModel::kMinimumColumnWidth);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    for (int column = 0; column < VerifyRowsModel::columnCount_; ++column)
        setColumnWidth(column, VerifyRowsModel::kColumnWidths[column]);
    auto* cells = new ChangeCell(this);
    setItemDelegate(cells);
    // A column's delegate takes precedence over the view's, so the status column gets badges and
    // the others keep ChangeCell. The view doesn't own its delegates, hence the parent passed to
    // both.
    setItemDelegateForColumn(VerifyRowsModel::statusColumn, new ChangeBadgeCell(this));
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { revealRows(targetRows(index.row())); });
}

// Collects the selected row numbers and leaves the decision to the rows model. With rows 2 and 3
// selected, a click on 3 gives both, a click on 7 gives 7 alone.
std::vector<int> VerifyResultsTable::targetRows(int clicked) const {
    std::vector<int> selected;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedRows())
            selected.push_back(index.row());
    return rows_.targetRows(std::move(selected), clicked);
}

// The target rows are fixed when the menu is built and copied into both actions, so a selection
// change while it is open doesn't alter what they act on.
QMenu* VerifyResultsTable::makeContextMenu(int clicked) {
    const std::vector<int> target = targetRows(clicked);
    if (target.empty()) return nullptr;
    auto* menu = new QMenu(this);
    QAction* reveal = menu->addAction(QStringLiteral("Show in File Manager"));
    reveal->setEnabled(rows_.canReveal(target));
    connect(reveal, &QAction::triggered, this, [this, target] { revealRows(target); });
    QAction* copy =
        menu->addAction(QString::fromStdString(VerifyRowsModel::copyTitle(target.size())));
    connect(copy, &QAction::triggered, this, [this, target] { copyRows(target); });
    return menu;
}

void VerifyResultsTable::revealRows(const std::vector<int>& rows) {
    const std::vector<FilePath> paths = rows_.revealPaths(rows);
    // Rows without a path to show end here, with no call to the desktop.
    if (!paths.empty()) desktop_.revealAll(paths);
}

void VerifyResultsTable::copyRows(const std::vector<int>& rows) {
    rows_.copyPaths(rows, desktop_, pool_);
}

void VerifyResultsTable::contextMenuEvent(QContextMenuEvent* event) {
    // indexAt() expects viewport coordinates, which differ from the widget's own by the header's
    // height. A point below the last row gives an invalid index and becomes −1.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    QMenu* menu = makeContextMenu(index.isValid() ? index.row() : -1);
    if (!menu) return;
    // popup() returns at once, so the menu can't be deleted here; it deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void VerifyResultsTable::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        // A key press has no clicked row, so −1 leaves the selection to decide. Return with a
        // modifier goes on to the base class.
        revealRows(targetRows(-1));
        event->accept();
        return;
    }
    // Caught before the base class, whose own copy handling would put the current cell's text on
    // the clipboard.
    if (event->matches(QKeySequence::Copy)) {
        copyRows(targetRows(-1));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace kel

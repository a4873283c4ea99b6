/*
 * Shows a comparison's changes as an expandable tree and swaps in a progress page while the tree
 * model is waiting. The constructor builds both pages, puts the model under the tree and wires the
 * rest through signals: the model decides the page shown and the folders opened, and the tree's
 * selection is passed on to the comparison. Handlers that need the comparison ask the model for it
 * on each call and do nothing when it gives null.
 */
#include "app/history/widgets/ChangesTreeView.h"

#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/history/ChangesTreeModel.h"
#include "app/history/widgets/ChangeBadgeCell.h"
#include "app/history/widgets/ChangeCell.h"
#include "app/history/widgets/ChangesMenu.h"
#include "app/layouts/widgets/TreeCells.h"
#include "app/model/ComparisonModel.h"

namespace kel {

ChangesTreeView::ChangesTreeView(ComparisonModel& comparison, Desktop& desktop, QWidget* parent)
    : QStackedWidget(parent), desktop_(desktop) {
    auto* busy = new QWidget(this);
    auto* busyColumn = new QVBoxLayout(busy);
    busyColumn->addStretch();
    auto* spinner = new QProgressBar(busy);
    // A minimum and maximum of 0 make Qt draw a moving busy bar instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    spinner->setAccessibleName(QStringLiteral("Building the folder tree"));
    busyColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    busyColumn->addStretch();
    addWidget(busy);

    tree_ = new QTreeView(this);
    tree_->setAccessibleName(QStringLiteral("Changes by folder"));
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setAlternatingRowColors(true);
    tree_->setUniformRowHeights(true);
    tree_->setIndentation(14);
    tree_->setWordWrap(false);
    // The doubleClicked handler below toggles folders itself; with Qt's own expansion left on, one
    // double click would toggle twice and end where it began.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->header()->setSectionsMovable(false);
    // The last column (Previous Path) takes the room the others leave.
    tree_->header()->setStretchLastSection(true);
    tree_->header()->setMinimumSectionSize(40);
    // A view doesn't own its delegates, so the tree is made their parent. The two column delegates
    // below take precedence over this one in their columns.
    tree_->setItemDelegate(new ChangeCell(tree_));
    tree_->setItemDelegateForColumn(ChangesTreeModel::nameColumn, new TreeNameCell(tree_));
    tree_->setItemDelegateForColumn(ChangesTreeModel::changeColumn, new ChangeBadgeCell(tree_));
    model_ = new ChangesTreeModel(comparison, tree_);
    tree_->setModel(model_);
    for (int c = 0; c < ChangesTreeModel::columnTotal; ++c)
        tree_->setColumnWidth(c, ChangesTreeModel::columnWidth(c));
    addWidget(tree_);
    // The model may already be waiting before its signal is connected, so the first page is chosen
    // here.
    setCurrentWidget(model_->isWaiting() ? busy : static_cast<QWidget*>(tree_));

    connect(model_, &ChangesTreeModel::waitingChanged, this, [this, busy] {
        setCurrentWidget(model_->isWaiting() ? busy : static_cast<QWidget*>(tree_));
    });
    connect(model_, &ChangesTreeModel::reloaded, this, [this] {
        for (const QModelIndex& folder : model_->autoExpansion()) tree_->expand(folder);
        tree_->scrollToTop();
    });
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        // A double click can land on any column, so the row is looked up through its first cell.
        const QModelIndex row = index.siblingAtColumn(0);
        if (model_->isFolder(row)) {
            tree_->setExpanded(row, !tree_->isExpanded(row));
            return;
        }
        const std::vector<int64_t> entries = model_->entryIndexes({row});
        if (ComparisonModel* comparison = model_->comparison(); comparison && !entries.empty())
            showChangeLater(*comparison, entries.front());
    });
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would stay with the old one.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ComparisonModel* comparison = model_->comparison();
        if (!comparison) return;
        comparison->setSelection(model_->entryIndexes(tree_->selectionModel()->selectedRows()));
        comparison->followSelection();
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &ChangesTreeView::showMenu);
}

void ChangesTreeView::scheduleUpdate(SizeUnit unit) {
    model_->scheduleUpdate(unit);
}

void ChangesTreeView::showMenu(const QPoint& at) {
    ComparisonModel* comparison = model_->comparison();
    if (!comparison) return;
    const QModelIndexList rows =
        changesMenuRows(tree_->indexAt(at), tree_->selectionModel()->selectedRows());
    QMenu menu(tree_);
    fillChangesMenu(menu, *comparison, desktop_, model_->entryIndexes(rows));
    // exec returns only once the menu has closed, so the menu can live on the stack.
    if (!menu.isEmpty()) menu.exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace kel

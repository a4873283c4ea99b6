// The tree layout's outline: a QTreeView over a TreeModel (row height 22,
// indentation 14, alternating rows, extended selection, movable and
// resizable columns, uniform row heights, no type-to-select, accessible
// name "Folders and files") whose keys, menu, double click and drags go to
// hooks its owner sets, as the file table's do.
//
// - A key the key handler takes goes no further. `*` and Shift+click on a
//   folder's arrow, Qt's ways to expand a whole subtree, go to the model's
//   budgeted branch expansion instead.
// - A right click on a row that is not selected selects it alone first.
// - A double click on a row (not below the last) goes to the activation
//   hook; it never toggles the row's expansion.
// - It is the model's TreeOutlineHost: expansion, selection and reveal.
//
// Threading: main thread.
#pragma once

#include <QTreeView>

#include <functional>

#include "app/layouts/TreeModel.h"

namespace kel {

class TreeOutlineView : public QTreeView, public TreeOutlineHost {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = TreeModel::kRowHeight;
    static constexpr int kIndentation = 14;

    explicit TreeOutlineView(QWidget* parent = nullptr);

    // Shows `model` (which outlives the view's use of it) and hosts it.
    void setTreeModel(TreeModel* model);
    TreeModel* treeModel() const { return model_; }

    std::function<bool(QKeyEvent* event)> keyHandler;
    std::function<void(const QPoint& globalPosition)> rowMenu;
    std::function<void(const QModelIndex& index)> activate;
    std::function<QMimeData*(const QModelIndexList& rows)> beginDrag;
    std::function<void()> endDrag;

    // Column 0 indexes of the selected rows, in display order.
    QModelIndexList selectedRowsInOrder() const;

    // TreeOutlineHost
    bool isExpanded(const QModelIndex& index) const override;
    void expand(const QModelIndex& index) override;
    QModelIndexList selectedRows() const override;
    void selectRows(const QModelIndexList& rows) override;
    void reveal(const QModelIndex& index) override;
    void refreshShownRows() override;

    void keyboardSearch(const QString&) override {}

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

  private:
    TreeModel* model_ = nullptr;
};

}  // namespace kel

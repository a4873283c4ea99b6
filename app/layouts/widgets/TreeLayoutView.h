// The tree layout of the open list: the outline (TreeOutlineView) over a
// TreeModel, its columns bound by a TableColumnsController in tree mode (a
// header click sorts the list through applyUserSort), the tree's painters
// per column, and the row commands of a RowActions.
//
// The view follows the list's version and sort and the column store's
// layout, reading "SizeFormat" each time, and hands them to the model as
// one pending input per event-loop turn. The outline's selection writes
// the list's selection (rows) and selectedFolders (every folder selected);
// a check box acts on the whole selection when its row is in it.
//
// The window makes one per open list; the list, the column store and the
// folder access outlive it. Threading: main thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/layouts/TreeModel.h"
#include "app/layouts/widgets/TreeOutlineView.h"
#include "app/table/PreviewController.h"
#include "app/table/RowActions.h"

namespace kel {

class ColumnLayoutStore;
class Preferences;
class ScopedAccess;
class TableColumnsController;
struct LayoutInputs;

class TreeLayoutView : public QWidget {
    Q_OBJECT

  public:
    TreeLayoutView(ListViewModel& list, ColumnLayoutStore& columns, Preferences& preferences,
                   FolderAccess* folderAccess, TreeModel::Services services = {},
                   QWidget* parent = nullptr);
    ~TreeLayoutView() override;

    // The window's factory of the tree layout.
    static QWidget* make(const LayoutInputs& inputs, QWidget* parent);

    TreeModel& model() { return *model_; }
    TreeOutlineView* outline() const { return outline_; }
    TableColumnsController& columns() { return *columns_; }

    // Gives the outline's keys, row menu, double click and preview to
    // `actions` (which outlives the view or is its child).
    void setRowActions(RowActions* actions);
    RowActions* rowActions() const { return rowActions_; }

    // The targets of the selected rows in display order.
    RowTargets selectedTargets() const;
    void togglePreview();
    void updateInputs();
    TreeInputs currentInputs() const;

  private:
    void selectionChangedByUser();
    QModelIndexList checkTargets(const QModelIndex& index) const;
    QMimeData* beginDrag(const QModelIndexList& rows);
    void endDrag();
    void applyPainters();

    ListViewModel& list_;
    ColumnLayoutStore& columnStore_;
    Preferences& preferences_;
    FolderAccess* folderAccess_;
    std::unique_ptr<TreeModel> model_;
    TableColumnsController* columns_ = nullptr;
    TreeOutlineView* outline_ = nullptr;
    QPointer<RowActions> rowActions_;
    PreviewController preview_;
    RowTargets previewTargets_;
    std::unique_ptr<ScopedAccess> dragAccess_;
};

}  // namespace kel

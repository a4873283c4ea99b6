// The changes as a tree of folders: a QTreeView over a ChangesTreeModel,
// six fixed columns (the name with the folder's counts as its badge, the
// change's badge, the size change, size, date, previous path), indented 14
// px a level. After every reload the folders of the model's automatic
// expansion open. A busy indicator stands in while a filtering's tree is
// being built.
//
// Selecting rows selects their changes in the comparison (folders are left
// out) and follows a single one in the open list; a double click opens or
// closes a folder and shows a change in its list; the context menu is the
// changes' menu (ChangesMenu.h) for the clicked row or the selection.
//
// Threading: main thread.
#pragma once

#include <QStackedWidget>

#include "model/SizeUnit.h"

class QTreeView;

namespace kel {

class ChangesTreeModel;
class ComparisonModel;
class Desktop;

class ChangesTreeView : public QStackedWidget {
    Q_OBJECT

  public:
    ChangesTreeView(ComparisonModel& comparison, Desktop& desktop, QWidget* parent = nullptr);

    void scheduleUpdate(SizeUnit unit);

    QTreeView* tree() const { return tree_; }
    ChangesTreeModel* model() const { return model_; }

  private:
    void showMenu(const QPoint& at);

    Desktop& desktop_;
    QTreeView* tree_;
    ChangesTreeModel* model_;
};

}  // namespace kel

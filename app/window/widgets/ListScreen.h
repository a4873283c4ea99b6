// What the detail column shows while a list is open: from top to bottom
// the banners that concern the list (the older-scan bar while read-only,
// else its change notice), the breadcrumb while a folder scope is set, the
// filter bar, a divider, the list in its layout, a divider and the status
// bar. Pieces of higher screens come from their factories and are left out
// while they have none.
//
// Threading: main thread. The model and the list must outlive it.
#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include "app/window/widgets/ListLayoutView.h"
#include "app/window/widgets/StatusBarView.h"

namespace kel {

class ListScreen : public QWidget {
    Q_OBJECT

  public:
    ListScreen(AppModel& app, ListViewModel& list, const WindowViews& views,
               QWidget* parent = nullptr);

    ListViewModel& list() const { return list_; }
    ListLayoutView* layoutView() const { return layoutView_; }
    StatusBarView* statusBar() const { return statusBar_; }

  private:
    void rebuildBars();

    AppModel& app_;
    ListViewModel& list_;
    const WindowViews& views_;
    QVBoxLayout* stack_;
    QWidget* bars_;
    ListLayoutView* layoutView_;
    StatusBarView* statusBar_;
};

}  // namespace kel

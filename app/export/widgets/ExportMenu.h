// The toolbar's export control: a button "Export" with a menu of one-step
// exports, one item per format ("Excel Workbook…" ... "PDF…"), then "Copy
// List" and "Export Files to Folder…". The whole control is disabled while
// a job runs and while the open list has no rows (or its totals are not
// known yet).
//
// The button itself opens the export sheet; its arrow opens the menu.
//
// Threading: main thread.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include "app/model/AppModel.h"

namespace kel {

class ExportMenu : public QToolButton {
    Q_OBJECT
  public:
    static constexpr const char* kToolTip =
        "Export the list: choose the format and options. The arrow exports in one step.";

    ExportMenu(AppModel& app, ListViewModel& list, QWidget* parent = nullptr);

    QMenu* exportMenu() const { return menu_; }
    // Whether the control is enabled for this state.
    static bool isEnabledFor(bool jobRuns, const std::optional<ViewTotals>& totals);

  private:
    void updateEnabled();

    AppModel& app_;
    QPointer<ListViewModel> list_;
    QMenu* menu_;
    QAction* copyFiles_ = nullptr;
};

}  // namespace kel

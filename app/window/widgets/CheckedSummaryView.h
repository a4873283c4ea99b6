// The status bar's summary of the checked rows, shown while any is
// checked: a divider, "N checked" with the checked-square icon and its
// help, "Export Checked…", the "More" menu (built when it opens: a new
// list, removal from the list, the Trash) and the "Uncheck All" icon button.
// Items are centred with 6 px between them; its texts stay on one line, so
// in a narrow bar the status bar's issue labels shrink first. What each
// item does is CheckedSummaryModel's; the export and the bulk actions run
// through the hooks the program fills.
//
// Threading: main thread. The model and the list must outlive it.
#pragma once

#include <QWidget>

#include "app/window/CheckedSummaryModel.h"

class QLabel;
class QMenu;
class QToolButton;

namespace kel {

class CheckedSummaryView : public QWidget {
    Q_OBJECT

  public:
    CheckedSummaryView(AppModel& app, ListViewModel& list, CheckedRowHooks hooks,
                       QWidget* parent = nullptr);

    QLabel* countLabel() const { return count_; }
    QToolButton* exportButton() const { return export_; }
    QToolButton* moreButton() const { return more_; }
    QToolButton* uncheckButton() const { return uncheck_; }
    // The "More" menu, filled for the list's state now (what opening it
    // does).
    QMenu* moreMenu();

  public slots:
    void refresh();

  private:
    AppModel& app_;
    ListViewModel& list_;
    CheckedRowHooks hooks_;
    QLabel* count_;
    QToolButton* export_;
    QToolButton* more_;
    QMenu* menu_;
    QToolButton* uncheck_;
};

}  // namespace kel

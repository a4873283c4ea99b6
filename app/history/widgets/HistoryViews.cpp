/*
 * Fills the window's view slots with factories, each returning a new widget under the parent it is
 * given. Two of them wrap their view in a small pane that also holds the helper object the view
 * works through. The panes exist for lifetime: the helper is a member, made before the view, and
 * the pane deletes the view itself before the helper goes.
 */
#include "app/history/widgets/HistoryViews.h"

#include "app/history/CompareMenu.h"
#include "app/history/ScanAgainWithMenu.h"
#include "app/history/widgets/ChangesExport.h"
#include "app/history/widgets/ChangesScreen.h"
#include "app/history/widgets/HistoryBar.h"
#include "app/history/widgets/ScanCoverageButton.h"
#include "app/history/widgets/SnapshotTitle.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kel {

namespace {

// The changes screen with the desktop it acts through, made before it and
// destroyed after it.
class ChangesPane : public QWidget {
  public:
    ChangesPane(AppModel& app, ComparisonModel& comparison, SizeUnit unit, QWidget* parent)
        : QWidget(parent) {
        setObjectName("changesPane");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        screen_ = new ChangesScreen(app, comparison, unit, desktop_, this);
        layout->addWidget(screen_);
        // Focus given to the pane goes on to the screen, so callers can treat the pane as the
        // screen itself.
        setFocusProxy(screen_);
    }
    // Members are destroyed before the QWidget base deletes its children. Left to the base, the
    // screen would still exist after desktop_, which it was given, had gone.
    ~ChangesPane() override { delete screen_; }

  private:
    SystemDesktop desktop_;
    ChangesScreen* screen_ = nullptr;
};

// The toolbar's export menu of the changes with the prompts its save panel
// goes through, made before it and destroyed after it.
class ToolbarChangesExport : public QWidget {
  public:
    // The prompts take this widget as their parent and are built in the initialiser list, so they
    // are ready when the body hands them to the menu.
    ToolbarChangesExport(AppModel& app, ComparisonModel& comparison, QWidget* parent)
        : QWidget(parent), prompts_(this) {
        setObjectName("changesExport");
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        menu_ = new ChangesExportMenu(app, comparison, prompts_, this);
        layout->addWidget(menu_);
        setFocusProxy(menu_);
    }
    // The same order as in ChangesPane: the menu has to go while prompts_ still exists.
    ~ToolbarChangesExport() override { delete menu_; }

  private:
    DialogPrompts prompts_;
    ChangesExportMenu* menu_ = nullptr;
};

}  // namespace

void installHistoryViews(WindowViews& views, AppModel& app) {
    views.changes = [](AppModel& model, ComparisonModel& comparison, SizeUnit unit,
                       QWidget* parent) -> QWidget* {
        return new ChangesPane(model, comparison, unit, parent);
    };
    views.changesExportMenu = [](AppModel& model, ComparisonModel& comparison,
                                 QWidget* parent) -> QWidget* {
        return new ToolbarChangesExport(model, comparison, parent);
    };
    // The title and coverage slots are not passed the model when called, so their factories keep
    // this pointer, which has to stay valid for as long as they can be called. The other factories
    // use the model they are handed.
    AppModel* model = &app;
    views.snapshotTitle = [model](const std::string& title, const std::string& subtitle,
                                  ListViewModel& list, std::vector<KelvaneInfo> snapshots,
                                  QWidget* parent) -> QWidget* {
        // The snapshots arrive by value, so the list can be moved on without another copy.
        return new SnapshotTitle(*model, title, subtitle, list, std::move(snapshots), parent);
    };
    views.olderScanBar = [](AppModel& app, ListViewModel& list, QWidget* parent) -> QWidget* {
        return new OlderScanBar(app, list, parent);
    };
    views.changeNoticeBar = [](AppModel& app, const ChangeNotice& notice,
                               QWidget* parent) -> QWidget* {
        return new ChangeNoticeBar(app, notice, parent);
    };
    // openSettings is copied into the factory here; assigning views.openSettings afterwards would
    // not reach the buttons it makes.
    views.coverageButton = [model, openSettings = views.openSettings](const CoverageInputs& inputs,
                                                                      QWidget* parent) -> QWidget* {
        return new ScanCoverageButton(*model, inputs, openSettings, parent);
    };
    views.sidebarHooks.compareMenu = &compareMenu;
    views.sidebarHooks.scanAgainWithMenu = &scanAgainWithMenu;
}

}  // namespace kel

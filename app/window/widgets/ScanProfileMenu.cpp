/*
 * Turns the list of profile menu items into actions and runs the chosen one through
 * runScanProfileMenuItem(). Opening the menu triggers rebuild(), so the actions reflect the
 * profiles at that moment.
 */
#include "app/window/widgets/ScanProfileMenu.h"

#include "app/window/ChooseFoldersToScan.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

ScanProfileMenu::ScanProfileMenu(AppModel& app, Prompts& prompts, std::string plainAction,
                                 std::function<void()> openSettings, QWidget* parent)
    : QMenu(parent),
      app_(app),
      prompts_(prompts),
      plainAction_(std::move(plainAction)),
      openSettings_(std::move(openSettings)) {
    setObjectName("scanProfileMenu");
    connect(this, &QMenu::aboutToShow, this, &ScanProfileMenu::rebuild);
    // Filled at once too, so the menu has its actions before it is first opened.
    rebuild();
}

void ScanProfileMenu::rebuild() {
    // Deletes the actions the menu owns, and their connections with them, so repeated rebuilds
    // don't pile up handlers.
    clear();
    for (const ScanProfileMenuItem& item : scanProfileMenuItems(app_.profiles(), plainAction_)) {
        if (item.kind == ScanProfileMenuItem::Kind::separator) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled);
        if (!item.symbol.empty()) action->setIcon(symbolIcon(item.symbol));
        // The item is captured by value because the loop's reference ends with the loop.
        connect(action, &QAction::triggered, this,
                [this, item] { runScanProfileMenuItem(item, app_, prompts_, openSettings_); });
    }
}

}  // namespace kel

#include "app/shell/widgets/CheckForUpdatesCommand.h"

namespace kel {

QAction* makeCheckForUpdatesAction(Updater& updater, QObject* parent) {
    auto* action = new QAction("Check for Updates\u2026", parent);
    action->setObjectName("checkForUpdates");
    action->setEnabled(updater.canCheckForUpdates());
    QObject::connect(&updater, &Updater::canCheckForUpdatesChanged, action, &QAction::setEnabled);
    QObject::connect(action, &QAction::triggered, &updater, &Updater::checkNow);
    return action;
}

}  // namespace kel

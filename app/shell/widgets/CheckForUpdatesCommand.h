// "Check for Updates…": an action that runs the updater's check and is
// enabled only while the updater can check (never, on this desktop, which
// has no update service). The menus place it after About.
//
// Threading: main thread. The updater outlives the action.
#pragma once

#include <QAction>

#include "app/shell/Updater.h"

namespace kel {

QAction* makeCheckForUpdatesAction(Updater& updater, QObject* parent);

}  // namespace kel

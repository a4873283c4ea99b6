// Turns a menu model into a QMenu: actions run their handlers, toggles show
// their check, separators and submenus in place. A destructive item is
// marked by the property "destructive" (for styles and tests).
//
// Threading: main thread.
#pragma once

#include <QMenu>

#include "app/window/MenuModel.h"

namespace kel {

QMenu* buildMenu(const MenuModel& model, QWidget* parent);
// Replaces the menu's items (a menu built when it opens, from aboutToShow).
void refillMenu(QMenu* menu, const MenuModel& model);

}  // namespace kel

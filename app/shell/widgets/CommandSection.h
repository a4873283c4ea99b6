// A run of a menu's actions kept in step with a menu model: made at the
// menu's end, it rebuilds its model on refresh() and updates its QActions
// in place (titles, enablement, checks, tips), so an action and its
// shortcut stay the same object while the model keeps its shape; when the
// shape changes (a submenu comes or goes) its actions are made anew in the
// same place. Items added to the menu later come after the section.
//
// A shortcut of the model is the action's own; it works while the menu is
// closed. An item's status tip is its tool tip. Choosing an item runs the
// handler of the model last built.
//
// Threading: main thread. The menu owns the section's actions.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

#include "app/window/MenuModel.h"

namespace kel {

class CommandSection : public QObject {
    Q_OBJECT

  public:
    CommandSection(QMenu* menu, std::function<MenuModel()> build, QObject* parent);

    void refresh();
    // The section's actions, separators included, in order.
    const std::vector<QAction*>& actions() const { return actions_; }

  private:
    void rebuild(const MenuModel& model);
    void update(const MenuModel& model);
    void run(size_t index);

    QPointer<QMenu> menu_;
    // An invisible action after the section: new actions go before it.
    QAction* end_;
    std::function<MenuModel()> build_;
    std::vector<QAction*> actions_;
    std::vector<MenuEntry::Kind> kinds_;
    std::vector<std::function<void()>> runs_;
};

}  // namespace kel

/*
 * Walks a menu model in order and appends an item for each entry, calling itself for submenus. A
 * new menu and a refilled one go through the same function and so get the same items. Titles, tool
 * tips and handlers are copied, so the model may be gone by the time the menu opens.
 */
#include "app/window/widgets/MenuBuilder.h"

namespace kel {

namespace {

void addMenuEntries(QMenu* menu, const MenuModel& model) {
    for (const MenuEntry& entry : model) {
        const QString title = QString::fromStdString(entry.title);
        switch (entry.kind) {
            case MenuEntry::Kind::separator:
                menu->addSeparator();
                break;
            case MenuEntry::Kind::submenu: {
                QMenu* sub = menu->addMenu(title);
                sub->setEnabled(entry.enabled);
                if (!entry.toolTip.empty())
                    sub->menuAction()->setToolTip(QString::fromStdString(entry.toolTip));
                addMenuEntries(sub, entry.children);
                break;
            }
            case MenuEntry::Kind::action: {
                QAction* action = menu->addAction(title);
                action->setEnabled(entry.enabled);
                if (entry.checkable) {
                    action->setCheckable(true);
                    action->setChecked(entry.checked);
                }
                if (!entry.toolTip.empty())
                    action->setToolTip(QString::fromStdString(entry.toolTip));
                if (entry.destructive) action->setProperty("destructive", true);
                // An entry without a handler still shows but does nothing. With the menu as
                // context, the connection ends when the menu is deleted.
                if (entry.run)
                    QObject::connect(action, &QAction::triggered, menu,
                                     [run = entry.run] { run(); });
                break;
            }
        }
    }
    // A QMenu doesn't show its actions' tool tips by default; each submenu sets this for itself in
    // its own call.
    menu->setToolTipsVisible(true);
}

}  // namespace

void refillMenu(QMenu* menu, const MenuModel& model) {
    menu->clear();
    addMenuEntries(menu, model);
}

// The parent owns the menu; with a null parent the caller has to delete it.
QMenu* buildMenu(const MenuModel& model, QWidget* parent) {
    auto* menu = new QMenu(parent);
    addMenuEntries(menu, model);
    return menu;
}

}  // namespace kel

/*
 * Turns the menu model's shown items into Qt actions, leaving the caller to pop the menu up.
 */
#include "app/table/widgets/RowMenuView.h"

namespace kel {

QMenu* makeRowMenu(const std::vector<RowMenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("rowMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const RowMenuItem* item : shownRowMenuItems(items)) {
        if (item->isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item->title));
        if (!item->key.empty()) {
            // Portable text reads the key the same way whatever the user's language, where native
            // text would depend on translated key names.
            action->setShortcut(QKeySequence::fromString(QString::fromStdString(item->key),
                                                         QKeySequence::PortableText));
            // Shown only: the table's key handling acts on the key.
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        action->setEnabled(item->enabled);
        // Only an enabled item with a callback is connected. The menu is the context, so the
        // connection ends when the menu deletes itself.
        if (item->enabled && item->action)
            QObject::connect(action, &QAction::triggered, menu, item->action);
    }
    return menu;
}

}  // namespace kel

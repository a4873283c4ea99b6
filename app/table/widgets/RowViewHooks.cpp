/*
 * Builds closures that carry a view's keys, right clicks and double clicks to the row actions. The
 * selection and the targets arrive through callbacks, so each step checks its weak pointers again
 * before going on.
 */
#include "app/table/widgets/RowViewHooks.h"

#include <QMenu>

#include "app/table/widgets/RowMenuView.h"

namespace kel {

RowViewHooks makeRowViewHooks(QPointer<RowActions> actions, QPointer<QWidget> view,
                              RowActions::SelectedRows selected,
                              std::function<std::optional<RowID>(int row)> rowAt) {
    RowViewHooks hooks;
    // With the actions gone it returns false, so the key counts as not handled.
    hooks.keyHandler = [actions, selected](QKeyEvent* event) {
        if (!actions) return false;
        return actions->handleKey(event->key(), event->modifiers(), selected);
    };
    hooks.rowMenu = [actions, view, selected](const QPoint& globalPosition) {
        if (!actions) return;
        selected([actions, view, globalPosition](RowTargetPages rows) {
            // An empty selection ends here, before any menu rows are asked for; the second check
            // further in covers what may vanish while they are fetched.
            if (!actions || !view || rows.empty()) return;
            actions->menuRows(std::move(rows),
                              [actions, view, globalPosition](RowActions::MenuRows menu) {
                                  if (!actions || !view || menu.firstPage.empty()) return;
                                  QMenu* popup = makeRowMenu(actions->buildRowMenu(menu), view);
                                  // popup returns at once, and the menu deletes itself on closing,
                                  // so nothing here keeps it.
                                  popup->popup(globalPosition);
                              });
        });
    };
    hooks.activate = [actions, rowAt = std::move(rowAt)](int row) {
        if (!actions) return;
        const std::optional<RowID> id = rowAt(row);
        if (!id) return;
        actions->targetsOf({*id}, [actions](RowTargets targets) {
            if (actions && !targets.empty()) actions->activate(targets.front());
        });
    };
    return hooks;
}

}  // namespace kel

/*
 * Connects removals and their undo to the window's stack, which is held weakly throughout because
 * it can go before the row actions do. A removal reaches the stack as a command that owns its undo
 * entry, and the stack then drives that entry. The gate works on the two actions alone and leaves
 * the stack's contents untouched.
 */
#include "app/table/widgets/RowActionHooks.h"

#include <QAction>

#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"

namespace kel {

RowActionHooks& RowActionHooks::shared() {
    static RowActionHooks hooks;
    return hooks;
}

// The base class is initialised before the member, so the action name is read while `entry` still
// holds the object.
RemovalCommand::RemovalCommand(std::unique_ptr<RemovalUndo> entry)
    : QUndoCommand(QString::fromStdString(entry->actionName())), entry_(std::move(entry)) {
    // The entry is both sender and context, and this command owns it, so the connection can't
    // outlive the captured `this`.
    QObject::connect(entry_.get(), &RemovalUndo::becameObsolete, entry_.get(),
                     [this] { setObsolete(true); });
}

void RemovalCommand::undo() {
    entry_->undo();
}

void RemovalCommand::redo() {
    // QUndoStack::push runs redo at once; the removal has already run.
    if (!pushed_) {
        pushed_ = true;
        return;
    }
    entry_->redo();
}

RowActions* makeRowActions(AppModel& app, ListViewModel& list, QObject* parent,
                           RowActionHooks& hooks) {
    RowActionServices services;
    services.prompts = hooks.prompts;
    services.desktop = hooks.desktop;
    QPointer<QUndoStack> stack = hooks.undoStack;
    // Without a stack at this point pushUndo stays empty. If the stack goes later, the callback
    // drops the entry, which frees it.
    if (stack)
        services.pushUndo = [stack](std::unique_ptr<RemovalUndo> entry) {
            if (stack) stack->push(new RemovalCommand(std::move(entry)));
        };
    return new RowActions(app, list, std::move(services), parent);
}

void gateUndoWhileScanning(AppModel& app, QUndoStack& stack, QAction* undo, QAction* redo) {
    QPointer<QAction> weakUndo(undo), weakRedo(redo);
    QPointer<QUndoStack> weakStack(&stack);
    QPointer<AppModel> weakApp(&app);
    auto apply = [weakUndo, weakRedo, weakStack, weakApp] {
        if (!weakStack || !weakApp) return;
        ListViewModel* list = weakApp->openList();
        const bool scanning = list && list->isScanning();
        if (weakUndo) weakUndo->setEnabled(!scanning && weakStack->canUndo());
        if (weakRedo) weakRedo->setEnabled(!scanning && weakStack->canRedo());
    };
    // After the stack's own connections, so this decides last.
    QObject::connect(&stack, &QUndoStack::canUndoChanged, undo, apply);
    QObject::connect(&stack, &QUndoStack::canRedoChanged, redo, apply);
    // Shared by the copies of watchList so that each run can disconnect the list watched before;
    // otherwise a list no longer open would go on triggering updates.
    auto watched = std::make_shared<QMetaObject::Connection>();
    auto watchList = [weakApp, apply, watched, undo] {
        QObject::disconnect(*watched);
        if (!weakApp) return;
        if (ListViewModel* list = weakApp->openList())
            *watched = QObject::connect(list, &ListViewModel::isScanningChanged, undo, apply);
        apply();
    };
    QObject::connect(&app, &AppModel::openListChanged, undo, watchList);
    // Sets the starting state and watches a list that is already open, since openListChanged tells
    // only of later changes.
    watchList();
}

}  // namespace kel

// Where the layouts' row actions meet the main window: the window's undo
// stack (removals go on it), its prompts and its desktop, registered by
// the program while the window lives. makeRowActions makes a RowActions
// for a layout (or for one command) wired to them.
//
// While the open list scans, Undo and Redo are disabled (gateUndoWhile-
// Scanning): undoing then would use up the entry without acting.
//
// Threading: main thread.
#pragma once

#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

#include <memory>

#include "app/table/RowActions.h"

class QAction;

namespace kel {

class AppModel;

struct RowActionHooks {
    QPointer<QUndoStack> undoStack;
    Prompts* prompts = nullptr;
    Desktop* desktop = nullptr;

    static RowActionHooks& shared();
};

// One removal on a QUndoStack. Pushing it does not remove again: the rows
// are already out when it is pushed. An entry whose write failed becomes
// obsolete and leaves the stack when it is next reached.
class RemovalCommand : public QUndoCommand {
  public:
    explicit RemovalCommand(std::unique_ptr<RemovalUndo> entry);
    void undo() override;
    void redo() override;
    RemovalUndo& entry() { return *entry_; }

  private:
    std::unique_ptr<RemovalUndo> entry_;
    bool pushed_ = false;
};

RowActions* makeRowActions(AppModel& app, ListViewModel& list, QObject* parent,
                           RowActionHooks& hooks = RowActionHooks::shared());

// Keeps `undo` and `redo` disabled while the open list scans, else as the
// stack allows.
void gateUndoWhileScanning(AppModel& app, QUndoStack& stack, QAction* undo, QAction* redo);

}  // namespace kel

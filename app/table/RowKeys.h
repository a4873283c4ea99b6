// The keys every file layout answers the same way, decided from the key
// and its modifiers alone (the keypad flag masked off, so the keypad's
// arrows count as arrows):
//   Ctrl+Up        the enclosing folder becomes the scope
//   Ctrl+Down      open the selection (one folder: it becomes the scope)
//   Space          preview (no modifier)
//   Backspace or Delete (no modifier)  remove from the list
//   Ctrl+Backspace move to the Trash
// Anything else, Ctrl+Delete and Shift+Space included, is not handled and
// reaches the view.
#pragma once

#include <Qt>

namespace kel {

enum class RowKeyAction { none, enclosingFolder, activate, preview, remove, moveToBin };

RowKeyAction rowKeyAction(int key, Qt::KeyboardModifiers modifiers);

}  // namespace kel

/*
 * Turns a key press into one row action by a single switch, with the result none for a key or
 * modifier mix it has no case for.
 */
#include "app/table/RowKeys.h"

namespace kel {

RowKeyAction rowKeyAction(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    // Both tests compare the whole modifier set, so Ctrl+Shift+Down is neither and gives none.
    const bool none = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    switch (key) {
        case Qt::Key_Up:
            return ctrl ? RowKeyAction::enclosingFolder : RowKeyAction::none;
        case Qt::Key_Down:
            return ctrl ? RowKeyAction::activate : RowKeyAction::none;
        case Qt::Key_Space:
            return none ? RowKeyAction::preview : RowKeyAction::none;
        case Qt::Key_Backspace:
            if (none) return RowKeyAction::remove;
            return ctrl ? RowKeyAction::moveToBin : RowKeyAction::none;
        case Qt::Key_Delete:
            return none ? RowKeyAction::remove : RowKeyAction::none;
        default:
            return RowKeyAction::none;
    }
}

}  // namespace kel

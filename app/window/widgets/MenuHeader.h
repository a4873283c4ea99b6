// A menu's section header: its title on a line of its own, in the muted
// text colour, with room above and below it and indented as the items'
// texts are, so it is never pressed against the menu's edge (the style's
// own section line is exactly one text line high and starts at the frame).
// The header is disabled, so it can't be chosen with the keyboard; its
// text keeps the muted colour all the same, and takes it again from the
// menu's palette when that changes (a switch to a dark palette).
//
// Threading: main thread.
#pragma once

#include <QtGlobal>

QT_FORWARD_DECLARE_CLASS(QAction)
QT_FORWARD_DECLARE_CLASS(QMenu)
QT_FORWARD_DECLARE_CLASS(QString)

namespace kel {

// Appends the header to `menu`; the action's widget is a QLabel named
// "menuHeader".
QAction* addMenuHeader(QMenu* menu, const QString& title);

}  // namespace kel

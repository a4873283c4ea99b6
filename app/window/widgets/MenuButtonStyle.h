// Drop-down buttons: a QToolButton whose menu opens on a click (instant
// popup) draws its arrow in a corner of the face, over the label's last
// letter ("Keep One⌄"). giveMenuArrowRoom gives such a button a style that
// makes it wider by the arrow and draws the arrow beside the label, as a
// pop-up button shows it; everything else the button draws as before.
//
// Threading: main thread.
#pragma once

#include <QtGlobal>

QT_FORWARD_DECLARE_CLASS(QToolButton)

namespace kel {

void giveMenuArrowRoom(QToolButton* button);

}  // namespace kel

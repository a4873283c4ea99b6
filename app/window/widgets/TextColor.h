// One colour for a widget's text: a label's (WindowText) and an editor's or
// list's (Text) alike, as set through its palette so it follows the widget
// into its children.
//
// Secondary text (a subtitle, the status bar's totals) is drawn in a mix of
// the palette's WindowText and Window that keeps a contrast of at least
// 4.5:1 on the window in light and dark palettes alike; a widget made to
// show it takes the mix again whenever the palette it inherits changes.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace kel {

void setTextColor(QWidget* widget, const QColor& color);

// Two thirds of the way from `palette`'s Window to its WindowText.
QColor mutedTextColor(const QPalette& palette);

// `widget`'s WindowText and ButtonText in the muted colour of the palette
// it inherits, now and after every palette change (a switch to a dark
// palette included).
void showMutedText(QWidget* widget);

}  // namespace kel

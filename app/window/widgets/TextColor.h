// One colour for a widget's text: a label's (WindowText) and an editor's or
// list's (Text) alike, as set through its palette so it follows the widget
// into its children.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QWidget>

namespace kel {

void setTextColor(QWidget* widget, const QColor& color);

}  // namespace kel

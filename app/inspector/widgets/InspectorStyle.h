// The inspector's text styles, all relative to the widget's own font so
// they follow the desktop's: headline (semibold), callout (the base font),
// caption (smaller) and the section titles' subheadline (smaller,
// semibold); and the secondary colour, the palette's placeholder text.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <string>

#include "model/ShownText.h"

namespace kel {

enum class InspectorFont { headline, callout, caption, subheadline, largeTitle };

void applyInspectorFont(QWidget* widget, InspectorFont style);
void makeSecondary(QWidget* widget);

// UTF-8 as a QString, formatting characters written out (ShownText.h).
inline QString inspectorText(const std::string& utf8) {
    return QString::fromStdString(visibleFormatting(utf8));
}

// A plain label in a style, optionally secondary.
QLabel* inspectorLabel(const QString& text, InspectorFont style, bool secondary, QWidget* parent);

}  // namespace kel

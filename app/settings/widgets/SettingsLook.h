// What the settings tabs share in their look: the secondary text colour
// and the small callout font of footers, monospaced digits, and the icons
// of the settings window (the window's table first, then the tab's own
// symbols with bundled fallbacks).
//
// Threading: main thread.
#pragma once

#include <QIcon>
#include <QLabel>

#include <string_view>

namespace kel {

// A label in the secondary colour, word-wrapped when `wrap`.
QLabel* secondaryLabel(const QString& text, QWidget* parent, bool wrap = false);
// The callout size: one point below the widget's font.
void useCalloutFont(QWidget* widget);
// Digits of equal width.
void useMonospacedDigits(QWidget* widget);
QIcon settingsIcon(std::string_view symbol);
// The same drawn in `color` (the palette's text colour for bars and tabs,
// so the light and the dark theme both show it), at 16 points.
QIcon tintedSettingsIcon(std::string_view symbol, const QColor& color);

}  // namespace kel

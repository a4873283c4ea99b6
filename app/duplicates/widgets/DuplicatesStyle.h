// The type sizes and colours the duplicates screen's views share, derived
// from the widget's font and palette so light and dark themes both read:
// caption, callout and title-2 sizes; the secondary and tertiary text
// colours; the red of copies marked for the Trash; the faint fill of a
// thumbnail's placeholder.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <string>

class QWidget;

#include "app/window/widgets/TextColor.h"

namespace kel {

QFont captionFont(const QFont& base);
QFont calloutFont(const QFont& base);
QFont title2Font(const QFont& base);

QColor secondaryTextColor(const QPalette& palette);
QColor tertiaryTextColor(const QPalette& palette);
QColor markedRed(const QPalette& palette);
// The positive tint of the copy that stays.
QColor keptGreen(const QPalette& palette);
QColor placeholderFill(const QPalette& palette);

// The screen's texts are UTF-8.
inline QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace kel

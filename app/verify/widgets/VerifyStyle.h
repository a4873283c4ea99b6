// The Verify Files window's text styles and derived colours, all from the
// widget's own font and palette so they follow the desktop's theme:
// headline and body-semibold (semibold), callout and caption (smaller),
// and the secondary, tertiary and quaternary shades of the window text
// used for detail text, idle symbols and card fills.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <string>

namespace kel {

enum class VerifyTextStyle {
    body,
    bodySemibold,
    headline,
    callout,
    calloutSemibold,
    caption,
    captionBold,
    calloutMedium,
    // Larger semibold titles, largest first (the window's header, the ring's
    // percentage and the tiles' counts, the summary title).
    title2Semibold,
    title3Semibold
};

QFont verifyFont(const QFont& base, VerifyTextStyle style);

QColor secondaryColor(const QPalette& palette);
QColor tertiaryColor(const QPalette& palette);
QColor quaternaryColor(const QPalette& palette);
// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

// The window's texts are UTF-8 from the QtCore side.
inline QString qText(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace kel

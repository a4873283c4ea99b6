// The intro tour's colours and type. The tour's own pages take their text
// colours from the palette (primary is the window text, secondary and
// tertiary the same at lower opacity) over a fixed background chosen by
// the palette's lightness; the pictures' card is always dark, so its
// colours are the dark scheme's whatever the palette. Sizes are in
// device-independent pixels, one per point.
//
// Threading: main thread (fonts and colours of the application).
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "app/onboarding/PictureTint.h"

namespace kel {

// The tour's accent: sRGB (0.165, 0.42, 0.89).
QColor introAccent();
// The tour's background for a palette (by its window colour's lightness).
QColor introBackground(const QPalette& palette);

// The tour's text colours on a palette.
enum class IntroInk { primary, secondary, tertiary, accent };
QColor introInk(const QPalette& palette, IntroInk ink);

// The pictures' colours, in the dark scheme.
namespace card {
QColor background();           // sRGB (0.118, 0.118, 0.125)
QColor primary();              // white at 85 %
QColor secondary();            // white at 55 %
QColor tertiary();             // white at 25 %
QColor white(double opacity);  // a neutral fill
QColor black(double opacity);
QColor tint(PictureTint tint);  // the system colours, and the accent
QColor divider();               // a divider at 40 % opacity
}  // namespace card

// `colour` with its opacity multiplied by `opacity`.
QColor faded(QColor colour, double opacity);

// The system font at `pixels`, `weight`, with extra `kerning` between
// letters (negative tightens).
QFont introFont(double pixels, QFont::Weight weight = QFont::Normal, double kerning = 0);

// The text styles of the pictures.
enum class TextStyle { caption, caption2, callout, title2, title3 };
QFont textStyle(TextStyle style, QFont::Weight weight = QFont::Normal);

}  // namespace kel

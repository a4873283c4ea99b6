// The colour of each file kind, as the kinds bars draw it: one fixed hue
// per kind (grey, teal, purple, pink, blue, orange, red, brown in kind
// order), made lighter on a dark palette so both themes read.
#pragma once

#include <QColor>
#include <QPalette>

#include "model/FileKind.h"

namespace kel {

QColor fileKindColor(FileKind kind, const QPalette& palette);

// A palette whose window is darker than its text.
bool isDarkPalette(const QPalette& palette);

}  // namespace kel

/*
 * Derives the fonts and colours of the duplicates views from a base font or palette that the
 * caller passes in. The functions keep no state, so a caller has to ask again, and apply the
 * result again, after a theme or font change.
 */
#include "app/duplicates/widgets/DuplicatesStyle.h"

#include <QWidget>

#include <algorithm>

#include "app/table/widgets/FileKindColor.h"

namespace kel {

namespace {

// A font sized in pixels reports a point size of -1, so the pixel size is scaled instead, rounded
// and kept at 6 or more: 13 px × 0.85 = 11.05 gives 11 px. Point sizes stay fractional.
QFont scaled(const QFont& base, double factor) {
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(6, int(font.pixelSize() * factor + 0.5)));
    return font;
}

}  // namespace

QFont captionFont(const QFont& base) {
    return scaled(base, 0.85);
}

QFont calloutFont(const QFont& base) {
    return scaled(base, 0.94);
}

QFont title2Font(const QFont& base) {
    return scaled(base, 1.55);
}

QColor secondaryTextColor(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

QColor tertiaryTextColor(const QPalette& palette) {
    // Fainter than the secondary colour, whatever opacity that has.
    QColor color = palette.color(QPalette::PlaceholderText);
    // Multiplying keeps the order of the two colours: an alpha of 0.5 becomes 0.35.
    color.setAlphaF(color.alphaF() * 0.7f);
    return color;
}

QColor markedRed(const QPalette& palette) {
    return isDarkPalette(palette) ? QColor(0xf6, 0x61, 0x51) : QColor(0xc0, 0x1c, 0x28);
}

QColor keptGreen(const QPalette& palette) {
    return isDarkPalette(palette) ? QColor(0x57, 0xe3, 0x89) : QColor(0x1a, 0x7f, 0x37);
}

QColor placeholderFill(const QPalette& palette) {
    // Taken from the text colour, so the tint darkens a light theme and lightens a dark one.
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(0.07f);
    return color;
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Starts from the widget's current palette so that its other roles stay as they are.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace kel

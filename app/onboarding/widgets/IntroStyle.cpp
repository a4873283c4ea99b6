/*
 * Turns palettes, tints and text styles into the QColor and QFont values the tour draws with. Page
 * colours are computed from the palette passed in, while those in the card namespace ignore it;
 * introAccent serves both sides, so one edit changes the accent in each. Nothing is cached here:
 * fonts start from the application's font at each call, so a font change shows only in fonts made
 * afterwards.
 */
#include "app/onboarding/widgets/IntroStyle.h"

#include <QApplication>

#include "app/onboarding/IntroBackground.h"

namespace kel {

QColor introAccent() {
    return QColor::fromRgbF(0.165f, 0.42f, 0.89f);
}

QColor introBackground(const QPalette& palette) {
    // Only the window colour's lightness, from 0 to 255, is passed on; its hue has no effect.
    const SrgbColor c = introBackgroundColor(palette.color(QPalette::Window).lightness());
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

QColor faded(QColor colour, double opacity) {
    // Multiplies instead of replacing, so a colour already at 0.5 faded by 0.6 ends at 0.3.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QColor introInk(const QPalette& palette, IntroInk ink) {
    const QColor text = palette.color(QPalette::WindowText);
    switch (ink) {
        case IntroInk::primary:
            return text;
        case IntroInk::secondary:
            return faded(text, 0.6);
        case IntroInk::tertiary:
            return faded(text, 0.38);
        case IntroInk::accent:
            return introAccent();
    }
    return text;
}

namespace card {

QColor background() {
    return QColor::fromRgbF(0.118f, 0.118f, 0.125f);
}
QColor primary() {
    return white(0.85);
}
QColor secondary() {
    return white(0.55);
}
QColor tertiary() {
    return white(0.25);
}
QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}
QColor black(double opacity) {
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}
QColor divider() {
    // The tertiary white's 25 % taken at 40 % gives white at 10 %.
    return white(0.25 * 0.4);
}

QColor tint(PictureTint tint) {
    switch (tint) {
        case PictureTint::red:
            return QColor(255, 69, 58);
        case PictureTint::yellow:
            return QColor(255, 214, 10);
        case PictureTint::green:
            return QColor(50, 215, 75);
        case PictureTint::cyan:
            return QColor(100, 210, 255);
        case PictureTint::purple:
            return QColor(191, 90, 242);
        case PictureTint::blue:
            return QColor(10, 132, 255);
        case PictureTint::pink:
            return QColor(255, 55, 95);
        case PictureTint::orange:
            return QColor(255, 159, 10);
        case PictureTint::accent:
            return introAccent();
    }
    return introAccent();
}

}  // namespace card

QFont introFont(double pixels, QFont::Weight weight, double kerning) {
    QFont font = QApplication::font();
    // QFont takes whole pixel sizes, so 10.5 becomes 11: caption ends up one pixel larger than
    // caption2, which stays at 10.
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    font.setKerning(true);
    // With a kerning of 0 the application font's own letter spacing is kept.
    if (kerning != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    return font;
}

QFont textStyle(TextStyle style, QFont::Weight weight) {
    switch (style) {
        case TextStyle::caption:
            return introFont(10.5, weight);
        case TextStyle::caption2:
            return introFont(10, weight);
        case TextStyle::callout:
            return introFont(12, weight);
        case TextStyle::title2:
            return introFont(17, weight);
        case TextStyle::title3:
            return introFont(15, weight);
    }
    return introFont(12, weight);
}

}  // namespace kel

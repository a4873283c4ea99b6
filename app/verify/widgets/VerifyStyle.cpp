/*
 * Derives fonts and shades from the font and palette passed in and keeps no state, so a caller
 * picks up a new theme by asking again. Sizes are factors of the base font's point size, and the
 * shades are the window text with its alpha scaled down, so they blend with what lies behind them.
 */
#include "app/verify/widgets/VerifyStyle.h"

namespace kel {

QFont verifyFont(const QFont& base, VerifyTextStyle style) {
    QFont font = base;
    // pointSizeF() is -1 for a font sized in pixels; the factors then work from 10 points, making
    // a callout 9.2. Styles that change only the weight keep the pixel size.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    switch (style) {
        case VerifyTextStyle::body:
            break;
        case VerifyTextStyle::bodySemibold:
        case VerifyTextStyle::headline:
            font.setWeight(QFont::DemiBold);
            break;
        case VerifyTextStyle::callout:
            font.setPointSizeF(size * 0.92);
            break;
        case VerifyTextStyle::calloutSemibold:
            font.setPointSizeF(size * 0.92);
            font.setWeight(QFont::DemiBold);
            break;
        case VerifyTextStyle::caption:
            font.setPointSizeF(size * 0.84);
            break;
        case VerifyTextStyle::captionBold:
            font.setPointSizeF(size * 0.84);
            font.setWeight(QFont::Bold);
            break;
        case VerifyTextStyle::calloutMedium:
            font.setPointSizeF(size * 0.92);
            font.setWeight(QFont::Medium);
            break;
        case VerifyTextStyle::title2Semibold:
            font.setPointSizeF(size * 1.55);
            font.setWeight(QFont::DemiBold);
            break;
        case VerifyTextStyle::title3Semibold:
            font.setPointSizeF(size * 1.3);
            font.setWeight(QFont::DemiBold);
            break;
    }
    return font;
}

QColor withOpacity(QColor color, qreal opacity) {
    // Scales the alpha already there: 0.5 at opacity 0.6 becomes 0.3.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor secondaryColor(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), 0.6);
}

QColor tertiaryColor(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), 0.35);
}

QColor quaternaryColor(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), 0.16);
}

}  // namespace kel

// The contrast of two colours as the web's accessibility guidelines measure
// it, for tests that check text and icons stand out from what is under
// them. Header only; any thread.
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace kel::testing {

// From 1 (the same luminance) to 21 (black on white); 4.5 is the guidelines'
// floor for body text, 3 for icons and large text.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace kel::testing

/*
 * Picks one of two fixed colours by a single threshold: 127 is still dark, 128 is light.
 */
#include "app/onboarding/IntroBackground.h"

namespace kel {

bool isDarkLightness(int windowLightness) {
    return windowLightness < 128;
}

SrgbColor introBackgroundColor(int windowLightness) {
    if (isDarkLightness(windowLightness)) return {0.086, 0.086, 0.090};
    return {0.961, 0.953, 0.937};
}

}  // namespace kel

/*
 * Sets up three independent tracks, each going from 0 to 1, in the constructor and afterwards only
 * samples them. A frame therefore depends on the time passed in alone, and instants can be asked
 * for in any order. The texts and tints come from constant tables shared by all instances.
 */
#include "app/onboarding/DuplicatesTimeline.h"

#include <algorithm>

namespace kel {

const std::array<const char*, DuplicatesTimeline::kCopies>& DuplicatesTimeline::locations() {
    static const std::array<const char*, kCopies> locations = {"Photos/2026", "Backup/Phone",
                                                               "Desktop"};
    return locations;
}

const std::array<DuplicatesPictureBadge, DuplicatesTimeline::kCopies>&
DuplicatesTimeline::badges() {
    static const std::array<DuplicatesPictureBadge, kCopies> badges = {{
        {"Keep", "checkmark", PictureTint::green},
        {"Trash", "trash", PictureTint::red},
        {"Trash", "trash", PictureTint::red},
    }};
    return badges;
}

DuplicatesTimeline::DuplicatesTimeline(bool reduceMotion) {
    // Reduced motion replaces the start as well as the motion; with the start left at 0.95, say,
    // the badges would still come in late.
    auto step = [reduceMotion](Track& track, double start, Motion motion) {
        track.to(reduceMotion ? 0 : start, 1, reduceMotion ? Motion::immediate() : motion);
    };
    step(spread_, 0.35, Motion::spring(0.7, 0.82));
    step(badges_, 0.95, Motion::spring(0.6, 0.82));
    step(summary_, 1.35, Motion::spring(0.6, 0.82));
}

DuplicatesTimeline::Frame DuplicatesTimeline::at(double seconds) const {
    return {spread_.at(seconds), badges_.at(seconds), summary_.at(seconds)};
}

double DuplicatesTimeline::end() const {
    // Takes the latest of the three ends, so retiming one phase needs no change here.
    return std::max({spread_.end(), badges_.end(), summary_.end()});
}

}  // namespace kel

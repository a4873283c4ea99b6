// The duplicates picture of the tour's fourth feature page: three copies
// of one photo lying as a fanned stack spread out side by side, then the
// decision badges ("Keep", "Trash", "Trash") pop up under them, then the
// summary of the space to free. With reduced motion the end state shows
// at once. Mock data only.
//
// Threading: any thread; plain values.
#pragma once

#include <array>

#include "app/onboarding/PictureTint.h"
#include "app/onboarding/Track.h"

namespace kel {

struct DuplicatesPictureBadge {
    const char* text;
    const char* symbol;
    PictureTint tint;
};

class DuplicatesTimeline {
  public:
    static constexpr int kCopies = 3;
    static constexpr const char* kFileName = "IMG_2041.HEIC";
    static constexpr const char* kSummary = "2.4 GB to free in 318 sets";
    static constexpr const char* kSummarySymbol = "internaldrive";

    static const std::array<const char*, kCopies>& locations();
    static const std::array<DuplicatesPictureBadge, kCopies>& badges();

    explicit DuplicatesTimeline(bool reduceMotion);

    // Each 0 before its phase and 1 once in it: the stack spread (phase 1),
    // the badges shown (2), the summary shown (3).
    struct Frame {
        double spread = 0;
        double badges = 0;
        double summary = 0;
    };
    Frame at(double seconds) const;
    double end() const;

  private:
    Track spread_;
    Track badges_;
    Track summary_;
};

}  // namespace kel

// The tree picture of the tour's second feature page: eight mock folders
// unfolding one after another, each sliding in from the left with its size
// bar and its kind bar growing, the chevrons of the folders that hold the
// next row turning down. With reduced motion the rows take their final
// look at once. Mock data only.
//
// Threading: any thread; plain values.
#pragma once

#include <array>

#include "app/onboarding/PictureTint.h"
#include "app/onboarding/Track.h"

namespace kel {

struct TreePictureFolder {
    int depth;
    const char* name;
    // The length of the size bar, as a share of its box.
    double fraction;
    // The widths of the kind bar's three segments, as shares of its box.
    std::array<double, 3> kindShares;
    const char* size;
};

class TreeTimeline {
  public:
    static constexpr int kRows = 8;

    static const std::array<TreePictureFolder, kRows>& folders();
    // The kind bar's segment colours, in order.
    static const std::array<PictureTint, 3>& kinds();
    // Whether row i's chevron turns down once grown: it is not the last row
    // and the next row lies deeper.
    static bool chevronTurns(int row);

    explicit TreeTimeline(bool reduceMotion);

    // Each row's way from folded (0: transparent, 10 to the left, empty
    // bars, chevron straight) to grown (1).
    std::array<double, kRows> at(double seconds) const;
    double end() const;

  private:
    std::array<Track, kRows> rows_;
};

}  // namespace kel

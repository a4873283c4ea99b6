// The scan picture of the tour's first feature page: a mock list filling
// in as a scan runs. Seven rows rise into place one after another, the
// footer's progress bar runs to its end while the count of listed files
// climbs in twelve steps to exactly 128,406, and the status turns from
// "Scanning…" to "Done". With reduced motion the end state shows at once.
// Mock data only: nothing here reads the library.
//
// Threading: any thread; plain values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/onboarding/PictureTint.h"
#include "app/onboarding/Track.h"

namespace kel {

struct ScanPictureItem {
    const char* symbol;
    PictureTint tint;
    const char* name;
    const char* size;
};

class ScanTimeline {
  public:
    static constexpr int kRows = 7;
    static constexpr int kCountSteps = 12;
    static constexpr int64_t kFinalCount = 128406;

    static const std::array<ScanPictureItem, kRows>& items();
    // The count after step k (1…12): 10,650 × k + 7 × k², except the last,
    // which is exactly 128,406.
    static int64_t countAfterStep(int k);

    explicit ScanTimeline(bool reduceMotion);

    struct Frame {
        // Each row's way into place: 0 hidden (transparent, 12 lower), 1 in
        // place.
        std::array<double, kRows> rows{};
        double progress = 0;
        // The status's cross-fade from "Scanning…" (0) to "Done" (1).
        double done = 0;
        // The footer's count, rolling from one value to the next.
        Track::Change count;
    };
    Frame at(double seconds) const;
    // When the last step has arrived.
    double end() const;

  private:
    std::array<Track, kRows> rows_;
    Track progress_;
    Track done_;
    Track count_;
};

// "Scanning…" or "Done", and the footer's count: "128,406 listed" with the
// user's grouping.
std::string scanStatusText(bool done);
std::string scanCountText(int64_t count);

}  // namespace kel

// The insights picture of the tour's third feature page: three tiles whose
// numbers count up (files to 128,460, ten steps of 12,846; the total size
// to 412 GB), a chart of files by year whose bars grow, and four kind bars
// stretching out. With reduced motion the end state shows at once, the
// files tile then reading 128,406. Mock data only.
//
// Threading: any thread; plain values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/onboarding/PictureTint.h"
#include "app/onboarding/Track.h"

namespace kel {

struct InsightsPictureYear {
    const char* label;
    double fraction;
};

struct InsightsPictureKind {
    const char* name;
    PictureTint tint;
    double fraction;
};

class InsightsTimeline {
  public:
    static constexpr int kYears = 8;
    static constexpr int kKinds = 4;
    static constexpr int kSteps = 10;
    // The bars' full height and the kind bars' full width, in points, and
    // their sizes before they grow.
    static constexpr double kYearBarHeight = 90;
    static constexpr double kYearBarStart = 2;
    static constexpr double kKindBarWidth = 220;
    static constexpr double kKindBarStart = 4;

    static const std::array<InsightsPictureYear, kYears>& years();
    static const std::array<InsightsPictureKind, kKinds>& kinds();
    // The tiles after step k (1…10): 12,846 × k files and the whole part of
    // 41.2 × k gigabytes.
    static int64_t filesAfterStep(int k);
    static int64_t gigabytesAfterStep(int k);

    explicit InsightsTimeline(bool reduceMotion);

    struct Frame {
        std::array<double, kYears> yearHeights{};
        std::array<double, kKinds> kindWidths{};
        Track::Change files;
        Track::Change gigabytes;
    };
    Frame at(double seconds) const;
    double end() const;

  private:
    std::array<Track, kYears> years_;
    std::array<Track, kKinds> kinds_;
    Track files_;
    Track gigabytes_;
};

// The tiles' texts: "128,460" with the user's grouping; "412 GB" without.
std::string insightsFilesText(int64_t files);
std::string insightsGigabytesText(int64_t gigabytes);

}  // namespace kel

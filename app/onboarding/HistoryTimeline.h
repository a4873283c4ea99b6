// The history picture of the tour's fifth feature page: two scans of a
// folder on a timeline, the connector drawn from the first to the second,
// then five changes between them coming in one by one from the right. With
// reduced motion the whole picture shows at once. Mock data only.
//
// Threading: any thread; plain values.
#pragma once

#include <array>

#include "app/onboarding/PictureTint.h"
#include "app/onboarding/Track.h"

namespace kel {

struct HistoryPictureChange {
    const char* kind;
    PictureTint tint;
    const char* name;
};

struct HistoryPictureScan {
    const char* day;
    const char* time;
};

class HistoryTimeline {
  public:
    static constexpr int kChanges = 5;
    static constexpr double kConnectorWidth = 170;

    static const std::array<HistoryPictureChange, kChanges>& changes();
    // The first (left) and the second (right) scan.
    static const std::array<HistoryPictureScan, 2>& scans();
    // Only a removed file's name is struck through and drawn secondary.
    static bool struckThrough(int change);

    explicit HistoryTimeline(bool reduceMotion);

    struct Frame {
        // The connector's way across (0…1).
        double connector = 0;
        // Each row's way in: 0 transparent and 20 to the right, 1 in place.
        std::array<double, kChanges> rows{};
    };
    Frame at(double seconds) const;
    double end() const;

  private:
    Track connector_;
    std::array<Track, kChanges> rows_;
};

}  // namespace kel

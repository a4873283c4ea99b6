// The one point-in-time type of the project: fractional seconds since the
// Unix epoch. Stored JSON of the data model counts from 1 January 2001 UTC
// (the reference epoch); the conversions live here so no caller does the
// arithmetic twice.
#pragma once

#include <cmath>
#include <compare>

namespace kel {

inline constexpr double kReferenceEpochUnixSeconds = 978307200.0;  // 2001-01-01T00:00:00Z

class TimePoint {
  public:
    constexpr TimePoint() = default;
    static constexpr TimePoint fromUnixSeconds(double seconds) { return TimePoint(seconds); }
    static constexpr TimePoint fromReferenceSeconds(double seconds) {
        return TimePoint(seconds + kReferenceEpochUnixSeconds);
    }
    static TimePoint now();

    constexpr double unixSeconds() const { return seconds_; }
    constexpr double referenceSeconds() const { return seconds_ - kReferenceEpochUnixSeconds; }
    constexpr double millisecondsSinceEpoch() const { return seconds_ * 1000.0; }

    constexpr TimePoint advanced(double seconds) const { return TimePoint(seconds_ + seconds); }
    constexpr double secondsSince(TimePoint other) const { return seconds_ - other.seconds_; }

    constexpr bool operator==(const TimePoint& o) const { return seconds_ == o.seconds_; }
    constexpr std::partial_ordering operator<=>(const TimePoint& o) const {
        return seconds_ <=> o.seconds_;
    }

  private:
    constexpr explicit TimePoint(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

}  // namespace kel

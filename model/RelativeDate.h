// A date relative to "now", as users write it in filters: "now-3y" (three
// years ago), "now/d" (the start of today), "+1m/m" (the start of next
// month). Kept unresolved in queries and resolved against a reference time
// and a calendar when a query is compiled.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/TimePoint.h"

namespace kel {

struct RelativeDate {
    enum class Unit : uint8_t { hour, day, week, month, year };
    static constexpr std::array<Unit, 5> allUnits{Unit::hour, Unit::day, Unit::week, Unit::month,
                                                  Unit::year};

    // Units to move from the reference time (negative = into the past); never
    // the most negative 64-bit value.
    int64_t amount = 0;
    Unit unit = Unit::day;
    // Snap the moved time back to the start of the calendar unit holding it.
    bool startOfUnit = false;

    // "now", "now-3y", "now+2w", "now/d", "now-1m/m".
    std::string description() const;

    // Reads the text form, trimmed of spaces and tabs, letter case ignored:
    // "now", "now/d", "now-3y", "-30d", "+1m/m". A start unit after "/" must
    // be the amount's unit. Nothing for anything else.
    static std::optional<RelativeDate> parse(std::string_view text);

    bool operator==(const RelativeDate&) const = default;
    uint64_t hash() const;
};

// "h", "d", "w", "m", "y".
std::string_view rawValue(RelativeDate::Unit unit);
// Exactly one of the five raw values (lower case), else nothing.
std::optional<RelativeDate::Unit> relativeDateUnitFromRawValue(std::string_view text);

// Moves `reference` by the date's amount (hours as 3600 seconds, the other
// units by calendar arithmetic; the reference stays when the calendar cannot
// produce the date), then snaps to the start of the unit when asked.
TimePoint resolveRelativeDate(const RelativeDate& date, TimePoint reference,
                              const Calendar& calendar);

}  // namespace kel

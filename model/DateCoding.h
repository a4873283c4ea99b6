// The one ISO 8601 date text of the system: what stored documents and query
// JSON write for an instant, and the lenient reading of dates typed by users
// or found in documents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/TimePoint.h"

namespace kel::KelDateCoding {

// "2022-01-01T10:00:00Z" in UTC; with three fractional digits
// ("2022-01-01T10:00:00.250Z") only when the instant has a fraction of a
// second. The fraction is cut (not rounded) to whole milliseconds.
std::string formatISODate(TimePoint time);

// Reads, after trimming spaces and tabs:
//  - the zoned form above, with or without fractional seconds, the zone as
//    "Z" or a numeric offset without separator ("+0100");
//  - otherwise a local date ("2022-01-01", local midnight) or local date and
//    time ("2022-01-01 10:30", "2022-01-01T10:30:15.5") in `local`'s zone.
// Dates that do not exist ("2021-02-30") give nothing.
std::optional<TimePoint> parseISODate(std::string_view text, const Calendar& local);
// The same in the user's current calendar.
std::optional<TimePoint> parseISODate(std::string_view text);

}  // namespace kel::KelDateCoding

namespace kel {
using KelDateCoding::formatISODate;
using KelDateCoding::parseISODate;
}  // namespace kel

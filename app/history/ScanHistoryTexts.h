// The texts of the scan history panel and its growth chart: signed changes
// of items and bytes between two scans, the time between them, and the
// change tiles' titles, symbols and byte lines.
//
// Signed texts: "No change" for zero; a gain is "+" and the figure; a byte
// loss is "-" (the hyphen-minus) and the byte text of its magnitude; an
// item loss carries the minus sign of the locale's number format. (The
// changes table's signed sizes use U+2212 instead: ChangeTexts.h.)
// Numbers, units and byte texts follow ICU's default locale and the given
// value formatter (the shared one by default, with its size unit).
//
// Threading: main thread with the shared formatter; any thread with one of
// the caller's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/TimePoint.h"
#include "store/types/ChangeType.h"
#include "store/types/StoreTypes.h"

namespace kel {

class ValueFormatter;

inline constexpr std::string_view kNoChangeText = "No change";

// "+1.2 MB", "−340 KB" (the minus sign, U+2212), "No change".
std::string signedByteDeltaText(int64_t delta, const ValueFormatter& formatter);
std::string signedByteDeltaText(int64_t delta);
// "+1,234", "-5", "No change".
std::string countChangeText(int64_t delta);

// The time from the earlier scan to the later one: "moments earlier" under
// 60 seconds (also a negative or undefined difference), else the largest
// non-zero unit of days, hours and minutes, whole and in full words, and
// " earlier" ("3 hours earlier", "1 minute earlier").
std::string gapText(TimePoint earlier, TimePoint later);

// "Compared with the scan of Today at 10:42, 3 hours earlier.": the
// previous scan's date and the gap to the viewed scan (scan dates: the
// finish, else the start).
std::string comparedWithText(const KelvaneInfo& previous, const KelvaneInfo& current, TimePoint now,
                             const Calendar& calendar);
// "1,200 to 1,234"; "1.2 MB to 3.4 MB".
std::string itemsDetailText(const KelvaneInfo& previous, const KelvaneInfo& current);
std::string sizeDetailText(const KelvaneInfo& previous, const KelvaneInfo& current);

// The byte line of a kind of change: "3.2 MB added", "3.2 MB removed";
// modified: "same size", "+1.2 MB in size", "-340 KB in size"; the other
// kinds the byte text of `bytes` alone.
std::string changeTypeSizeText(ChangeType type, int64_t bytes, int64_t delta,
                               const ValueFormatter& formatter);
std::string changeTypeSizeText(ChangeType type, int64_t bytes, int64_t delta);

// The change tiles' titles ("Added", "Removed", "Changed", "Moved",
// "Unknown", "Unchanged") and symbols ("plus.circle", …).
std::string_view changeTileTitle(ChangeType type);
std::string_view changeTileSymbol(ChangeType type);

}  // namespace kel

// The one sentence that sums up a comparison against its base scan, as the
// command line and scheduled runs report it: "+3 added, 1 removed, 2 changed
// since Today at 10:42. Size +1.2 MB." Unknown items are not mentioned.
#pragma once

#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/TimePoint.h"
#include "store/types/StoreTypes.h"
#include "store/diff/DiffSummary.h"

namespace kel::cli {

// The base scan's finish time (its creation time when it has none) is told
// relative to `now` in `calendar` and `locale` (ICU's default when empty).
std::string changeSummarySentence(const DiffSummary& summary, const KelvaneInfo& base,
                                  TimePoint now, const Calendar& calendar,
                                  std::string_view locale = {});

}  // namespace kel::cli

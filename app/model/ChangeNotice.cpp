/*
 * Turns a change notice into one line of text: a notice without a result counts as 0 changes, and
 * just a count of exactly 1 takes the singular wording.
 */
#include "app/model/ChangeNotice.h"

#include "app/model/LocaleNumber.h"
#include "model/Calendar.h"
#include "model/RelativeDateText.h"

namespace kel {

std::string changesText(const ChangeNotice& notice, TimePoint now) {
    const TimePoint date = notice.base.finished.value_or(notice.base.created);
    const std::string when = relativeDateTimeText(date, now, Calendar::current());
    const int64_t n = notice.result ? notice.result->summary.changedCount() : 0;
    if (n == 1) return "1 change since " + when;
    return localeGroupedNumber(n) + " changes since " + when;
}

}  // namespace kel

/*
 * Joins the non-zero counts in a fixed order, then adds the date and, if the totals differ, the
 * size change. When all four counts are zero it returns early, before sizes are compared.
 */
#include "cli/ChangeSummarySentence.h"

#include <vector>

#include "cli/NumberText.h"
#include "model/RelativeDateText.h"

namespace kel::cli {

std::string changeSummarySentence(const DiffSummary& summary, const KelvaneInfo& base,
                                  TimePoint now, const Calendar& calendar,
                                  std::string_view locale) {
    std::vector<std::string> parts;
    if (int64_t n = summary.added().count; n > 0)
        parts.push_back("+" + groupedDigits(n) + " added");
    if (int64_t n = summary.removed().count; n > 0) parts.push_back(groupedDigits(n) + " removed");
    if (int64_t n = summary.modified().count; n > 0) parts.push_back(groupedDigits(n) + " changed");
    if (int64_t n = summary.moved().count; n > 0) parts.push_back(groupedDigits(n) + " moved");

    // Worked out before the branch because both forms of the sentence end with it.
    const std::string date =
        relativeDateTimeText(base.finished.value_or(base.created), now, calendar, locale);
    if (parts.empty()) return "No changes since " + date + ".";

    std::string sentence;
    for (const std::string& part : parts) sentence += (sentence.empty() ? "" : ", ") + part;
    sentence += " since " + date + ".";
    const int64_t delta = summary.targetBytes - summary.baseBytes;
    if (delta != 0) {
        // The magnitude as unsigned, so that the most negative value has one.
        const uint64_t magnitude =
            delta < 0 ? 0 - static_cast<uint64_t>(delta) : static_cast<uint64_t>(delta);
        // A delta of -5 has become 5 here, so the sign is taken from delta. The most negative
        // value gives 2^63, one more than int64_t holds, and is capped before the cast.
        sentence += std::string(" Size ") + (delta > 0 ? "+" : "-") +
                    byteCountText(static_cast<int64_t>(std::min<uint64_t>(magnitude, INT64_MAX))) +
                    ".";
    }
    return sentence;
}

}  // namespace kel::cli

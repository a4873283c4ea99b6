/*
 * Builds the popover's two sentences that vary, choosing between fixed wordings and filling in the
 * counts.
 */
#include "app/history/CoverageTexts.h"

#include "app/model/LocaleNumber.h"

namespace kel {

std::string CoverageTexts::countLine(int64_t listed, std::optional<int64_t> examined) {
    // A checked count is worth naming only above the listed one: 1,204 checked and 1,204 listed
    // gives just the listed sentence.
    if (!examined || listed >= *examined)
        return "It listed " + localeGroupedNumber(listed) + " items.";
    return "It checked " + localeGroupedNumber(*examined) + " items and listed " +
           localeGroupedNumber(listed) + ".";
}

std::string CoverageTexts::note(bool forFolder) {
    return std::string(
               "The file manager\u2019s folder properties count all of these, so its numbers are "
               "larger. To list everything, ") +
           (forFolder ? "scan again" : "scan") +
           " with a profile that includes them, such as Full audit.";
}

}  // namespace kel

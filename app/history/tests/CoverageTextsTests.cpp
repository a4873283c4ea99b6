/*
 * Pins the sentences CoverageTexts builds: a line saying how many items were listed, which names
 * the examined count only when that is the larger one, and a note in two wordings. The line's
 * numbers are grouped by ICU's default locale, so the test swaps that process-wide default and
 * puts it back before the notes, which hold no numbers.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/history/CoverageTexts.h"

namespace kel {
namespace {

TEST(CoverageTexts, CountLineAndNotes) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale saved = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    struct Row {
        int64_t listed;
        std::optional<int64_t> examined;
        const char* line;
    };
    const Row rows[] = {
        {1204, std::nullopt, "It listed 1,204 items."},
        {1204, 1250, "It checked 1,250 items and listed 1,204."},
        {1204, 1000, "It listed 1,204 items."},
        {1204, 1204, "It listed 1,204 items."},
        {1, std::nullopt, "It listed 1 items."},
        {0, 3, "It checked 3 items and listed 0."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CoverageTexts::countLine(row.listed, row.examined), row.line) << row.listed;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    // Only the digit grouping follows the locale: 1204 becomes 1.204 while the sentence stays
    // English.
    EXPECT_EQ(CoverageTexts::countLine(1204, 1250), "It checked 1.250 items and listed 1.204.");
    icu::Locale::setDefault(saved, status);

    // True gives "scan again with a profile", false "scan with a profile".
    EXPECT_EQ(CoverageTexts::note(true),
              "The file manager\u2019s folder properties count all of these, so its numbers are "
              "larger. To list everything, scan again with a profile that includes them, such as "
              "Full audit.");
    EXPECT_EQ(CoverageTexts::note(false),
              "The file manager\u2019s folder properties count all of these, so its numbers are "
              "larger. To list everything, scan with a profile that includes them, such as Full "
              "audit.");
}

}  // namespace
}  // namespace kel

/*
 * Checks the wording that counts and issue bits turn into: digit grouping per locale, the one-line
 * summary of scan problems and the sentence that explains a record's issues. ICU's default locale
 * is shared by the whole process, so the locale-dependent rows set it through a scoped guard that
 * puts the earlier one back before the next row runs.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/model/LocaleNumber.h"
#include "app/model/ScanIssueCounts.h"

namespace kel {
namespace {

class WithLocale {
  public:
    // saved_ is initialised before the body runs, so it holds the locale that was in force before
    // this object.
    explicit WithLocale(const char* name) : saved_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~WithLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

  private:
    icu::Locale saved_;
};

// The window groups digits as the command line does, in a C or POSIX
// locale too (LANG=C, C.UTF-8), where ICU would write plain digits.
TEST(LocaleNumber, GroupsDigitsInEveryLocale) {
    const std::pair<const char*, const char*> rows[] = {{"en_US", "9,647"},
                                                        {"de_DE", "9.647"},
                                                        {"en_US_POSIX", "9,647"},
                                                        {"C", "9,647"},
                                                        {"POSIX", "9,647"}};
    for (const auto& [locale, text] : rows) {
        SCOPED_TRACE(locale);
        WithLocale scoped(locale);
        EXPECT_EQ(localeGroupedNumber(9647), text);
        EXPECT_EQ(localeCountText(9647, "item", "items"), std::string(text) + " items");
    }
}

TEST(ScanIssueCounts, SummaryTexts) {
    struct Row {
        const char* locale;
        ScanIssueCounts counts;
        const char* expected;
    };
    // The three counts are unreadable folders, media timeouts and metadata timeouts. The last two
    // are added before wording, so {3, 1, 1} gives "2 files" and {0, 1000, 500} gives 1.500. Zero
    // and negative counts add no text. The locale changes only the digit grouping, not the words.
    const std::vector<Row> rows = {
        {"en_US", {0, 0, 0}, ""},
        {"en_US", {1, 0, 0}, "1 folder couldn't be read"},
        {"en_US", {3, 1, 1}, "3 folders couldn't be read, 2 files timed out"},
        {"en_US", {0, 0, 1}, "1 file timed out"},
        {"en_US", {0, 1, 0}, "1 file timed out"},
        {"en_US", {-2, 0, 0}, ""},
        {"en_US", {1200, 0, 0}, "1,200 folders couldn't be read"},
        {"de_DE", {1200, 0, 0}, "1.200 folders couldn't be read"},
        {"de_DE", {0, 1000, 500}, "1.500 files timed out"},
        {"de_DE", {3, 1, 1}, "3 folders couldn't be read, 2 files timed out"},
    };
    for (const Row& row : rows) {
        WithLocale locale(row.locale);
        EXPECT_EQ(row.counts.summary(), row.expected) << row.locale << " " << row.expected;
    }
}

TEST(ScanIssueCounts, TakenFromProgress) {
    ScanProgress p;
    // Three different values, so a count copied into the wrong field fails the comparison.
    p.unreadableFolders = 2;
    p.mediaTimeouts = 3;
    p.metadataTimeouts = 4;
    EXPECT_EQ(ScanIssueCounts::of(p), (ScanIssueCounts{2, 3, 4}));
    EXPECT_FALSE(ScanIssueCounts::of(p).isEmpty());
    EXPECT_TRUE(ScanIssueCounts::of(ScanProgress{}).isEmpty());
}

TEST(RecordIssuesExplanation, ByRawValue) {
    const std::string media =
        "Its media details (such as duration and codecs) took too long to read and were "
        "skipped.";
    const std::string other = "Some of its details took too long to read and were skipped.";
    // The raw value is a set of bits: 1 is media, 2 is other details, and 3 gives both sentences
    // joined by a space. No bits gives no value rather than an empty string.
    EXPECT_EQ(recordIssuesExplanation(RecordIssues{0}), std::nullopt);
    EXPECT_EQ(recordIssuesExplanation(RecordIssues{1}), media);
    EXPECT_EQ(recordIssuesExplanation(RecordIssues{2}), other);
    EXPECT_EQ(recordIssuesExplanation(RecordIssues{3}), media + " " + other);
}

}  // namespace
}  // namespace kel

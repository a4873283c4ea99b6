// The six pictures' timelines: the scan's count steps ending exactly at
// 128,406, the insights tiles' values, which chevrons turn, the history's
// first row coming in only at the second step, the export's typing, and
// every picture's end state (with reduced motion at once, otherwise once
// its sequence has run).
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/onboarding/DuplicatesTimeline.h"
#include "app/onboarding/ExportTimeline.h"
#include "app/onboarding/HistoryTimeline.h"
#include "app/onboarding/InsightsTimeline.h"
#include "app/onboarding/ScanTimeline.h"
#include "app/onboarding/TreeTimeline.h"

namespace kel {
namespace {

// The expected values follow the formula up to step 11, where 117,150 + 847 = 117,997; step 12 is
// the fixed final count.
TEST(ScanTimeline, CountStepsClimbToExactly128406) {
    const int64_t steps[] = {10657, 21328, 32013, 42712,  53425,  64152,
                             74893, 85648, 96417, 107200, 117997, 128406};
    for (int k = 1; k <= ScanTimeline::kCountSteps; ++k)
        EXPECT_EQ(ScanTimeline::countAfterStep(k), steps[k - 1]) << k;
    // Step k lands at 0.3 + 0.17 k s; the count rolls towards it from then.
    const ScanTimeline timeline(false);
    for (int k = 1; k <= ScanTimeline::kCountSteps; ++k) {
        // The extra nanosecond makes sure the step counts as started despite rounding in the sum.
        // The step's end values are complete from that moment, however little it has progressed.
        const Track::Change change = timeline.at(0.3 + 0.17 * k + 1e-9).count;
        EXPECT_EQ(change.to, double(steps[k - 1])) << k;
        // The first step rolls up from 0, the track's initial value; each later one starts from
        // the count sent before it.
        EXPECT_EQ(change.from, k == 1 ? 0 : double(steps[k - 2])) << k;
    }
    EXPECT_EQ(timeline.at(0.3 + 0.17 - 1e-9).count.to, 0);
}

TEST(ScanTimeline, RowsRiseInTurnAndTheStatusTurnsOnlyWithTheLastStep) {
    const ScanTimeline timeline(false);
    for (int i = 1; i <= ScanTimeline::kRows; ++i) {
        const double start = 0.25 + 0.14 * i;
        // A row stays at exactly 0 until its own start, which is 0.39 s for the first row and 0.14
        // s later for each row after it.
        EXPECT_EQ(timeline.at(start - 1e-6).rows[size_t(i - 1)], 0) << i;
        EXPECT_GT(timeline.at(start + 0.1).rows[size_t(i - 1)], 0) << i;
    }
    // At 0.999 the status still reads "Scanning…".
    const ScanTimeline::Frame almost = timeline.at(2.59);
    // 2.59 s falls between the end of the long ease at 2.5 s and the last step at 2.6 s, so the
    // bar stands at 0.999 and the cross-fade has not begun.
    EXPECT_NEAR(almost.progress, 0.999, 1e-3);
    EXPECT_EQ(almost.done, 0);
    EXPECT_EQ(timeline.at(2.6 + 0.3).done, 1);
    EXPECT_EQ(scanStatusText(false), "Scanning\u2026");
    EXPECT_EQ(scanStatusText(true), "Done");
}

TEST(ScanTimeline, CountsUseTheUsersGrouping) {
    // ICU's default locale is shared by the whole process, so it is saved here and put back at the
    // end; otherwise later tests would format numbers the German way.
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    EXPECT_EQ(scanCountText(128406), "128,406 listed");
    EXPECT_EQ(insightsFilesText(128460), "128,460");
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    // Only the separator follows the locale; the word "listed" stays in English.
    EXPECT_EQ(scanCountText(128406), "128.406 listed");
    // Three digits need no separator, so this text has none under the German locale either.
    EXPECT_EQ(insightsGigabytesText(412), "412 GB");
    icu::Locale::setDefault(before, status);
}

TEST(InsightsTimeline, TilesCountUpTenStepsTo128460And412) {
    // The values are 412 × k / 10 with the fraction dropped, not rounded: step 4 gives 164.8 and
    // shows 164, step 9 gives 370.8 and shows 370.
    const int64_t gigabytes[] = {41, 82, 123, 164, 206, 247, 288, 329, 370, 412};
    for (int k = 1; k <= InsightsTimeline::kSteps; ++k) {
        EXPECT_EQ(InsightsTimeline::filesAfterStep(k), 12846 * k) << k;
        EXPECT_EQ(InsightsTimeline::gigabytesAfterStep(k), gigabytes[k - 1]) << k;
    }
    const InsightsTimeline timeline(false);
    const InsightsTimeline::Frame end = timeline.at(timeline.end());
    EXPECT_EQ(end.files.to, 128460);
    EXPECT_EQ(end.gigabytes.to, 412);
    // With reduced motion the files tile reads the scan's count instead.
    const InsightsTimeline::Frame reduced = InsightsTimeline(true).at(0);
    EXPECT_EQ(reduced.files.to, 128406);
    EXPECT_EQ(reduced.gigabytes.to, 412);
}

TEST(TreeTimeline, OnlyPhotos2026AndDocumentsTurnTheirChevrons) {
    // A chevron depends only on the next row's depth. Summer is followed by Family at the same
    // depth and Scans by the shallower Documents, so neither turns, and the last row has no
    // successor.
    const bool turns[] = {true, true, false, false, false, false, true, false};
    for (int i = 0; i < TreeTimeline::kRows; ++i) {
        EXPECT_EQ(TreeTimeline::chevronTurns(i), turns[i])
            << TreeTimeline::folders()[size_t(i)].name;
    }
    // This index is one past the last row; chevronTurns must reject it before it reads the folder
    // array.
    EXPECT_FALSE(TreeTimeline::chevronTurns(TreeTimeline::kRows));
}

TEST(TreeTimeline, AParentIsAtLeastAsLargeAsTheRowsUnderIt) {
    const auto& folders = TreeTimeline::folders();
    for (size_t i = 0; i < folders.size(); ++i) {
        // std::stod reads the leading number and stops at the unit. The comparison is meaningful
        // only while every size is given in GB; a row in MB would need converting.
        const double size = std::stod(folders[i].size);
        // The rows under a folder are the unbroken run of deeper rows after it: for Photos the
        // five down to Scans, ending at Documents, which is back at depth 0.
        for (size_t j = i + 1; j < folders.size() && folders[j].depth > folders[i].depth; ++j)
            EXPECT_GE(size, std::stod(folders[j].size))
                << folders[i].name << " " << folders[j].name;
    }
}

TEST(HistoryTimeline, TheFirstStepDrawsTheConnectorTheSecondBringsTheFirstRow) {
    const HistoryTimeline timeline(false);
    // Each picture is sampled 0.15 s into a step: at 0.6 s the connector is past its middle while
    // the first row is still exactly 0, and at 0.8 s that row is past its middle too.
    const HistoryTimeline::Frame first = timeline.at(0.45 + 0.15);
    EXPECT_GT(first.connector, 0.5);
    EXPECT_EQ(first.rows[0], 0);
    EXPECT_GT(timeline.at(0.65 + 0.15).rows[0], 0.5);
    // Of all the changes only the one at index 4 is struck through.
    for (int i = 0; i < HistoryTimeline::kChanges; ++i)
        EXPECT_EQ(HistoryTimeline::struckThrough(i), i == 4) << i;
}

TEST(ExportTimeline, TypesOneCharacterEvery45msFrom0point9s) {
    const ExportTimeline timeline(false);
    // The length is taken from the command itself, so the last row's time and the expected end
    // move with the text. At 42 characters the last one appears at 0.9 + 0.045 × 41 = 2.745 s.
    const int length = int(ExportTimeline::command().size());
    EXPECT_EQ(ExportTimeline::command(), "kelvane action export Photos --format xlsx");
    struct Row {
        double seconds;
        int typed;
        bool caret;
    };
    // The first character appears at 0.9 s itself, so the number typed is one more than the full
    // 45 ms intervals since then: at 1.0 s two have passed and three characters show. The rows at
    // 0.944 and 0.945 s sit on either side of such a boundary. The caret goes at the same instant
    // as the last character arrives.
    const Row rows[] = {
        {0, 0, true},
        {0.899, 0, true},
        {0.9, 1, true},
        {0.944, 1, true},
        {0.945, 2, true},
        {1.0, 3, true},
        {0.9 + 0.045 * (length - 1), length, false},
        {10, length, false},
    };
    for (const Row& row : rows) {
        const ExportTimeline::Frame frame = timeline.at(row.seconds);
        EXPECT_EQ(frame.typed, row.typed) << row.seconds;
        EXPECT_EQ(frame.caret, row.caret) << row.seconds;
    }
    // There is one interval fewer than there are characters, because the first needs no wait after
    // 0.9 s.
    EXPECT_NEAR(timeline.end(), 0.9 + 0.045 * (length - 1), 1e-9);
    for (int i = 0; i < ExportTimeline::kFormats; ++i)
        EXPECT_EQ(ExportTimeline::highlighted(i), i == 0);
}

// Every picture's end state, at once with reduced motion and after its
// sequence otherwise.
TEST(Timelines, EndStates) {
    // Both modes go through the same checks. Reduced motion is sampled at 0, which proves that
    // nothing has to run first; the other mode is sampled at the timeline's own end(), which also
    // tests that end() is not too early.
    for (bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        {
            const ScanTimeline timeline(reduce);
            const double t = reduce ? 0 : timeline.end();
            if (reduce) EXPECT_EQ(timeline.end(), 0);
            const ScanTimeline::Frame f = timeline.at(t);
            // The comparison is exact, so a row whose spring stopped just short of its target
            // would fail.
            for (double row : f.rows) EXPECT_EQ(row, 1);
            EXPECT_EQ(f.progress, 1);
            EXPECT_EQ(f.done, 1);
            EXPECT_EQ(f.count.to, 128406);
            // A progress of 1 shows that the digits have finished rolling; the target alone would
            // already be right when the last step starts.
            EXPECT_EQ(f.count.progress, 1);
        }
        {
            const TreeTimeline timeline(reduce);
            for (double row : timeline.at(reduce ? 0 : timeline.end())) EXPECT_EQ(row, 1);
        }
        {
            const InsightsTimeline timeline(reduce);
            const InsightsTimeline::Frame f = timeline.at(reduce ? 0 : timeline.end());
            // Heights and widths are compared with a small tolerance, since values such as 136.4
            // have no exact double.
            const double heights[] = {22.5, 36, 31.5, 54, 45, 72, 85.5, 63};
            for (int i = 0; i < InsightsTimeline::kYears; ++i)
                EXPECT_NEAR(f.yearHeights[size_t(i)], heights[i], 1e-9);
            const double widths[] = {220, 136.4, 66, 39.6};
            for (int i = 0; i < InsightsTimeline::kKinds; ++i)
                EXPECT_NEAR(f.kindWidths[size_t(i)], widths[i], 1e-9);
            // The two modes end on different file counts, so the expected value depends on the
            // mode.
            EXPECT_EQ(f.files.to, reduce ? 128406 : 128460);
            EXPECT_EQ(f.gigabytes.to, 412);
        }
        {
            const DuplicatesTimeline timeline(reduce);
            const DuplicatesTimeline::Frame f = timeline.at(reduce ? 0 : timeline.end());
            EXPECT_EQ(f.spread, 1);
            EXPECT_EQ(f.badges, 1);
            EXPECT_EQ(f.summary, 1);
        }
        {
            const HistoryTimeline timeline(reduce);
            const HistoryTimeline::Frame f = timeline.at(reduce ? 0 : timeline.end());
            EXPECT_EQ(f.connector, 1);
            for (double row : f.rows) EXPECT_EQ(row, 1);
        }
        {
            const ExportTimeline timeline(reduce);
            const ExportTimeline::Frame f = timeline.at(reduce ? 0 : timeline.end());
            for (double tile : f.tiles) EXPECT_EQ(tile, 1);
            EXPECT_EQ(f.typed, int(ExportTimeline::command().size()));
            EXPECT_FALSE(f.caret);
        }
    }
}

// At 0 s a track whose first step starts later still reports its initial value. The earliest
// starts are 0.3 s in the scan picture and 0.2 s in the tree, so a step moved to 0 with an
// immediate motion would fail here.
TEST(Timelines, WithoutReducedMotionNothingShowsAtTheStart) {
    const ScanTimeline::Frame scan = ScanTimeline(false).at(0);
    for (double row : scan.rows) EXPECT_EQ(row, 0);
    EXPECT_EQ(scan.progress, 0);
    EXPECT_EQ(scan.count.to, 0);
    for (double row : TreeTimeline(false).at(0)) EXPECT_EQ(row, 0);
    const DuplicatesTimeline::Frame duplicates = DuplicatesTimeline(false).at(0);
    EXPECT_EQ(duplicates.spread + duplicates.badges + duplicates.summary, 0);
    const ExportTimeline::Frame exporting = ExportTimeline(false).at(0);
    for (double tile : exporting.tiles) EXPECT_EQ(tile, 0);
}

}  // namespace
}  // namespace kel

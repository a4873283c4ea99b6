/*
 * Drives the schedule editor's model without a window, over a runner with in-memory preferences
 * and a fixed clock. Each test adds a schedule to the store, opens an editor on it, calls setters,
 * and then checks both the texts and picker positions and what was stored. The editor writes
 * changes through to the store, so tests look the schedule up again by its id; the Schedule
 * returned by add is a copy that goes stale with the first setter.
 */
#include <gtest/gtest.h>

#include "app/automation/ScheduleEditorModel.h"
#include "app/automation/tests/ScheduleModelsFixture.h"

namespace kel {
namespace {

using testing::ScheduleModelsFixture;
using Repeat = ScheduleEditorModel::Repeat;

// The leading colons are needed: inside kel a plain "testing" finds kel::testing, which holds the
// fixture, and not GoogleTest's namespace.
class ScheduleEditorModelTest : public ::testing::Test, public ScheduleModelsFixture {
  protected:
    // The last argument is called with the folder the reports go to when one is chosen. Here it
    // only notes the path in remembered, which the test can compare.
    std::unique_ptr<ScheduleEditorModel> editorOf(const Schedule& schedule) {
        return std::make_unique<ScheduleEditorModel>(
            *runner, folders(), schedule,
            [this](const FilePath& folder) { remembered.push_back(folder.bytes()); });
    }
    std::vector<std::string> remembered;
};

std::vector<int> valuesOf(const std::vector<ScheduleEditorModel::Choice>& choices) {
    std::vector<int> values;
    for (const auto& choice : choices) values.push_back(choice.value);
    return values;
}

// A new schedule saves no report, which is the first entry of the format picker, so no folder is
// needed and it can be turned on at once.
TEST_F(ScheduleEditorModelTest, ANewScheduleIsOffWithoutReport) {
    auto editor = editorOf(store().add(1));
    EXPECT_EQ(editor->folderName(), "Photos");
    EXPECT_EQ(editor->caption(), "Off");
    EXPECT_EQ(editor->offNotice(),
              "This schedule is off. Choose when it runs and what it saves, then turn it on.");
    EXPECT_TRUE(editor->turnOnEnabled());
    EXPECT_TRUE(editor->switchEnabled());
    EXPECT_EQ(editor->switchHelp(), "Turn this schedule on");
    EXPECT_FALSE(editor->nextText());
    EXPECT_EQ(editor->formatIndex(), 0u);
    EXPECT_FALSE(editor->showsReportDetails());
    EXPECT_EQ(editor->runNowTitle(), "Run Now");
    EXPECT_TRUE(editor->runNowEnabled());
    EXPECT_EQ(editor->folderIndex(), 0u);
}

TEST_F(ScheduleEditorModelTest, AFormatWithoutAFolderBlocksTurningOn) {
    const Schedule schedule = store().add(1);
    auto editor = editorOf(schedule);
    editor->setFormat(ExportFormat::csv);
    EXPECT_TRUE(editor->isBlocked());
    EXPECT_FALSE(editor->turnOnEnabled());
    EXPECT_FALSE(editor->switchEnabled());
    EXPECT_EQ(editor->turnOnHelp(), "Choose the folder the reports go to first");
    EXPECT_FALSE(editor->destination());
    // Ignored while a format is set without a folder: the stored schedule has to stay off even
    // though the setter was called directly, past the disabled switch.
    editor->setEnabled(true);
    EXPECT_FALSE(store().scheduleWithID(schedule.id)->isEnabled);

    editor->setDestination(FilePath("/home/me/Reports"));
    EXPECT_EQ(remembered, std::vector<std::string>{"/home/me/Reports"});
    EXPECT_FALSE(editor->isBlocked());
    EXPECT_EQ(editor->turnOnHelp(), "Turn this schedule on");
    editor->setEnabled(true);
    const Schedule stored = *store().scheduleWithID(schedule.id);
    EXPECT_TRUE(stored.isEnabled);
    EXPECT_EQ(stored.exportFormat, "csv");
    EXPECT_EQ(stored.destinationPath, "/home/me/Reports");
    // Turning the schedule on stamps the moment its timing changed with the runner's clock. The
    // check further down relies on this exact value.
    EXPECT_EQ(stored.timingChanged, now);
    EXPECT_FALSE(editor->offNotice());
    EXPECT_EQ(editor->caption(), timingText(Calendar::utc(), stored));
    EXPECT_TRUE(editor->nextText());

    // On and then blocked again: it stays on and can be switched off.
    editor->setFormat(ExportFormat::pdf);
    editor->setDestination(FilePath("/home/me/Reports"));
    EXPECT_TRUE(editor->switchEnabled());
    // Only the notification switch: the stored stamp stays.
    now = now.advanced(60);
    editor->setNotifies(false);
    EXPECT_EQ(store().scheduleWithID(schedule.id)->timingChanged, now.advanced(-60));
}

TEST_F(ScheduleEditorModelTest, RepeatAndDayPickers) {
    const Schedule schedule = store().add(1);
    auto editor = editorOf(schedule);
    EXPECT_TRUE(editor->dayChoices().empty());
    // Set before the repeat pickers are used, so the last two checks show that changing the
    // frequency three times leaves the time alone.
    editor->setTime(7, 30);

    // "Every week" on a Wednesday.
    editor->setRepeat(Repeat::weekly);
    // Weekdays count from 1 for Sunday, so the fixture's Wednesday is 4. Its position in the list
    // of 1 to 7 is one less, the 3 expected from dayIndex below.
    EXPECT_EQ(store().scheduleWithID(schedule.id)->frequency, Schedule::Frequency::weekly(4));
    const auto weekdays = editor->dayChoices();
    ASSERT_EQ(weekdays.size(), 7u);
    EXPECT_EQ(valuesOf(weekdays), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(weekdays[0].title, weekdayName(1));
    EXPECT_FALSE(weekdays[0].title.empty());
    EXPECT_EQ(editor->dayIndex(), 3u);
    editor->setDay(2);
    EXPECT_EQ(store().scheduleWithID(schedule.id)->frequency, Schedule::Frequency::weekly(2));

    // "Every month": the 1st, and 28 days.
    editor->setRepeat(Repeat::monthly);
    // Starts at the 1st whatever today is; the weekday picker, in contrast, starts from the
    // current day.
    EXPECT_EQ(store().scheduleWithID(schedule.id)->frequency, Schedule::Frequency::monthly(1));
    const auto days = editor->dayChoices();
    // The list ends at 28 because that is the last day each month has.
    ASSERT_EQ(days.size(), 28u);
    EXPECT_EQ(days.front().title, "on the 1st");
    EXPECT_EQ(days[1].title, "on the 2nd");
    EXPECT_EQ(days.back().title, "on the 28th");
    EXPECT_EQ(days.back().value, 28);

    editor->setRepeat(Repeat::daily);
    EXPECT_TRUE(editor->dayChoices().empty());
    const Schedule stored = *store().scheduleWithID(schedule.id);
    EXPECT_EQ(stored.hour, 7);
    EXPECT_EQ(stored.minute, 30);
}

// A stored 31 is outside the 28 days offered and a weekday of 9 outside the 7, so the picker shows
// no selection instead of the nearest entry.
TEST_F(ScheduleEditorModelTest, AStoredDayNoItemCarriesSelectsNothing) {
    Schedule schedule = store().add(1);
    schedule.frequency = Schedule::Frequency::monthly(31);
    store().update(schedule);
    EXPECT_FALSE(editorOf(schedule)->dayIndex());
    schedule.frequency = Schedule::Frequency::weekly(9);
    EXPECT_FALSE(editorOf(schedule)->dayIndex());
}

TEST_F(ScheduleEditorModelTest, KeepChoices) {
    struct Case {
        int stored;
        std::vector<int> values;
        std::optional<size_t> index;
    };
    // A stored count that isn't among the usual choices is inserted in order: 7 goes between 5 and
    // 10, at index 4. Zero keeps every report. A negative count is neither added nor selected.
    const Case cases[] = {
        {7, {0, 1, 3, 5, 7, 10, 25}, 4},
        {10, {0, 1, 3, 5, 10, 25}, 4},
        {0, {0, 1, 3, 5, 10, 25}, 0},
        {-2, {0, 1, 3, 5, 10, 25}, std::nullopt},
    };
    for (const Case& c : cases) {
        Schedule schedule = store().add(1);
        schedule.keepReports = c.stored;
        // The changed count was never saved to the store, so this also shows that an editor starts
        // from the schedule it is given.
        auto editor = editorOf(schedule);
        const auto choices = editor->keepChoices();
        EXPECT_EQ(valuesOf(choices), c.values) << c.stored;
        EXPECT_EQ(editor->keepIndex(), c.index) << c.stored;
        EXPECT_EQ(choices[0].title, "Every report");
        EXPECT_EQ(choices[1].title, "The newest report");
        EXPECT_EQ(choices[2].title, "The newest 3 reports");
    }
}

TEST_F(ScheduleEditorModelTest, ExampleNames) {
    struct Case {
        int64_t folder;
        std::optional<std::string> format;
        std::string name;
        std::optional<size_t> index;
    };
    // The name is the folder, the date and time of the fixed clock, 09:05 written as 0905, and the
    // format's extension. An unknown format falls back to xlsx in the example but selects nothing
    // in the picker, and a folder id missing from the library is called "A folder".
    const Case cases[] = {
        {1, "csv", "Photos 2026-03-04 0905.csv", 2},
        {2, "markdown", "Work 2026-03-04 0905.md", 6},
        {1, "xlsx", "Photos 2026-03-04 0905.xlsx", 1},
        // A format the program doesn't know, a folder that left the library.
        {9, "xls", "A folder 2026-03-04 0905.xlsx", std::nullopt},
    };
    for (const Case& c : cases) {
        Schedule schedule = store().add(c.folder);
        schedule.exportFormat = c.format;
        auto editor = editorOf(schedule);
        EXPECT_TRUE(editor->showsReportDetails());
        EXPECT_EQ(editor->exampleName(), c.name);
        EXPECT_EQ(editor->formatIndex(), c.index);
        EXPECT_EQ(editor->namingNote(),
                  "Named by date, such as \u201C" + c.name +
                      "\u201D. Older reports this schedule saved go to the Trash; nothing else "
                      "in the folder is touched.");
    }
}

TEST_F(ScheduleEditorModelTest, RunRowsShowTheNewestTen) {
    // Recorded from 12 hours ago down to 1 hour ago, so the newest comes last. Run 2 is the only
    // failure, and odd runs carry a report: row 0 is run 1 with /r/1, row 1 is run 2 without one.
    // Of the twelve, runs 11 and 12 fall off the list.
    const Schedule schedule = store().add(1);
    for (int i = 12; i >= 1; --i)
        store().recordRun(
            runOf(schedule, i * 60, i != 2,
                  i % 2 ? std::optional<std::string>("/r/" + std::to_string(i)) : std::nullopt));
    auto editor = editorOf(schedule);
    const auto rows = editor->runRows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_TRUE(rows[0].done);
    EXPECT_EQ(rows[0].reportPath, "/r/1");
    EXPECT_FALSE(rows[1].done);
    EXPECT_EQ(rows[1].reportPath, std::nullopt);
    EXPECT_EQ(rows[1].summary, "The folder isn\u2019t there.");
    EXPECT_FALSE(rows[0].when.empty());
    // With runs on record the notice no longer asks to choose when it runs and what it saves, as
    // it does for a new schedule.
    EXPECT_EQ(editor->offNotice(), "This schedule is off: it won\u2019t run until you turn it on.");
    EXPECT_TRUE(editorOf(store().add(2))->runRows().empty());
}

TEST_F(ScheduleEditorModelTest, WritesBackEveryChangeAndNothingForAnEqualValue) {
    const Schedule schedule = store().add(1);
    auto editor = editorOf(schedule);
    int saves = 0;
    // Hooked up after the schedule was added, so that save isn't counted.
    store().onChange = [&] { ++saves; };
    // 10 reports and notifications on are what a new schedule already has, so neither call may
    // save.
    editor->setKeep(10);
    editor->setNotifies(true);
    EXPECT_EQ(saves, 0);
    editor->setKeep(3);
    editor->setFolder(2);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(store().scheduleWithID(schedule.id)->keepReports, 3);
    EXPECT_EQ(editor->folderName(), "Work");
    EXPECT_EQ(editor->folderIndex(), 1u);
}

}  // namespace
}  // namespace kel

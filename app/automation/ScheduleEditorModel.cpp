/*
 * Edits one schedule through a working copy and turns it into the texts, picker items and
 * selections an editor shows. Each setter leaves early when nothing would change; otherwise it
 * alters the copy and goes through write(), which hands the whole copy to the runner's store and
 * then signals changed(). The getters keep no cache: they compute from the copy, the folder
 * callback and the runner's clock, calendar and store at the time of the call, so a view reads
 * them again after changed(). Index getters follow the order of the matching choice lists and give
 * nothing when a stored value has no item.
 */
#include "app/automation/ScheduleEditorModel.h"

#include "app/model/AppModel.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <QPointer>

#include <algorithm>
#include <memory>

#include "model/RelativeDateText.h"

namespace kel {
namespace {

// Ascending and positive; 0 is left out because keepChoices() puts "Every report" in front itself.
constexpr int kKeepCounts[] = {1, 3, 5, 10, 25};

// The date with the complete date style and the short time style.
std::string fullDateText(TimePoint date, const Calendar& calendar) {
    // The factory hands over ownership and may return null, in which case the text is empty.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kFull, icu::DateFormat::kShort, icu::Locale::getDefault()));
    if (!format) return {};
    // The formatter takes ownership of the zone. Without this call it would use the process's
    // default zone, and the text could disagree with the calendar the runs are computed in.
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    icu::UnicodeString text;
    // UDate counts milliseconds since 1970 as a double, unlike the schedule's JSON dates, which
    // count seconds from 2001.
    format->format(static_cast<UDate>(date.millisecondsSinceEpoch()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

ScheduleEditorModel::ScheduleEditorModel(ScheduleRunner& runner, LibraryFolders folders,
                                         Schedule schedule,
                                         std::function<void(const FilePath&)> rememberFolder,
                                         QObject* parent)
    : QObject(parent),
      runner_(runner),
      folders_(std::move(folders)),
      schedule_(std::move(schedule)),
      rememberFolder_(std::move(rememberFolder)) {
    // Signals forwarded to a signal: the running state, the first scan's name and the stored runs
    // live outside the working copy, so their changes reach the view only this way.
    connect(&runner_, &ScheduleRunner::runningIDChanged, this, &ScheduleEditorModel::changed);
    connect(&runner_, &ScheduleRunner::firstScanNameChanged, this, &ScheduleEditorModel::changed);
    connect(&runner_.store(), &ScheduleStore::runsChanged, this, &ScheduleEditorModel::changed);
}

// The store gets the copy before the signal goes out, so listeners react only after the change was
// handed over.
void ScheduleEditorModel::write() {
    runner_.store().update(schedule_);
    emit changed();
}

std::string ScheduleEditorModel::folderName() const {
    return scheduleFolderName(folders_(), schedule_.folderID);
}

std::string ScheduleEditorModel::caption() const {
    return schedule_.isEnabled ? timingText(runner_.calendar(), schedule_) : "Off";
}

// Clearing the format lifts the block, because the destination matters only while a report is to
// be written.
bool ScheduleEditorModel::isBlocked() const {
    return schedule_.exportFormat && !schedule_.destinationPath;
}

std::string ScheduleEditorModel::switchHelp() const {
    return schedule_.isEnabled ? "Turn this schedule off" : "Turn this schedule on";
}

std::optional<std::string> ScheduleEditorModel::offNotice() const {
    if (schedule_.isEnabled) return std::nullopt;
    // A recorded run start tells a schedule that was turned off from one that has not run yet,
    // which gets the setup hint instead.
    if (runner_.store().lastRunStart(schedule_.id))
        return "This schedule is off: it won\u2019t run until you turn it on.";
    return "This schedule is off. Choose when it runs and what it saves, then turn it on.";
}

std::string ScheduleEditorModel::turnOnHelp() const {
    return isBlocked() ? "Choose the folder the reports go to first" : "Turn this schedule on";
}

void ScheduleEditorModel::setEnabled(bool on) {
    // Only turning on is held back by the block. A schedule that is on can become blocked when a
    // format is chosen before a folder, and it must still be possible to turn it off.
    if (on == schedule_.isEnabled || (on && isBlocked())) return;
    schedule_.isEnabled = on;
    write();
}

std::optional<size_t> ScheduleEditorModel::folderIndex() const {
    const std::vector<LibraryFolder> folders = folders_();
    for (size_t i = 0; i < folders.size(); ++i)
        if (folders[i].id == schedule_.folderID) return i;
    return std::nullopt;
}

void ScheduleEditorModel::setFolder(int64_t folder) {
    if (folder == schedule_.folderID) return;
    schedule_.folderID = folder;
    write();
}

void ScheduleEditorModel::chooseOtherFolder(AppModel& app) {
    // One first scan at a time: while the runner names one, the request is dropped.
    if (runner_.firstScanName()) return;
    // The panel and the scan finish later, and the window may have replaced this editor by then;
    // the guarded pointer reads null once the editor is gone.
    QPointer<ScheduleEditorModel> self(this);
    runner_.chooseAndScanNewFolder(app).then(this, [self](std::optional<TrackedFolderID> folder) {
        if (self && folder) self->setFolder(folder->rawValue);
    });
}

std::optional<std::string> ScheduleEditorModel::scanningText() const {
    const std::optional<std::string>& name = runner_.firstScanName();
    if (!name) return std::nullopt;
    return "Scanning \u201C" + *name + "\u201D\u2026";
}

ScheduleEditorModel::Repeat ScheduleEditorModel::repeat() const {
    if (schedule_.frequency.isWeekly()) return Repeat::weekly;
    if (schedule_.frequency.isMonthly()) return Repeat::monthly;
    return Repeat::daily;
}

void ScheduleEditorModel::setRepeat(Repeat repeat) {
    Schedule::Frequency frequency = Schedule::Frequency::daily();
    if (repeat == Repeat::weekly) {
        const std::optional<DateComponents> today = runner_.calendar().components(runner_.now());
        // Weekday numbers run from 1 = Sunday, so a Wednesday gives 4; Sunday stands in when the
        // calendar yields no components.
        frequency = Schedule::Frequency::weekly(today ? today->weekday : 1);
    } else if (repeat == Repeat::monthly) {
        frequency = Schedule::Frequency::monthly(1);
    }
    if (frequency == schedule_.frequency) return;
    schedule_.frequency = frequency;
    write();
}

std::vector<ScheduleEditorModel::Choice> ScheduleEditorModel::dayChoices() const {
    std::vector<Choice> choices;
    if (schedule_.frequency.isWeekly()) {
        for (int weekday = 1; weekday <= 7; ++weekday)
            choices.push_back({weekday, weekdayName(weekday)});
    } else if (schedule_.frequency.isMonthly()) {
        for (int day = 1; day <= 28; ++day) choices.push_back({day, "on the " + ordinalText(day)});
    }
    return choices;
}

// A monthly schedule stored with day 31 gets no selection, since the items end at 28; daily has no
// items and so no selection either.
std::optional<size_t> ScheduleEditorModel::dayIndex() const {
    const std::vector<Choice> choices = dayChoices();
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == schedule_.frequency.value) return i;
    return std::nullopt;
}

void ScheduleEditorModel::setDay(int value) {
    // Daily must keep the value 0: frequencies compare by kind and value, so another number would
    // make two daily schedules unequal.
    if (schedule_.frequency.isDaily() || value == schedule_.frequency.value) return;
    schedule_.frequency.value = value;
    write();
}

// Hour and minute go out in one write, so a change from 9:00 to 10:30 never reaches the store as
// 10:00.
void ScheduleEditorModel::setTime(int hour, int minute) {
    if (hour == schedule_.hour && minute == schedule_.minute) return;
    schedule_.hour = hour;
    schedule_.minute = minute;
    write();
}

std::optional<std::string> ScheduleEditorModel::nextText() const {
    const std::optional<TimePoint> next = runner_.nextRunDate(schedule_);
    if (!next) return std::nullopt;
    return "Next: " + fullDateText(*next, runner_.calendar());
}

const std::vector<ExportFormat>& ScheduleEditorModel::formatChoices() {
    // The order is the menu's order, and formatIndex() counts on it.
    static const std::vector<ExportFormat> formats{
        ExportFormat::xlsx, ExportFormat::csv,      ExportFormat::pdf, ExportFormat::html,
        ExportFormat::json, ExportFormat::markdown, ExportFormat::tsv};
    return formats;
}

std::optional<size_t> ScheduleEditorModel::formatIndex() const {
    if (!schedule_.exportFormat) return 0;
    const std::optional<ExportFormat> format = exportFormatFromRawValue(*schedule_.exportFormat);
    if (!format) return std::nullopt;
    const auto& formats = formatChoices();
    // Place 0 is the item for no report, so the formats start at 1: csv, second in the list, gives
    // 2.
    return 1 + static_cast<size_t>(std::find(formats.begin(), formats.end(), *format) -
                                   formats.begin());
}

void ScheduleEditorModel::setFormat(std::optional<ExportFormat> format) {
    std::optional<std::string> raw;
    if (format) raw = std::string(rawValue(*format));
    if (raw == schedule_.exportFormat) return;
    schedule_.exportFormat = std::move(raw);
    write();
}

void ScheduleEditorModel::setDestination(const FilePath& folder) {
    // Runs before the equality check, so choosing the same folder again still renews its
    // remembered access although nothing is stored. The callback may be empty.
    if (rememberFolder_) rememberFolder_(folder);
    if (schedule_.destinationPath == folder.bytes()) return;
    schedule_.destinationPath = folder.bytes();
    write();
}

std::vector<ScheduleEditorModel::Choice> ScheduleEditorModel::keepChoices() const {
    std::vector<int> counts(std::begin(kKeepCounts), std::end(kKeepCounts));
    const int keep = schedule_.keepReports;
    // A stored count outside the presets gets its own item, so the picker can show it: 7 gives 1,
    // 3, 5, 7, 10, 25. Zero and negative counts add none.
    if (keep > 0 && std::find(counts.begin(), counts.end(), keep) == counts.end()) {
        counts.push_back(keep);
        std::sort(counts.begin(), counts.end());
    }
    std::vector<Choice> choices{{0, "Every report"}};
    for (int count : counts)
        choices.push_back({count, count == 1 ? "The newest report"
                                             : "The newest " + std::to_string(count) + " reports"});
    return choices;
}

// With 7 stored the place is 4, counting "Every report" as 0. A negative count keeps every report
// too but matches no item, so nothing is selected.
std::optional<size_t> ScheduleEditorModel::keepIndex() const {
    const std::vector<Choice> choices = keepChoices();
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == schedule_.keepReports) return i;
    return std::nullopt;
}

void ScheduleEditorModel::setKeep(int keep) {
    if (keep == schedule_.keepReports) return;
    schedule_.keepReports = keep;
    write();
}

std::string ScheduleEditorModel::exampleName() const {
    std::optional<ExportFormat> format;
    if (schedule_.exportFormat) format = exportFormatFromRawValue(*schedule_.exportFormat);
    // With no format, or a stored one that names none, the example falls back to the xlsx
    // extension.
    const std::string_view extension = fileExtension(format.value_or(ExportFormat::xlsx));
    return reportFileName(folderName(), runner_.now(), extension, runner_.calendar());
}

std::string ScheduleEditorModel::namingNote() const {
    return "Named by date, such as \u201C" + exampleName() +
           "\u201D. Older reports this schedule saved go to the Trash; nothing else in the "
           "folder is touched.";
}

void ScheduleEditorModel::setNotifies(bool on) {
    if (on == schedule_.notifies) return;
    schedule_.notifies = on;
    write();
}

std::vector<ScheduleEditorModel::RunRow> ScheduleEditorModel::runRows() const {
    const std::vector<ScheduleRun> runs = runner_.store().runsFor(schedule_.id);
    // Read once, so all rows are worded relative to the same moment.
    const TimePoint now = runner_.now();
    const Calendar calendar = runner_.calendar();
    std::vector<RunRow> rows;
    // Takes the first runs in the order the store returns them, at most kRunsShown.
    for (size_t i = 0; i < runs.size() && i < kRunsShown; ++i) {
        const ScheduleRun& run = runs[i];
        rows.push_back({run.outcome == ScheduleRun::Outcome::done,
                        relativeDateTimeText(run.started, now, calendar), run.summary,
                        run.reportPath});
    }
    return rows;
}

}  // namespace kel

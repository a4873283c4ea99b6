/*
 * Turns the state of the runner and its store into rows, texts and a selection for a window. Rows,
 * confirmation and scan status are computed afresh on each call; what is kept between calls is
 * chiefly the selected id and whether its schedule existed when last checked. Signals of the store
 * and the runner come in here and leave as the model's own. After construction the selection
 * changes only in setSelection, which stays silent when neither the id nor that flag differs.
 */
#include "app/automation/SchedulesModel.h"

#include <QPointer>

#include "app/model/AppModel.h"

namespace kel {

// The returned function holds a reference to `app`, which must outlive it, and reads the folders
// anew on every call.
LibraryFolders libraryFoldersOf(const AppModel& app) {
    return [&app] {
        std::vector<LibraryFolder> folders;
        for (const TrackedFolderSummary& summary : app.folders())
            folders.push_back({summary.id().rawValue, app.folderDisplayName(summary.folder)});
        return folders;
    };
}

std::string scheduleFolderName(const std::vector<LibraryFolder>& folders, int64_t folder) {
    for (const LibraryFolder& entry : folders)
        if (entry.id == folder) return entry.name;
    return "A folder";
}

SchedulesModel::SchedulesModel(ScheduleRunner& runner, LibraryFolders folders,
                               std::optional<Uuid> selection, LoginItemControl login,
                               QObject* parent)
    : QObject(parent),
      runner_(runner),
      folders_(std::move(folders)),
      selection_(std::move(selection)),
      login_(std::move(login)) {
    // Set before the connections, so the first change of the store isn't mistaken for the selected
    // schedule having just appeared.
    selectionExists_ = selectedSchedule().has_value();
    connect(&runner_.store(), &ScheduleStore::schedulesChanged, this,
            &SchedulesModel::schedulesChanged);
    connect(&runner_, &ScheduleRunner::runningIDChanged, this, &SchedulesModel::rowsChanged);
    connect(&runner_, &ScheduleRunner::requestedSelectionChanged, this,
            &SchedulesModel::takeRequestedSelection);
    connect(&runner_, &ScheduleRunner::firstScanNameChanged, this,
            &SchedulesModel::firstScanChanged);
    connect(&runner_, &ScheduleRunner::firstScanErrorChanged, this,
            &SchedulesModel::firstScanChanged);
}

std::string SchedulesModel::folderName(const Schedule& schedule) const {
    return scheduleFolderName(folders_(), schedule.folderID);
}

std::vector<SchedulesModel::Row> SchedulesModel::rows() const {
    // Fetched once for all rows; folderName() would build the whole folder list again for each
    // schedule.
    const std::vector<LibraryFolder> folders = folders_();
    const Calendar calendar = runner_.calendar();
    std::vector<Row> rows;
    for (const Schedule& schedule : runner_.store().schedules()) {
        Row row;
        row.id = schedule.id;
        row.symbol = runner_.runningID() == schedule.id ? kRunningSymbol : kScheduleSymbol;
        row.accent = schedule.isEnabled;
        row.title = scheduleFolderName(folders, schedule.folderID);
        const std::string timing = timingText(calendar, schedule);
        row.caption = schedule.isEnabled ? timing : "Off (" + timing + ")";
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<Schedule> SchedulesModel::selectedSchedule() const {
    if (!selection_) return std::nullopt;
    return runner_.store().scheduleWithID(*selection_);
}

void SchedulesModel::setSelection(std::optional<Uuid> id) {
    // The same id can still be news: when its schedule is deleted, `exists` goes from true to
    // false and the window has to hear of it.
    const bool exists = id && runner_.store().scheduleWithID(*id).has_value();
    if (id == selection_ && exists == selectionExists_) return;
    selection_ = std::move(id);
    selectionExists_ = exists;
    emit selectionChanged();
}

void SchedulesModel::select(std::optional<Uuid> id) {
    setSelection(std::move(id));
}

void SchedulesModel::takeRequestedSelection() {
    const std::optional<Uuid> requested = runner_.requestedSelection();
    if (!requested) return;
    // Cleared before the selection moves, so a request is taken once. Should clearing signal
    // again, the nested call finds no request and returns.
    runner_.setRequestedSelection(std::nullopt);
    setSelection(requested);
}

void SchedulesModel::appear() {
    takeRequestedSelection();
    // A selection whose schedule is gone still counts as one and isn't replaced here.
    if (!selection_) {
        const std::vector<Schedule>& schedules = runner_.store().schedules();
        if (!schedules.empty()) setSelection(schedules.front().id);
    }
    login_.refresh();
}

void SchedulesModel::selectOrAdd(int64_t folder) {
    for (const Schedule& schedule : runner_.store().schedules()) {
        if (schedule.folderID == folder) {
            setSelection(schedule.id);
            return;
        }
    }
    // add() emits schedulesChanged before it returns, so rowsChanged has gone out by the time the
    // new id is selected.
    setSelection(runner_.store().add(folder).id);
}

void SchedulesModel::chooseLibraryFolder(int64_t folder) {
    selectOrAdd(folder);
}

void SchedulesModel::folderScanned(std::optional<int64_t> folder) {
    if (folder) selectOrAdd(*folder);
}

void SchedulesModel::chooseFolder(AppModel& app) {
    if (!canAddSchedules()) return;
    // The panel and the scan may outlast this model; the pointer becomes null when it is destroyed
    // and is tested before use.
    QPointer<SchedulesModel> self(this);
    runner_.chooseAndScanNewFolder(app).then(this, [self](std::optional<TrackedFolderID> folder) {
        if (!self) return;
        self->folderScanned(folder ? std::optional<int64_t>(folder->rawValue) : std::nullopt);
    });
}

std::optional<SchedulesModel::DeleteConfirmation> SchedulesModel::deleteConfirmation() const {
    const std::optional<Schedule> schedule = selectedSchedule();
    if (!schedule) return std::nullopt;
    // The id travels with the question, so the answer deletes the schedule that was named even if
    // the selection has moved meanwhile.
    return DeleteConfirmation{schedule->id,
                              "Delete the schedule for \u201C" + folderName(*schedule) + "\u201D?",
                              "Delete Schedule", "The folder and the reports it saved stay."};
}

void SchedulesModel::confirmDelete(const Uuid& schedule) {
    // Deleting the selected schedule re-enters schedulesChanged() first, which reports the
    // selection as gone; the setSelection below then reports the new one. Listeners must cope with
    // both signals.
    runner_.store().deleteSchedule(schedule);
    const std::vector<Schedule>& left = runner_.store().schedules();
    setSelection(left.empty() ? std::nullopt : std::optional<Uuid>(left.front().id));
}

SchedulesModel::FirstScanStatus SchedulesModel::firstScanStatus() const {
    // A running scan takes precedence over an error that is still set.
    if (const auto& name = runner_.firstScanName())
        return {FirstScanStatus::Kind::scanning,
                "Scanning \u201C" + *name + "\u201D for the first time\u2026"};
    if (const auto& error = runner_.firstScanError())
        return {FirstScanStatus::Kind::failed, *error};
    return {};
}

void SchedulesModel::schedulesChanged() {
    // Rows go out first, so a view can rebuild its list before it hears about the selection.
    emit rowsChanged();
    // The selected schedule may have come or gone (pruned, deleted).
    setSelection(selection_);
}

}  // namespace kel

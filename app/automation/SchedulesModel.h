// What the Schedules window decides, without widgets: its rows, its
// selection and every rule that moves it, the new-schedule items, the delete
// confirmation, the first-scan line, and the login switch. The window draws
// what this holds and forwards the user's actions here.
//
// Selection rules: the window starts with the selection it was opened
// with; on every appearance it takes the runner's requested selection
// (and clears it), then selects the first schedule when nothing is
// selected; while shown, every new request is taken the same way. Choosing
// a library folder selects its first schedule, or adds one (off) and
// selects it. Deleting selects the first schedule left, or nothing. A
// selection whose schedule is gone shows the empty state and keeps the
// delete button enabled (it then asks nothing).
//
// Threading: main thread. The runner outlives the model.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/automation/LoginItemSwitch.h"
#include "app/automation/Schedule.h"
#include "app/automation/ScheduleRunner.h"
#include "model/Uuid.h"

namespace kel {

class AppModel;

// A tracked folder of the library as the schedules windows name it.
struct LibraryFolder {
    int64_t id = 0;
    std::string name;
    bool operator==(const LibraryFolder&) const = default;
};
using LibraryFolders = std::function<std::vector<LibraryFolder>()>;

// The model's tracked folders, in its order, by their display names.
LibraryFolders libraryFoldersOf(const AppModel& app);
// The name of a schedule's folder: its display name, else "A folder".
std::string scheduleFolderName(const std::vector<LibraryFolder>& folders, int64_t folder);

class SchedulesModel : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kRunningSymbol = "arrow.triangle.2.circlepath";
    static constexpr const char* kScheduleSymbol = "calendar.badge.clock";

    struct Row {
        Uuid id;
        // kRunningSymbol while it runs, else kScheduleSymbol.
        std::string symbol;
        // The accent colour when on, the secondary colour when off.
        bool accent = false;
        std::string title;
        // The timing text, or "Off (…)".
        std::string caption;
        bool operator==(const Row&) const = default;
    };

    struct FirstScanStatus {
        enum class Kind : uint8_t { none, scanning, failed };
        Kind kind = Kind::none;
        std::string text;
        bool operator==(const FirstScanStatus&) const = default;
    };

    struct DeleteConfirmation {
        Uuid schedule;
        std::string title;
        std::string button;
        std::string message;
    };

    SchedulesModel(ScheduleRunner& runner, LibraryFolders folders, std::optional<Uuid> selection,
                   LoginItemControl login, QObject* parent = nullptr);

    ScheduleRunner& runner() { return runner_; }
    std::vector<Row> rows() const;
    const std::optional<Uuid>& selection() const { return selection_; }
    // The selected schedule's stored value while it exists.
    std::optional<Schedule> selectedSchedule() const;
    // The user selected a row (or nothing).
    void select(std::optional<Uuid> id);
    // The window appeared: a requested selection, else the first schedule;
    // the login item read again.
    void appear();

    // The library's folders the add menu offers ("Folders in your library",
    // only when there is one), before "Choose a Folder…".
    std::vector<LibraryFolder> libraryFolders() const { return folders_(); }
    // The add menu and "New Schedule" work while no first scan runs.
    bool canAddSchedules() const { return !runner_.firstScanName(); }
    void chooseLibraryFolder(int64_t folder);
    // "Choose a Folder…" answered: the first scan's tracked folder, or
    // nothing (cancelled, failed).
    void folderScanned(std::optional<int64_t> folder);
    // "Choose a Folder…": the runner's folder panel and first scan, then
    // folderScanned.
    void chooseFolder(AppModel& app);

    bool canDelete() const { return selection_.has_value(); }
    // The confirmation the delete button asks; nothing when the selected
    // schedule no longer exists.
    std::optional<DeleteConfirmation> deleteConfirmation() const;
    void confirmDelete(const Uuid& schedule);

    FirstScanStatus firstScanStatus() const;
    LoginItemSwitch& login() { return login_; }

    // The folder name of a schedule in the window ("A folder" when gone).
    std::string folderName(const Schedule& schedule) const;
    // The library's folders changed.
    void foldersChanged() { emit rowsChanged(); }

  signals:
    void rowsChanged();
    // The selected id, or whether its schedule exists, changed.
    void selectionChanged();
    void firstScanChanged();

  private:
    void setSelection(std::optional<Uuid> id);
    void takeRequestedSelection();
    void selectOrAdd(int64_t folder);
    void schedulesChanged();

    ScheduleRunner& runner_;
    LibraryFolders folders_;
    std::optional<Uuid> selection_;
    bool selectionExists_ = false;
    LoginItemSwitch login_;
};

}  // namespace kel

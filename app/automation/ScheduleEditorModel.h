// What the schedule editor decides, without widgets: a working copy of one
// schedule, handed whole to ScheduleStore::update after every change (the
// store, not the editor, stamps timingChanged), and everything the editor's
// header, notice and five cards show of it: the folder name, the caption,
// blocked (a report format without a reports folder: it can't be turned
// on), the pickers' items and selections, the keep choices, the naming
// note with its example name, and the last runs.
//
// The working copy is never reloaded from the store: the window makes a
// new editor when another schedule is selected.
//
// Threading: main thread. The runner outlives the model.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/automation/Schedule.h"
#include "app/automation/ScheduleRunner.h"
#include "app/automation/SchedulesModel.h"
#include "export/ExportFormat.h"
#include "model/FilePath.h"

namespace kel {

class ScheduleEditorModel : public QObject {
    Q_OBJECT

  public:
    // A picker's item: the value it carries and its title.
    struct Choice {
        int value = 0;
        std::string title;
        bool operator==(const Choice&) const = default;
    };
    struct RunRow {
        bool done = true;
        // relativeDateTimeText of its start.
        std::string when;
        std::string summary;
        std::optional<std::string> reportPath;
        bool operator==(const RunRow&) const = default;
    };
    enum class Repeat : uint8_t { daily, weekly, monthly };

    static constexpr int kRunsShown = 10;
    static constexpr const char* kNoFolderChosen = "No folder chosen";

    // `rememberFolder` keeps a chosen reports folder's access for later
    // sessions (FolderAccess::remember in the program).
    ScheduleEditorModel(ScheduleRunner& runner, LibraryFolders folders, Schedule schedule,
                        std::function<void(const FilePath&)> rememberFolder = {},
                        QObject* parent = nullptr);

    const Schedule& schedule() const { return schedule_; }

    // ---- Header and notice ----
    std::string folderName() const;
    // "Off", or the timing text.
    std::string caption() const;
    bool isRunning() const { return runner_.runningID() == schedule_.id; }
    bool isBlocked() const;
    // The switch: disabled while blocked and off.
    bool switchEnabled() const { return schedule_.isEnabled || !isBlocked(); }
    std::string switchHelp() const;
    std::string runNowTitle() const { return isRunning() ? "Running\u2026" : "Run Now"; }
    bool runNowEnabled() const { return !isRunning(); }
    // The off notice while off.
    std::optional<std::string> offNotice() const;
    bool turnOnEnabled() const { return !isBlocked(); }
    std::string turnOnHelp() const;
    // The switch or "Turn On"; turning on while blocked does nothing.
    void setEnabled(bool on);
    void runNow() { runner_.runNow(schedule_.id); }

    // ---- Folder ----
    std::vector<LibraryFolder> folderChoices() const { return folders_(); }
    // Its place in folderChoices(); none when the library lacks the folder.
    std::optional<size_t> folderIndex() const;
    void setFolder(int64_t folder);
    bool otherFolderEnabled() const { return !runner_.firstScanName(); }
    // "Other Folder…": the runner's folder panel and first scan; the
    // scanned folder becomes the schedule's (nothing when cancelled or
    // failed: the window shows why).
    void chooseOtherFolder(AppModel& app);
    // "Scanning “NAME”…" while a first scan runs.
    std::optional<std::string> scanningText() const;

    // ---- When ----
    Repeat repeat() const;
    // "Every day": daily; "Every week": weekly on today's weekday; "Every
    // month": monthly on the 1st. The time stays.
    void setRepeat(Repeat repeat);
    // The "Day" picker: the 7 weekdays or the days 1 to 28; none daily.
    std::vector<Choice> dayChoices() const;
    // Its place in dayChoices(); none for a stored value no item carries.
    std::optional<size_t> dayIndex() const;
    void setDay(int value);
    void setTime(int hour, int minute);
    // "Next: " and the full date with the short time, while on.
    std::optional<std::string> nextText() const;

    // ---- Report ----
    // "Don’t save a report" (none), then the formats in the menu's order.
    static const std::vector<ExportFormat>& formatChoices();
    // 0: "Don’t save a report"; 1…7: formatChoices(); none for a stored
    // value that names no format.
    std::optional<size_t> formatIndex() const;
    void setFormat(std::optional<ExportFormat> format);
    // The rest of the Report card shows while a format (even an unknown
    // one) is stored.
    bool showsReportDetails() const { return schedule_.exportFormat.has_value(); }
    // The reports folder; none shows kNoFolderChosen (the view writes the
    // home as "~").
    const std::optional<std::string>& destination() const { return schedule_.destinationPath; }
    void setDestination(const FilePath& folder);
    // "Every report" (0), then the counts.
    std::vector<Choice> keepChoices() const;
    std::optional<size_t> keepIndex() const;
    void setKeep(int keep);
    std::string exampleName() const;
    std::string namingNote() const;

    // ---- Notify ----
    void setNotifies(bool on);

    // ---- Last runs ----
    std::vector<RunRow> runRows() const;

  signals:
    // Anything shown changed: the working copy, the runner's state, the
    // stored runs, the library's folders.
    void changed();

  private:
    void write();

    ScheduleRunner& runner_;
    LibraryFolders folders_;
    Schedule schedule_;
    std::function<void(const FilePath&)> rememberFolder_;
};

}  // namespace kel

// The File menu's commands for exporting and printing the open list:
// "Export…", "Export Files to Folder…", "Page Setup…" and "Print…". They act
// on the open list through the export controller, and the three that need a
// list share one rule: a list is open, no job runs, no sheet is shown, and
// the list's totals are known with at least one row. "Export Files to
// Folder…" also needs a checked or a selected row. "Page Setup…" is always
// enabled.
//
// The enabled states are recomputed from the signals of the controller and
// the open list (job, sheet, totals, checks, selection) and announced once
// per real change, never by polling. Page Setup and Print are handed to the
// window (pageSetupRequested, printRequested), which owns the dialogs.
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <optional>

#include "app/export/ExportController.h"
#include "app/list/ListViewModel.h"
#include "store/types/StoreTypes.h"

namespace kel {

class ExportCommands : public QObject {
    Q_OBJECT
  public:
    // In menu order.
    enum class Command : uint8_t { exportList, exportFiles, pageSetup, print };
    static constexpr std::array<Command, 4> kCommands = {Command::exportList, Command::exportFiles,
                                                         Command::pageSetup, Command::print};

    // What the enabled states are decided from.
    struct State {
        bool hasOpenList = false;
        bool jobRuns = false;
        bool sheetShown = false;
        std::optional<ViewTotals> totals;
        int64_t checked = 0;
        int64_t selected = 0;
        bool operator==(const State&) const = default;
    };

    // "Export…", "Export Files to Folder…", "Page Setup…", "Print…".
    static const char* title(Command command);
    // Whether the open list can be exported (the shared rule).
    static bool canExport(const State& state);
    static bool isEnabled(Command command, const State& state);

    explicit ExportCommands(ExportController& exports, QObject* parent = nullptr);

    // The application model's open list; null when none is open.
    void setOpenList(ListViewModel* list);
    ListViewModel* openList() const { return list_.data(); }

    State state() const;
    bool isEnabled(Command command) const { return isEnabled(command, state_); }
    // Does what the command does when it is enabled; else nothing.
    void trigger(Command command);

  signals:
    // Some command's enabled state changed.
    void enabledChanged();
    void pageSetupRequested();
    void printRequested(ListViewModel* list);

  private:
    void update();

    ExportController& exports_;
    QPointer<ListViewModel> list_;
    QMetaObject::Connection listConnections_[3];
    State state_;
};

}  // namespace kel

/*
 * Decides which menu commands are enabled and carries them out on the open list. state() takes a
 * snapshot of the controller and the list, and the static canExport and isEnabled judge a snapshot
 * without touching either, so an old and a new one can be compared. Signals lead to update(),
 * which makes that comparison, while trigger() takes a fresh snapshot before acting. The list is
 * held by a QPointer, which turns null if the list is destroyed between signals.
 */
#include "app/export/ExportCommands.h"

namespace kel {

const char* ExportCommands::title(Command command) {
    switch (command) {
        case Command::exportList:
            return "Export\u2026";
        case Command::exportFiles:
            return "Export Files to Folder\u2026";
        case Command::pageSetup:
            return "Page Setup\u2026";
        case Command::print:
            return "Print\u2026";
    }
    return "";
}

bool ExportCommands::canExport(const State& state) {
    return state.hasOpenList && !state.jobRuns && !state.sheetShown && state.totals &&
           state.totals->count > 0;
}

bool ExportCommands::isEnabled(Command command, const State& state) {
    switch (command) {
        case Command::exportList:
        case Command::print:
            return canExport(state);
        case Command::exportFiles:
            // The sheet picks its files with the same helper, so the command is judged by the rule
            // the sheet will apply. The checked choice passed here is only the starting
            // preference.
            return canExport(state) &&
                   CopyFilesSettings::filesToCopy(CopyFilesSettings::Files::checked, state.checked,
                                                  state.selected)
                       .has_value();
        case Command::pageSetup:
            return true;
    }
    return false;
}

ExportCommands::ExportCommands(ExportController& exports, QObject* parent)
    : QObject(parent), exports_(exports) {
    connect(&exports_, &ExportController::jobChanged, this, &ExportCommands::update);
    connect(&exports_, &ExportController::sheetChanged, this, &ExportCommands::update);
    // Taken after connecting, so that the first update() compares with the real state and not with
    // a default one.
    state_ = state();
}

void ExportCommands::setOpenList(ListViewModel* list) {
    if (list == list_.data() && bool(list) == bool(list_)) return;
    // Without this, signals of the previous list would go on calling update(). Disconnecting an
    // empty connection, as on the first call, does nothing.
    for (QMetaObject::Connection& connection : listConnections_) disconnect(connection);
    list_ = list;
    if (list) {
        listConnections_[0] =
            connect(list, &ListViewModel::totalsChanged, this, &ExportCommands::update);
        listConnections_[1] =
            connect(list, &ListViewModel::checkedChanged, this, &ExportCommands::update);
        listConnections_[2] =
            connect(list, &ListViewModel::selectionChanged, this, &ExportCommands::update);
    }
    update();
}

ExportCommands::State ExportCommands::state() const {
    State state;
    state.hasOpenList = bool(list_);
    state.jobRuns = exports_.isBusy();
    state.sheetShown = exports_.sheet().has_value();
    // Without a list the totals stay unset and the counts zero.
    if (list_) {
        state.totals = list_->totals();
        state.checked = int64_t(list_->checked().size());
        state.selected = int64_t(list_->selection().size());
    }
    return state;
}

void ExportCommands::update() {
    const State before = state_;
    state_ = state();
    // Commands are compared, not whole states: going from 5 to 6 checked rows changes the state
    // but no command, so nothing is emitted. The return keeps it to one signal when several
    // commands change together.
    for (Command command : kCommands) {
        if (isEnabled(command, before) != isEnabled(command, state_)) {
            emit enabledChanged();
            return;
        }
    }
}

void ExportCommands::trigger(Command command) {
    // A list destroyed without a new one announced counts as none.
    state_ = state();
    // For the commands that use the list, passing this check also means list_ isn't null, because
    // canExport requires hasOpenList.
    if (!isEnabled(command)) return;
    switch (command) {
        case Command::exportList:
            exports_.showExportSheet(*list_);
            break;
        case Command::exportFiles:
            exports_.showCopyFilesSheet(*list_);
            break;
        case Command::pageSetup:
            emit pageSetupRequested();
            break;
        case Command::print:
            emit printRequested(list_.data());
            break;
    }
}

}  // namespace kel

// Installs the history sheets on the main window: a HistorySheetsPresenter
// whose sheets are window-modal dialogs on `window` (ComparePickerSheet,
// CompareWithSheet, UnreadableFoldersSheet), opened with open(), deleted
// when they close. Returns the presenter, owned by the window.
//
// Threading: main thread. The model, the prompts and the desktop outlive
// the window.
#pragma once

#include <QWidget>

#include "app/history/HistorySheetsPresenter.h"
#include "app/model/AppModel.h"
#include "app/window/Desktop.h"
#include "app/window/Prompts.h"

namespace kel {

HistorySheetsPresenter* installHistorySheets(AppModel& app, Prompts& prompts, Desktop& desktop,
                                             QWidget* window);

}  // namespace kel

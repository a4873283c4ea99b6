// Gives the open list back its own selection when the changes or the
// duplicates screen it showed gives way to the list again. Those screens
// select the file they show in the open list (so that the inspector shows
// it), often a file the list's view doesn't hold; once the screen is left,
// the inspector would go on showing that file beside a list where nothing
// is selected. So the list's selection and selected tree folders are kept
// when such a screen replaces the list, and put back when the same list
// shows again; an action that selects something while leaving (Show in
// List) selects it after that and wins.
//
// The keeper follows the application model's open list, comparison and
// sidebar selection itself (each change decides the detail screen anew, as
// the main window does).
//
// Threading: a QObject of the main thread; the application model must
// outlive it.
#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

#include "app/list/ListViewModel.h"
#include "app/window/DetailChoice.h"

namespace kel {

class AppModel;

class ListSelectionKeeper : public QObject {
    Q_OBJECT

  public:
    explicit ListSelectionKeeper(AppModel& app, QObject* parent = nullptr);

    // Decides the detail screen again and keeps or puts back the selection
    // (called on every change the keeper follows; tests call it too).
    void update();

  private:
    struct Kept {
        QPointer<ListViewModel> list;
        ListViewModel::RowSet rows;
        ListViewModel::FolderSet folders;
    };

    AppModel& app_;
    DetailScreen shown_;
    std::optional<Kept> kept_;
};

}  // namespace kel

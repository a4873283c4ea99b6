// The saved session: at launch the list that was open last is selected
// again and its state put back ("KeepFilters" decides whether its filters
// and search come back too); afterwards every change of the selection, the
// open list, or the open list's layout, scope, sort, folders-first, quick
// filter, extra filter or search saves the state once per burst of
// changes (a queued save), and the application's quit saves it at once.
// The smart filter's name and id alone save nothing; they go with the next
// save.
//
// Saving: with an open list its state is written under "LastSession"; with
// no open list and nothing selected the key is removed; with a selection
// that opens no list the key is left as it is.
//
// Threading: the main thread only.
#pragma once

#include <QPointer>

#include "app/list/SessionState.h"

namespace kel {

class AppModel;
class ListViewModel;

// Writes, removes or keeps "LastSession" for the model's state.
void saveSessionState(AppModel& model);
// The launch step: selects the saved list when the model knows it and puts
// its state back, then starts tracking and installs the quit observer.
void restoreLastSession(AppModel& model);
// Saves after changes of what the session holds (once per model; later
// calls do nothing).
void trackSession(AppModel& model);

// Saves the session when the application quits. Connected to
// QCoreApplication::aboutToQuit once per process; the model it saves is
// the one last installed, held weakly.
class SessionQuitObserver {
  public:
    static SessionQuitObserver& shared();
    bool installed() const { return installed_; }
    void install(AppModel& model);
    // The quit handler: saves for the installed model while it exists.
    void handleQuit();

  private:
    bool installed_ = false;
    QPointer<AppModel> model_;
};

}  // namespace kel

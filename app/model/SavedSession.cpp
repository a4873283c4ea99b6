/*
 * Restores the last session at launch and keeps it saved afterwards. Signals of the model and its
 * open list lead to one queued save, while the quit observer saves directly. Both paths end in
 * saveSessionState, which reads the model's state at that moment, so a queued save writes the
 * latest state rather than the one that triggered it.
 */
#include "app/model/SavedSession.h"

#include <QCoreApplication>

#include <vector>

#include "app/model/AppModel.h"
#include "usecases/LibrarySettings.h"

namespace kel {
namespace {

constexpr const char* kTrackerName = "kelvane.sessionTracker";

// Connected to the model's selection and open list, and to the open list's
// fields the session holds; a change posts one save for the burst it
// starts. A child of the model, so a posted save dies with it.
class SessionTracker : public QObject {
  public:
    explicit SessionTracker(AppModel& model) : QObject(&model), model_(model) {
        setObjectName(kTrackerName);
        connect(&model_, &AppModel::sidebarSelectionChanged, this, [this] { changed(); });
        connect(&model_, &AppModel::openListChanged, this, [this] {
            connectList();
            changed();
        });
        // A list may already be open when tracking starts, and no openListChanged would announce
        // it.
        connectList();
    }

  private:
    void connectList() {
        // The connections to the earlier list are dropped first; otherwise its signals would go on
        // posting saves, and connecting to the same list again would double them.
        for (const QMetaObject::Connection& c : listConnections_) disconnect(c);
        listConnections_.clear();
        ListViewModel* list = model_.openList();
        if (!list) return;
        for (auto signal : {&ListViewModel::layoutChanged, &ListViewModel::scopeChanged,
                            &ListViewModel::sortChanged, &ListViewModel::foldersFirstChanged,
                            &ListViewModel::quickFilterChanged, &ListViewModel::extraFilterChanged,
                            &ListViewModel::searchTextChanged})
            listConnections_.push_back(connect(list, signal, this, [this] { changed(); }));
    }

    void changed() {
        // Ten changes in one turn of the event loop post one save: the first sets the flag and the
        // other nine return here.
        if (savePosted_) return;
        savePosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before saving, so a change made during the save posts another one.
                savePosted_ = false;
                saveSessionState(model_);
                // Each save makes this model the one saved at quit, and connects the quit handler
                // if no application object existed earlier.
                SessionQuitObserver::shared().install(model_);
            },
            Qt::QueuedConnection);
    }

    AppModel& model_;
    std::vector<QMetaObject::Connection> listConnections_;
    bool savePosted_ = false;
};

}  // namespace

void saveSessionState(AppModel& model) {
    if (ListViewModel* list = model.openList()) {
        storeSessionState(model.preferences(), SessionState::capture(*list));
    } else if (!model.sidebarSelection()) {
        model.preferences().remove(SessionState::kPreferenceKey);
    }
}

void restoreLastSession(AppModel& model) {
    std::optional<SessionState> state = loadSessionState(model.preferences());
    if (state && model.listInfo(ListID(state->listID))) {
        model.selectList(ListID(state->listID));
        // Asked for again after selecting, since the state can be applied only if the selection
        // did open a list.
        if (ListViewModel* list = model.openList())
            state->apply(*list, keepFiltersSetting(model.preferences()), *model.store());
    }
    // Tracking starts after the state is put back, so on a first call the restoring itself posts
    // no save.
    trackSession(model);
    SessionQuitObserver::shared().install(model);
}

void trackSession(AppModel& model) {
    // The tracker's object name on a direct child marks the model as tracked, so no separate flag
    // is needed.
    if (model.findChild<QObject*>(kTrackerName, Qt::FindDirectChildrenOnly)) return;
    new SessionTracker(model);
}

SessionQuitObserver& SessionQuitObserver::shared() {
    static SessionQuitObserver observer;
    return observer;
}

void SessionQuitObserver::install(AppModel& model) {
    // Set before the early return, so a later model replaces the earlier one even though the
    // signal is connected only once.
    model_ = &model;
    if (installed_ || !QCoreApplication::instance()) return;
    installed_ = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     QCoreApplication::instance(),
                     [] { SessionQuitObserver::shared().handleQuit(); });
}

void SessionQuitObserver::handleQuit() {
    if (model_) saveSessionState(*model_);
}

}  // namespace kel

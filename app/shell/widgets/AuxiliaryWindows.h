// The auxiliary windows: What's New, the intro tour, Verify Files,
// Schedules and More Apps, at most one top-level window each, with the
// titles, sizes and styles of AuxiliaryWindowSettings.
//
// Opening an identifier whose window is open raises and activates it and
// changes nothing else (title, size, content, model). Closing a window
// forgets it, and the next opening builds it anew with fresh content.
// Verify Files and Schedules keep their frame under "VerifyFilesWindow" and
// "SchedulesWindow" (saveGeometry data in the preferences); a restored
// frame is used as it is. Any other new window is centred on the screen,
// then, for the tour, Verify and Schedules, over the parent window, and
// kept over it while its content settles during its first second.
//
// The hosted views belong to their subsystems, which register factories
// here; until one is registered its window opens empty.
//
// Threading: main thread. The preferences outlive the registry.
#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/model/AppModel.h"
#include "app/shell/AuxiliaryWindowSettings.h"
#include "app/shell/OtherApps.h"
#include "app/shell/ScheduleDirectory.h"
#include "app/window/Desktop.h"
#include "platform/Preferences.h"

namespace kel {

class AuxiliaryWindows : public QObject {
    Q_OBJECT

  public:
    // A content view, given the action that closes its window.
    using ContentFactory = std::function<QWidget*(std::function<void()> close)>;
    using VerifySessionFactory =
        std::function<std::unique_ptr<VerifySession>(AppModel&, std::optional<ListID>)>;
    using VerifyViewFactory = std::function<QWidget*(VerifySession&, AppModel&)>;
    using SchedulesViewFactory = std::function<QWidget*(std::optional<Uuid>, AppModel&)>;

    // `mainWindow` is the window auxiliary ones are placed over first;
    // `desktop` opens More Apps' links.
    AuxiliaryWindows(Preferences& preferences, Desktop& desktop,
                     std::function<QWidget*()> mainWindow, QObject* parent = nullptr);
    ~AuxiliaryWindows() override;

    // ---- What the subsystems register ----
    void setIntroFactory(ContentFactory factory) { intro_ = std::move(factory); }
    void setVerifyFactories(VerifySessionFactory session, VerifyViewFactory view);
    void setSchedules(ScheduleDirectory* directory, SchedulesViewFactory view);
    void setOtherApps(OtherAppsList list) { otherApps_ = std::move(list); }
    // The window-wide keys (Close Window, Quit...): each window built from
    // now on takes these actions, so its keys work there as in the main
    // window. The actions outlive the windows.
    void setWindowActions(QList<QAction*> actions) { windowActions_ = std::move(actions); }
    const OtherAppsList& otherApps() const { return otherApps_; }

    // ---- The openers ----
    void showWhatsNew();
    void openIntroWindow();
    void openMoreAppsWindow();
    void openVerifyWindow(AppModel& app, std::optional<ListID> list);
    void openSchedulesWindow(std::optional<Uuid> selection, AppModel& app);
    void openSchedulesWindowForFolder(TrackedFolderID folder, AppModel& app);
    // Closes the window of that identifier, if it is open.
    void closeAuxiliaryWindow(const std::string& id);

    // The opening routine: raises an open window, else builds one with
    // `content` and the identifier's settings. The window.
    QWidget* openAuxiliaryWindow(const std::string& id, const ContentFactory& content);

    // The open window of an identifier, or null.
    QWidget* window(const std::string& id) const;
    // The Verify Files window's model while that window is open.
    VerifySession* currentVerifySession() const { return verify_.get(); }
    // How many windows were built for an identifier (tests).
    int buildCount(const std::string& id) const;

  signals:
    void windowClosed(const QString& id);

  private:
    QWidget* chooseParent() const;
    void windowClosing(const std::string& id);

    Preferences& preferences_;
    Desktop& desktop_;
    std::function<QWidget*()> mainWindow_;
    std::map<std::string, QPointer<QWidget>> windows_;
    std::map<std::string, int> builds_;
    ContentFactory intro_;
    VerifySessionFactory verifySession_;
    VerifyViewFactory verifyView_;
    std::unique_ptr<VerifySession> verify_;
    ScheduleDirectory* schedules_ = nullptr;
    SchedulesViewFactory schedulesView_;
    OtherAppsList otherApps_;
    QList<QAction*> windowActions_;
};

}  // namespace kel

// The desktop program's windows around the one application model: the main
// window with the menu bar's standard items, and the settings window, made
// when first opened. The actions that every window answers (Close Window,
// Quit, Settings…) are shared, so their keys work in the settings window
// too.
//
// Menus: File (Close Window Ctrl+W, Quit Ctrl+Q); Edit (Undo and Redo on the
// main window's undo stack, Cut, Copy, Paste, Select All on the focused
// control, Settings… Ctrl+,); View (Full Screen); Window (Minimize); Help
// (About Kelvane).
//
// Threading: main thread. The model outlives the shell.
#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

#include "app/shell/LaunchExtras.h"
#include "app/shell/widgets/AuxiliaryWindows.h"
#include "app/shell/widgets/MainWindow.h"
#include "app/shell/widgets/SettingsWindow.h"

namespace kel {

class AppModel;

class AppShell : public QObject {
    Q_OBJECT

  public:
    AppShell(AppModel& model, std::vector<SettingsTab> settingsTabs);
    ~AppShell() override;

    MainWindow& mainWindow() { return *main_; }
    // The settings window while it exists.
    SettingsWindow* settingsWindow() { return settings_; }

    // Shows the main window, as it was, in front (a second start, the
    // Window menu).
    void reopenMainWindow();
    // Opens the settings window in front, on the tab "SettingsTab" names.
    void showSettings();
    // Closes every window and ends the event loop with 0.
    void quit();

    // The launch extras (the intro tour or What's New when due) run once,
    // LaunchExtras::kDelay after the main window is first shown, or after
    // now for a login start, which shows no window.
    void startLaunchExtras(bool atLogin);
    LaunchExtras& launchExtras() { return *launchExtras_; }
    AuxiliaryWindows& auxiliaryWindows() { return *auxiliary_; }

    QAction& closeWindowAction() { return *closeWindow_; }
    QAction& quitAction() { return *quit_; }
    QAction& settingsAction() { return *settingsAction_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildMenus();
    QAction* makeAction(const QString& text, std::vector<QKeySequence> keys);

    AppModel& model_;
    std::vector<SettingsTab> settingsTabs_;
    MainWindow* main_;
    QPointer<SettingsWindow> settings_;
    QAction* closeWindow_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* settingsAction_ = nullptr;
    std::unique_ptr<Desktop> desktop_;
    AuxiliaryWindows* auxiliary_ = nullptr;
    LaunchExtras* launchExtras_ = nullptr;
};

}  // namespace kel

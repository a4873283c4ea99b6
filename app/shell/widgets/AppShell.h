// The desktop program's windows around the one application model: the main
// window with the menu bar's standard items, and the settings window, made
// when first opened. The actions that every window answers (Close Window,
// Quit, Settings…) are shared, so their keys work in the settings window
// too.
//
// Menus: File (the scan and list items of AppCommands, the export items,
// Close Window Ctrl+W, Quit Ctrl+Q); Edit (Undo and Redo on the main
// window's undo stack, Cut, Copy, Paste, Select All on the focused control,
// the checked-row items, Settings… Ctrl+,); View (the view switches, Full
// Screen); Go; Window ("Kelvane" Ctrl+0, Minimize, the open windows); Help
// (the extras, About Kelvane, Check for Updates…). The application's own
// items are menu models (AppCommands, helpMenu) kept in step by
// CommandSections.
//
// Threading: main thread. The model outlives the shell.
#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

#include "app/shell/AppCommands.h"
#include "app/shell/ExtrasCommands.h"
#include "app/shell/LaunchExtras.h"
#include "app/shell/widgets/AboutWindow.h"
#include "app/shell/widgets/AuxiliaryWindows.h"
#include "app/shell/widgets/CommandSection.h"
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
    // The preferences that keep the main window's frame and its columns'
    // widths (Qt's own encodings, as data).
    static constexpr const char* kMainFrameKey = "MainWindowFrame";
    static constexpr const char* kMainSplitKey = "MainWindowColumns";

    // Keeps the main window's frame and columns, closes every window and
    // ends the event loop with 0.
    void quit();
    // Opens the About window in front; there is at most one.
    void showAbout();
    AboutWindow* aboutWindow() { return about_; }
    AppCommands& commands() { return *commands_; }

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
    void restoreMainFrame();
    void saveMainFrame();
    QAction* makeAction(const QString& text, std::vector<QKeySequence> keys);
    AppCommandHooks appCommandHooks();
    ExtrasHooks extrasHooks();
    // A section of `menu` from here on, refreshed when the commands change
    // and when the menu opens.
    CommandSection* addSection(QMenu* menu, std::function<MenuModel()> build);

    AppModel& model_;
    std::vector<SettingsTab> settingsTabs_;
    MainWindow* main_;
    QPointer<SettingsWindow> settings_;
    QAction* closeWindow_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* settingsAction_ = nullptr;
    // Window ▸ Kelvane (Ctrl+0), shared like Close Window and Quit.
    QAction* reopenAction_ = nullptr;
    std::unique_ptr<Desktop> desktop_;
    AuxiliaryWindows* auxiliary_ = nullptr;
    LaunchExtras* launchExtras_ = nullptr;
    AppCommands* commands_ = nullptr;
    std::vector<CommandSection*> sections_;
    QPointer<AboutWindow> about_;
};

}  // namespace kel

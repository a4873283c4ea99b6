// The settings window: one tab per settings page, taken from a table that
// the program fills as the pages exist (empty until then). The current tab
// is kept in the preference "SettingsTab" (the tab's identifier, "general"
// when unset): it is written whenever the user picks a tab and read each
// time the window is shown, so the window reopens on its last tab and code
// elsewhere can ask for a tab by writing the preference before opening it
// (or before calling selectStoredTab() on a window already open). The
// window keeps one size whatever the tab: as wide as the content and as
// tall as the tallest tab, within the screen's free area (a page taller
// than that scrolls); placeOver puts it centred over the main window.
//
// Threading: main thread.
#pragma once

#include <QIcon>
#include <QTabWidget>
#include <QWidget>

QT_FORWARD_DECLARE_CLASS(QScreen)

#include <functional>
#include <string>
#include <vector>

#include "platform/Preferences.h"

namespace kel {

struct SettingsTab {
    // The value "SettingsTab" holds while the tab is current.
    std::string id;
    QString title;
    std::function<QWidget*()> make;
    QIcon icon;
    // The height of the tab's content; the tallest tab's sets the window's.
    int height = 0;
};

class SettingsWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kTabKey = "SettingsTab";
    static constexpr const char* kDefaultTab = "general";

    SettingsWindow(Preferences& preferences, const std::vector<SettingsTab>& tabs,
                   QWidget* parent = nullptr);

    // The identifier of the current tab ("" without tabs).
    std::string currentTab() const;
    QTabWidget& tabs() { return *tabs_; }
    // Shows the tab "SettingsTab" names; an unknown one leaves the current.
    void selectStoredTab();
    // Centres the window over `parent` (over the screen when it is hidden
    // or none), inside the free area of its screen. Called before it shows.
    void placeOver(QWidget* parent);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fitToTabs(QScreen* screen);
    static constexpr int kContentWidth = 640;

    Preferences& preferences_;
    QTabWidget* tabs_;
    std::vector<std::string> ids_;
    int tallest_ = 0;
    bool selecting_ = false;
};

}  // namespace kel

// The settings window: one tab per settings page, taken from a table that
// the program fills as the pages exist (empty until then). The current tab
// is kept in the preference "SettingsTab" (the tab's identifier, "general"
// when unset): it is written whenever the user picks a tab and read each
// time the window is shown, so the window reopens on its last tab and code
// elsewhere can ask for a tab by writing the preference before opening it
// (or before calling selectStoredTab() on a window already open). The
// window is as wide as its content; its height follows the tab shown.
//
// Threading: main thread.
#pragma once

#include <QIcon>
#include <QTabWidget>
#include <QWidget>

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
    // The height of the tab's content; 0 keeps the window's height.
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

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fitToTab(int index);
    static constexpr int kContentWidth = 640;

    Preferences& preferences_;
    QTabWidget* tabs_;
    std::vector<std::string> ids_;
    std::vector<int> heights_;
    bool selecting_ = false;
};

}  // namespace kel

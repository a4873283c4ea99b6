// The settings window's content: its four pages in their fixed order,
// General, Profiles, Insights and Storage, each with its identifier, title,
// icon and height, made when the window is made. The shell turns them into
// the window's tabs.
//
// Threading: main thread. The model outlives the pages.
#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/settings/SettingsTabs.h"

namespace kel {

class AppModel;

struct SettingsPage {
    SettingsTabInfo info;
    QIcon icon;
    std::function<QWidget*()> make;
};

// `showStoredTab` makes the window show the tab "SettingsTab" names (the
// General tab's "Manage…" writes "storage" and calls it).
std::vector<SettingsPage> settingsPages(AppModel& app, std::function<void()> showStoredTab);

}  // namespace kel

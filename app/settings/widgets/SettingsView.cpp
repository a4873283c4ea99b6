/*
 * Turns each entry of settingsTabs() into a page with its info, a tinted icon and a function that
 * creates the view when called, so no view is built here.
 */
#include "app/settings/widgets/SettingsView.h"

#include <QApplication>

#include "app/insights/widgets/InsightsSettingsView.h"
#include "app/settings/widgets/GeneralSettingsView.h"
#include "app/settings/widgets/ProfilesSettingsView.h"
#include "app/settings/widgets/SettingsLook.h"
#include "app/settings/widgets/StorageSettingsView.h"

namespace kel {

std::vector<SettingsPage> settingsPages(AppModel& app, std::function<void()> showStoredTab) {
    std::vector<SettingsPage> pages;
    for (const SettingsTabInfo& info : settingsTabs()) {
        SettingsPage page{
            info,
            tintedSettingsIcon(info.symbol, QApplication::palette().color(QPalette::WindowText)),
            {}};
        // The id decides which view is made. An id without a branch leaves make empty, and calling
        // an empty std::function throws, so a new tab needs its branch here. The app is captured
        // by reference, showStoredTab by copy.
        if (info.id == "general")
            page.make = [&app, showStoredTab] {
                return new GeneralSettingsView(app, showStoredTab);
            };
        else if (info.id == "profiles")
            page.make = [&app] { return new ProfilesSettingsView(app); };
        else if (info.id == "insights")
            page.make = [&app] { return new InsightsSettingsView(app); };
        else if (info.id == "storage")
            page.make = [&app] { return new StorageSettingsView(app); };
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace kel

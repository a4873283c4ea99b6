#include "app/settings/widgets/SettingsView.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/settings/widgets/GeneralSettingsView.h"
#include "app/settings/widgets/ProfilesSettingsView.h"
#include "app/settings/widgets/SettingsLook.h"
#include "app/settings/widgets/StorageSettingsView.h"

namespace kel {

namespace {

QWidget* insightsPlaceholder() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    QLabel* note =
        secondaryLabel("The Insights sections are arranged from the Insights layout.", page, true);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    return page;
}

}  // namespace

std::vector<SettingsPage> settingsPages(AppModel& app, std::function<void()> showStoredTab,
                                        std::function<QWidget*()> insights) {
    std::vector<SettingsPage> pages;
    for (const SettingsTabInfo& info : settingsTabs()) {
        SettingsPage page{
            info,
            tintedSettingsIcon(info.symbol, QApplication::palette().color(QPalette::WindowText)),
            {}};
        if (info.id == "general")
            page.make = [&app, showStoredTab] {
                return new GeneralSettingsView(app, showStoredTab);
            };
        else if (info.id == "profiles")
            page.make = [&app] { return new ProfilesSettingsView(app); };
        else if (info.id == "insights")
            page.make = insights ? insights : std::function<QWidget*()>(insightsPlaceholder);
        else if (info.id == "storage")
            page.make = [&app] { return new StorageSettingsView(app); };
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace kel

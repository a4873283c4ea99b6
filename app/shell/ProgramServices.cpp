#include "app/shell/ProgramServices.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include "app/automation/ScheduleRunner.h"
#include "app/export/ExportController.h"
#include "app/model/AppModel.h"
#include "app/onboarding/LegacyMigration.h"
#include "app/shell/DBusRunAnnouncer.h"
#include "platform/dbus/LogindSleepWatch.h"

namespace kel {

namespace {

// The schedule runner of the program: the model's preferences, wake from
// logind on the system bus, notifications on the session bus; the window's
// hooks come later (ScheduleRunner::setDesktop).
ScheduleRunner& programRunner(const std::shared_ptr<Preferences>& preferences) {
    ScheduleRunner::Services services;
    services.preferences = preferences;
    services.watchWake = [](std::function<void()> wake) {
        new LogindSleepWatch(std::move(wake), QDBusConnection::systemBus(),
                             QCoreApplication::instance());
    };
    services.announcer = std::make_shared<DBusRunAnnouncer>();
    return ScheduleRunner::installShared(std::move(services));
}

}  // namespace

AppServices programServices() {
    AppServices services = AppModel::systemServices();
    // The report is kept in the preferences; the model needs nothing of it.
    services.migrate = [](Preferences& preferences) { (void)LegacyMigration::run(preferences); };
    services.makeExports = &ExportController::forModel;
    std::shared_ptr<Preferences> preferences = services.preferences;
    services.setUpScheduleNotifications = [preferences] {
        programRunner(preferences).setUpNotifications();
    };
    services.startScheduleRunner = [preferences](AppModel& model) {
        programRunner(preferences).start(model);
    };
    return services;
}

}  // namespace kel

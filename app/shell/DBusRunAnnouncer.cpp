/*
 * Sends a run's notification to the desktop and brings the user's answer back to the handler given
 * to setUp(). post() files the run's report and folder in open_ under the id that comes back,
 * invoked() looks them up by that id, and the closed signal drops them. An answer that arrives
 * before setUp() is ignored.
 */
#include "app/shell/DBusRunAnnouncer.h"

#include <QPointer>

#include "platform/Log.h"

namespace kel {

DBusRunAnnouncer::DBusRunAnnouncer(QObject* parent)
    : DBusRunAnnouncer(std::make_unique<DesktopNotifications>(), parent) {}

DBusRunAnnouncer::DBusRunAnnouncer(std::unique_ptr<DesktopNotifications> notifications,
                                   QObject* parent)
    : QObject(parent), notifications_(std::move(notifications)) {
    connect(notifications_.get(), &DesktopNotifications::actionInvoked, this,
            &DBusRunAnnouncer::invoked);
    connect(notifications_.get(), &DesktopNotifications::closed, this,
            [this](uint id) { open_.erase(id); });
}

void DBusRunAnnouncer::setUp(ResponseHandler handler) {
    handler_ = std::move(handler);
}

void DBusRunAnnouncer::requestPermission() {
    log::info("schedule", "A schedule was turned on; the desktop asks no permission to notify.");
}

DesktopNotification DBusRunAnnouncer::desktopNotification(const RunNotification& notification) {
    DesktopNotification note;
    note.appName = "Kelvane";
    note.icon = "kelvane";
    note.summary = notification.title;
    note.body = notification.body;
    note.desktopEntry = "kelvane";
    note.actions.emplace_back(kDefaultAction, "Show");
    // Without a category the note carries just the default action, so a click on it is the one
    // answer it can give.
    if (notification.category) {
        note.actions.emplace_back(kOpenAction, kOpenTitle);
        note.actions.emplace_back(kRevealAction, kRevealTitle);
    }
    return note;
}

void DBusRunAnnouncer::post(const RunNotification& notification) {
    // The callback may run after this object is gone; the guarded pointer turns null then and the
    // reply is dropped.
    QPointer<DBusRunAnnouncer> self(this);
    Posted posted{notification.report, notification.folder};
    notifications_->notify(desktopNotification(notification),
                           [self, posted](std::optional<uint32_t> id) {
                               if (!self) return;
                               if (!id) {
                                   log::info("schedule", "The notification wasn't shown.");
                                   return;
                               }
                               self->open_[*id] = posted;
                           });
}

void DBusRunAnnouncer::invoked(uint id, const QString& key) {
    auto it = open_.find(id);
    if (it == open_.end() || !handler_) return;
    // A copy, so the report and folder stay valid even if the entry is erased while the handler
    // runs.
    const Posted posted = it->second;
    // The handler knows a plain click as an empty action; button keys pass through unchanged.
    const std::string action = key == kDefaultAction ? std::string() : key.toStdString();
    std::optional<std::string> report;
    if (!posted.report.empty()) report = posted.report;
    handler_(report, action, posted.folder);
}

}  // namespace kel

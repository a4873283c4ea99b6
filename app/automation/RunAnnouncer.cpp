/*
 * Turns a finished run into the notification that announces it, with the run's own id as
 * identifier; the category, which brings the report's actions, is set only when the run has a
 * report path.
 */
#include "app/automation/RunAnnouncer.h"

namespace kel {

RunNotification runNotification(const Schedule& schedule, const ScheduleRun& run,
                                const std::optional<std::string>& folderName) {
    RunNotification notification;
    notification.identifier = run.id.text();
    notification.title =
        folderName.value_or("A folder") +
        (run.outcome == ScheduleRun::Outcome::done ? " scanned" : " couldn\u2019t be scanned");
    notification.body = run.summary;
    notification.folder = schedule.folderID;
    notification.report = run.reportPath.value_or(std::string());
    if (run.reportPath) notification.category = RunAnnouncer::kCategory;
    return notification;
}

}  // namespace kel

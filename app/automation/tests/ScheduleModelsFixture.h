// A schedule runner over in-memory preferences with the clock fixed on
// Wednesday 4 March 2026, 09:05 UTC, in the UTC calendar, and a library of
// folders the test sets: what the Schedules window's models are tested on.
#pragma once

#include <memory>
#include <vector>

#include "app/automation/ScheduleRunner.h"
#include "app/automation/SchedulesModel.h"
#include "platform/Preferences.h"

namespace kel::testing {

struct ScheduleModelsFixture {
    static constexpr double kWednesday0905 = 1772615100.0;

    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    TimePoint now = TimePoint::fromUnixSeconds(kWednesday0905);
    std::vector<LibraryFolder> library{{1, "Photos"}, {2, "Work"}};
    std::unique_ptr<ScheduleRunner> runner;

    ScheduleModelsFixture() {
        ScheduleRunner::Services services;
        services.preferences = preferences;
        services.now = [this] { return now; };
        services.calendar = [] { return Calendar::utc(); };
        runner = std::make_unique<ScheduleRunner>(std::move(services));
    }

    LibraryFolders folders() {
        return [this] { return library; };
    }
    ScheduleStore& store() { return runner->store(); }

    ScheduleRun runOf(const Schedule& schedule, double minutesAgo, bool done,
                      std::optional<std::string> report = std::nullopt) {
        ScheduleRun run;
        run.id = Uuid::random();
        run.scheduleID = schedule.id;
        run.started = now.advanced(-60 * minutesAgo);
        run.finished = run.started.advanced(5);
        run.outcome = done ? ScheduleRun::Outcome::done : ScheduleRun::Outcome::failed;
        run.summary = done ? "3 items, 12 bytes." : "The folder isn\u2019t there.";
        run.reportPath = std::move(report);
        return run;
    }
};

}  // namespace kel::testing

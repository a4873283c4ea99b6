// The application model the benchmarks that open it share: over a
// library of theirs (most often the cached 1,000,000-row bench library),
// with the launch's chores that reach outside the process turned off, and
// a list opened in it, read and idle before anything is measured.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/export/ExportController.h"
#include "app/model/AppModel.h"
#include "bench/BenchEventLoop.h"
#include "model/FilePath.h"

namespace kel::bench {

// The library file of viewBenchList()'s cache.
inline FilePath viewBenchLibrary() {
    return FilePath(
        (std::filesystem::temp_directory_path() / "kelvane-viewbench" / "Library.sqlite").string());
}

// The application's services over `library` with in-memory preferences and
// the program's export controller: it migrates nothing, sets up no
// schedules, restores no session, compacts nothing and watches no mounts.
inline AppServices benchServices(const FilePath& library) {
    AppServices services;
    services.preferences = Preferences::inMemory();
    services.libraryPath = library;
    services.migrate = [](Preferences&) {};
    services.setUpScheduleNotifications = [] {};
    services.startScheduleRunner = [](AppModel&) {};
    services.restoreSession = [](AppModel&) {};
    services.compactAfterLaunch = [](AppModel&) {};
    services.watchMounts = [](std::function<void()>) {};
    services.makeExports = &ExportController::forModel;
    return services;
}

// The application model over `services`, once its library is ready and its
// launch has run.
inline std::unique_ptr<AppModel> openBenchApp(const AppServices& services) {
    std::unique_ptr<AppModel> app = AppModel::create(services);
    pumpUntil([&] { return app->isLibraryReady() && !app->launchSteps().empty(); });
    return app;
}

// The same over benchServices(library).
inline std::unique_ptr<AppModel> openBenchApp(const FilePath& library) {
    return openBenchApp(benchServices(library));
}

// Selects `id` in the sidebar and opens it; returns the open list once it
// has been read and no refresh runs or waits.
inline ListViewModel* openBenchList(AppModel& app, ListID id) {
    app.setSidebarSelection(SidebarItem::list(id));
    ListViewModel* list = app.openList();
    pumpUntil([&] {
        return list && list->version() > 0 && !list->isRefreshing() && !list->refreshPending();
    });
    return list;
}

}  // namespace kel::bench

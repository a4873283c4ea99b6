// The opening the window's benchmarks share: the application model over the
// cached 1,000,000-row bench library, with the launch's chores that reach
// outside the process turned off, and that list open in a window of
// 1240 × 780 whose content view shows it, read and idle before anything is
// measured.
#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/model/AppModel.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"
#include "app/window/widgets/WindowViews.h"
#include "bench/BenchEventLoop.h"
#include "testing/BenchLibrary.h"

namespace kel::bench {

// The library file of viewBenchList()'s cache.
inline FilePath viewBenchLibrary() {
    return FilePath(
        (std::filesystem::temp_directory_path() / "kelvane-viewbench" / "Library.sqlite").string());
}

// The application model over `library` with in-memory preferences, once
// its library is ready and its launch has run; it migrates nothing, sets up
// no schedules, restores no session, compacts nothing and watches no mounts.
inline std::unique_ptr<AppModel> openBenchApp(const FilePath& library) {
    AppServices services;
    services.preferences = Preferences::inMemory();
    services.libraryPath = library;
    services.migrate = [](Preferences&) {};
    services.setUpScheduleNotifications = [] {};
    services.startScheduleRunner = [](AppModel&) {};
    services.restoreSession = [](AppModel&) {};
    services.compactAfterLaunch = [](AppModel&) {};
    services.watchMounts = [](std::function<void()>) {};
    std::unique_ptr<AppModel> app = AppModel::create(services);
    pumpUntil([&] { return app->isLibraryReady() && !app->launchSteps().empty(); });
    return app;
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

// The cached bench list (written first when missing) open in a shown window
// of 1240 × 780 whose content view is made with `views`. Not movable: the
// content view holds the prompts and the desktop by reference.
struct BenchWindow {
    explicit BenchWindow(WindowViews views = {})
        : cached(viewBenchList()), app(openBenchApp(viewBenchLibrary())) {
        window.resize(1240, 780);
        content = new ContentView(*app, prompts, desktop, std::move(views), &window);
        content->resize(window.size());
        window.show();
        list = openBenchList(*app, cached.list);
    }
    // The content view goes first, while what it refers to still stands,
    // then the model; a bench may have deleted the view itself.
    ~BenchWindow() {
        delete content.data();
        app.reset();
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    // The cache's own store, open while the bench runs.
    BenchList cached;
    std::unique_ptr<AppModel> app;
    QWidget window;
    DialogPrompts prompts{&window};
    SystemDesktop desktop;
    QPointer<ContentView> content;
    ListViewModel* list = nullptr;
};

}  // namespace kel::bench

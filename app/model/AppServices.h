// What the application model is given from outside: the preferences, where
// the library lives, and hooks for the neighbours that come later or sit
// above it (the one-time migration, the export controller, the schedule
// runner, the session restore, the compaction after launch, the mount
// watch). The application fills it with
// the Linux services; tests fill it with fakes that record their calls.
// Every hook may be left empty (it then does nothing).
#pragma once

#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/ScanServices.h"
#include "model/FilePath.h"
#include "platform/Bookmark.h"
#include "platform/Preferences.h"
#include "store/types/StoreTypes.h"

namespace kel {

class AppModel;
class ExportController;
class FileStore;

struct AppServices {
    // The standard preferences; required.
    std::shared_ptr<Preferences> preferences;
    // Where "Library.sqlite" lives; FileStore::defaultLibraryPath() when
    // absent.
    std::optional<FilePath> libraryPath;
    // Bookmarks' view of the system; the running system when null.
    const BookmarkEnvironment* bookmarks = nullptr;

    // The migration of the previous major version's preferences, run before
    // the library opens while "Migrated3xVersion" is below 1.
    std::function<void(Preferences&)> migrate;
    // Makes the export controller (app/export/, above the model) once the
    // model's stores exist, given the model, these services and the model's
    // pool: the model owns it for the views above it and learns from it
    // only whether a job runs (AppModel::setExportRunning). Empty: no
    // controller (AppModel::exports() throws).
    std::function<std::shared_ptr<ExportController>(AppModel&, const AppServices&, QThreadPool&)>
        makeExports;
    // The schedule runner: its notifications (set up once the library
    // opened) and its start (at the end of the launch work).
    std::function<void()> setUpScheduleNotifications;
    std::function<void(AppModel&)> startScheduleRunner;
    // Restores the last open list (launch work, after the model is ready).
    std::function<void(AppModel&)> restoreSession;
    // The compaction after launch, run `compactionDelay` after the launch
    // work scheduled it.
    std::function<void(AppModel&)> compactAfterLaunch;
    std::chrono::milliseconds compactionDelay{8000};
    // How often a library that can only be read for now (being written by
    // another command, or on a full disk) is tried again for writing.
    std::chrono::milliseconds libraryRetryInterval{1000};
    // Subscribes the model's drives check to mount changes.
    std::function<void(std::function<void()>)> watchMounts;
    // Reads the lists (the store's lists() when empty); tests inject
    // failures here. Called on the main thread and on background threads.
    std::function<std::vector<KelvaneInfo>(FileStore&)> readLists;
    // Resolves a list's root folder or a bookmarked folder
    // (FolderAccess::normalizedPath when empty). Called on a thread of its
    // own, never the main thread nor the pool: a folder on a mount that no
    // longer answers may block it for good.
    std::function<FilePath(const FilePath&)> normalizePath;
    // What scans use: folder access, the system activity, the clock, the
    // source of the scan's events.
    ScanServices scans;
};

}  // namespace kel

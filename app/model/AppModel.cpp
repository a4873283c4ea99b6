/*
 * Builds the application's main model around one library and carries it from launch through list
 * reloads, sidebar selection and tracked folder edits. Opening ends in one of three ways: the
 * library open for writing, the library read while something holds it and retried on a timer, or a
 * temporary library in its place. Slow work runs in jobs that take copies of what they need and
 * post their result back to the main thread, where a QPointer drops it if the model has gone. The
 * lists are held as a shared immutable snapshot that a reload replaces whole. After a reload,
 * successful or not, afterReload brings the dependent state up to date.
 */
#include "app/model/AppModel.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "app/model/AppModelScanState.h"
#include "app/model/Posting.h"
#include "app/model/PresetColumnSets.h"
#include "app/model/SavedSession.h"
#include "platform/LibraryLock.h"
#include "platform/Log.h"
#include "platform/MountWatch.h"
#include "store/FileStore.h"
#include "store/db/DamageWatch.h"
#include "store/db/DatabaseError.h"
#include "store/lists/TrashJournal.h"
#include "store/types/HistoryError.h"
#include "usecases/FolderDisplayName.h"
#include "usecases/LibrarySettings.h"

namespace kel {
namespace {

// Set by create once a model is built. The destructor clears it with a compare-and-exchange.
std::atomic<AppModel*> sharedModel{nullptr};

// The placeholder until the profile store's selection is taken.
ScanProfile placeholderProfile() {
    // The constructor's initializer list needs a profile before the profile store exists. Its body
    // then replaces this one through setScanProfile, which signals only if the two differ.
    ScanProfile profile;
    profile.name = "Default";
    profile.includeSubfolders = true;
    profile.includeFolders = true;
    return profile;
}

// Creates the library's folder (mode 0700) when it is missing. Throws
// std::filesystem::filesystem_error.
void makeLibraryFolder(const FilePath& library) {
    const std::filesystem::path folder(library.parent().bytes());
    // A bare file name has an empty parent, so there is nothing to create. A folder that already
    // exists keeps the permissions it has; the 0700 mode is applied just to one created here.
    if (folder.empty() || std::filesystem::is_directory(folder)) return;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// Takes the services and the store rather than the model, so the same code serves the main thread
// and the background jobs. A readLists hook replaces the store's own listing completely.
std::vector<KelvaneInfo> readWith(const AppServices& services, FileStore& store) {
    return services.readLists ? services.readLists(store) : store.lists().all();
}

// The folders' summaries after `lists` were read: made from them, rather
// than reading every folder's scans again, unless the lists came from
// somewhere else than the store.
std::vector<TrackedFolderSummary> readFolders(const AppServices& services, FileStore& store,
                                              const std::vector<KelvaneInfo>& lists) {
    return services.readLists ? store.history().trackedFolderSummaries()
                              : store.history().trackedFolderSummaries(lists);
}

// The hold a failure to open the library means, if any.
AppModel::LibraryHold heldBy(const db::DatabaseError& e) {
    // A result of none means the failure isn't a passing one. The callers then keep the error's
    // text and fall back to a temporary library instead of waiting.
    if (e.isBusy()) return AppModel::LibraryHold::busy;
    if (e.isNoSpace()) return AppModel::LibraryHold::noSpace;
    return AppModel::LibraryHold::none;
}

// The library opened only to read, while it can't be opened to write; when
// even reading fails, an empty library opened only to read (its writable
// owner in `standInOwner`), so nothing written meanwhile could be lost.
// Throws std::runtime_error when neither can be made.
std::shared_ptr<FileStore> readableWhileHeld(const FilePath& path,
                                             std::shared_ptr<FileStore>& standInOwner) {
    try {
        return FileStore::openToRead(path, FileStore::applicationOptions());
    } catch (const std::exception&) {
    }
    try {
        // Assigned to the caller's pointer, not a local one, because the writable store has to
        // stay alive for as long as its read-only twin is in use. The model holds it until
        // switchToLibrary.
        standInOwner = FileStore::temporary(FileStore::applicationOptions());
        return FileStore::openToRead(standInOwner->url(), FileStore::applicationOptions());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("No library could be opened, not even to read: ") +
                                 e.what());
    }
}

// Newest first; equal dates: higher id first.
bool newerScan(const KelvaneInfo& a, const KelvaneInfo& b) {
    // With equal dates, ids 4 and 7 sort as 7, 4. The tie-break on id gives scans with the same
    // date a fixed order, so the front of a sorted list is a definite newest scan.
    if (a.created != b.created) return a.created > b.created;
    return a.id > b.id;
}

}  // namespace

AppServices AppModel::systemServices() {
    AppServices services;
    services.preferences = Preferences::open(Preferences::defaultPath());
    services.restoreSession = &restoreLastSession;
    // Every change of the mount table restarts the drives check; the watch
    // lives as long as the application.
    services.watchMounts = [](std::function<void()> onChange) {
        // The application object is looked up when the hook is called, so it must exist by the
        // time a model is constructed. As the watch can outlive the model, the constructor's
        // callback checks a QPointer before using it.
        new MountWatch(std::move(onChange), FilePath("/proc/self/mountinfo"),
                       QCoreApplication::instance());
    };
    // The launch work waits the compaction delay before it calls this.
    services.compactAfterLaunch = [](AppModel& model) {
        model.compactAfterLaunch(std::chrono::milliseconds(0));
    };
    return services;
}

ExportController& AppModel::exports() const {
    if (!exports_) throw std::logic_error("the model was made without an export controller");
    return *exports_;
}

std::unique_ptr<AppModel> AppModel::create(AppServices services) {
    if (!services.preferences) throw std::invalid_argument("the model needs its preferences");
    Preferences& prefs = *services.preferences;
    // Runs before the stores that read these preferences are built, so they see the migrated
    // values. Any stored number of 1 or more skips it.
    if (prefs.integer("Migrated3xVersion") < 1 && services.migrate) services.migrate(prefs);

    const FilePath path = services.libraryPath.value_or(FileStore::defaultLibraryPath());
    const BookmarkEnvironment& bookmarks =
        services.bookmarks ? *services.bookmarks : BookmarkEnvironment::system();
    std::shared_ptr<FileStore> store;
    std::string failure;
    LibraryHold hold = LibraryHold::none;
    try {
        makeLibraryFolder(path);
        // A library another command is writing would keep the window from
        // showing for the whole busy time-out, then fail.
        if (FileStore::isBeingWritten(path))
            hold = LibraryHold::busy;
        else
            store = FileStore::open(path, FileStore::applicationOptions());
    } catch (const db::DatabaseError& e) {
        // Busy or out of space leads to the held branch below. Any other database error leaves
        // hold at none and keeps its text for the message shown with the temporary library.
        hold = heldBy(e);
        if (hold == LibraryHold::none) failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }

    if (store) {
        auto folderAccess = std::make_unique<FolderAccess>(services.preferences, bookmarks);
        // Copied out because services is moved into the model by the next statement, and the hook
        // must not run until the model is registered. The folder access above is built before the
        // move for the same reason.
        auto setUpNotifications = services.setUpScheduleNotifications;
        auto model = std::make_unique<AppModel>(std::move(store), std::move(folderAccess), false,
                                                std::move(services));
        model->libraryPath_ = path;
        sharedModel = model.get();
        if (setUpNotifications) setUpNotifications();
        // This just queues work, so create returns with isLibraryReady still false.
        // finishLaunchWork sets it once the clean-up job has reported back.
        model->startLaunchWork();
        return model;
    }

    if (hold != LibraryHold::none) {
        // Held, not broken: read as it is until it opens.
        std::shared_ptr<FileStore> standInOwner;
        std::shared_ptr<FileStore> reading = readableWhileHeld(path, standInOwner);
        auto folderAccess = std::make_unique<FolderAccess>(services.preferences, bookmarks);
        // Read before services is moved away below.
        const std::chrono::milliseconds interval = services.libraryRetryInterval;
        auto model = std::make_unique<AppModel>(std::move(reading), std::move(folderAccess), false,
                                                std::move(services));
        model->libraryPath_ = path;
        model->setLibraryHold(hold);
        model->standInOwner_ = std::move(standInOwner);
        // A child of the model, so it is destroyed with it. Each tick starts one attempt to open
        // the library, and switchToLibrary stops the timer.
        model->libraryRetry_ = new QTimer(model.get());
        model->libraryRetry_->setInterval(int(interval.count()));
        AppModel* raw = model.get();
        connect(model->libraryRetry_, &QTimer::timeout, raw, [raw] { raw->retryHeldLibrary(); });
        model->libraryRetry_->start();
        sharedModel = model.get();
        return model;
    }

    // The library can't be used: a temporary one keeps the application
    // working, ready at once, with nothing cleaned up, restored or run later.
    std::shared_ptr<FileStore> temporary;
    try {
        temporary = FileStore::temporary(FileStore::applicationOptions());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("No library could be opened, not even a temporary "
                                             "one: ") +
                                 e.what());
    }
    auto folderAccess = std::make_unique<FolderAccess>(services.preferences, bookmarks);
    // Passing true marks the library ready from the start, since startLaunchWork, which would
    // otherwise lead to that, is not called on this path.
    auto model = std::make_unique<AppModel>(std::move(temporary), std::move(folderAccess), true,
                                            std::move(services));
    model->isTemporaryLibrary_ = true;
    model->libraryPath_ = path;
    // Comes after construction so that it replaces any error the constructor's own reload
    // presented.
    model->presentError(kLibraryUnavailable, failure);
    sharedModel = model.get();
    return model;
}

AppModel::AppModel(std::shared_ptr<FileStore> store, std::unique_ptr<FolderAccess> folderAccess,
                   bool isLibraryReady, AppServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      store_(std::move(store)),
      folderAccess_(std::move(folderAccess)),
      scanProfile_(placeholderProfile()),
      scans_(std::make_unique<ScanState>()) {
    // Stores first, in this order: columns, insights, exports, profiles,
    // smart filters.
    columns_ = std::make_unique<ColumnLayoutStore>(services_.preferences, presetExtraColumnSets());
    insightSections_ = std::make_unique<InsightSectionStore>(services_.preferences);
    // The hook receives a model still under construction: the column and insight stores exist at
    // this point, but the profiles, the smart filters and the first list read don't.
    if (services_.makeExports) exports_ = services_.makeExports(*this, services_, jobs_);
    profiles_ = std::make_unique<ProfileStore>(services_.preferences);
    smartFilters_ = std::make_unique<SmartFilterStore>(services_.preferences);
    isLibraryReady_ = isLibraryReady;
    reloadLists();
    // The store's current selection is taken by hand here, because the callback set below reports
    // later changes.
    setScanProfile(profiles_->selectedScanProfile());
    QPointer<AppModel> weak(this);
    // The scan settings come from the preset, but the name shown is the preset's own and
    // overwrites whatever name its scan carries.
    profiles_->onSelectedChange = [weak](const ScanPreset& preset) {
        if (!weak) return;
        ScanProfile profile = preset.scan;
        profile.name = preset.name;
        weak->setScanProfile(profile);
    };
    // Damage found by any read, on any thread, is told here once.
    db::setDamageObserver([weak](const FilePath& database) {
        if (!QCoreApplication::instance()) return;
        // The report may come from any thread, so it is queued on the application object, and the
        // QPointer is tested only when the call runs there. Testing it on the reporting thread
        // would race with the model's destruction.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, database] {
                if (weak) weak->databaseDamaged(database);
            },
            Qt::QueuedConnection);
    });
    // A selection change may have taken a notice or a comparison away.
    connect(this, &AppModel::sidebarSelectionChanged, this, [this] { applyPendingRetention(); });
    if (services_.watchMounts)
        services_.watchMounts([weak] {
            if (weak) weak->checkDrives();
        });
}

std::string AppModel::libraryDamagedDetail(const FilePath& library) {
    return "Part of \u201C" + library.text() +
           "\u201D can\u2019t be read, so some lists may show empty or incomplete. Check the "
           "library with \u201Ckelvane library --check\u201D in a terminal; if it is damaged, "
           "quit Kelvane and put a backup copy of that file in its place.";
}

// Shows the damage message at most once per model. A report about another database returns before
// damageShown_ is set, so it doesn't use up that one showing.
void AppModel::databaseDamaged(const FilePath& database) {
    assertMainThread();
    if (damageShown_) return;
    // The path is compared both as given and standardized, because two spellings can name the same
    // file. Reports are ignored on a temporary library, where the message that the real one is
    // unavailable has already been shown.
    const bool ours = database == store_->url() || database == libraryPath_ ||
                      database.standardized() == libraryPath_.standardized();
    if (!ours || isTemporaryLibrary_) return;
    damageShown_ = true;
    presentError(kLibraryDamaged, libraryDamagedDetail(libraryPath_));
}

AppModel::~AppModel() {
    // Jobs hold the store; their posted results are dropped by the guard.
    jobs_.waitForDone();
    // Released after the jobs have ended and before waiting for the list pool, which is separate
    // from jobs_ and needs its own wait.
    openList_.reset();
    comparison_.reset();
    ListViewModel::backgroundPool().waitForDone();
    AppModel* self = this;
    // Clears the shared pointer only if it still names this model. If a newer model has registered
    // itself meanwhile, the exchange fails and leaves that one in place.
    sharedModel.compare_exchange_strong(self, nullptr);
}

AppModel* AppModel::shared() {
    return sharedModel.load();
}

// Adds the database file and its SQLite side files, which can hold much of the data between
// checkpoints. A file that can't be examined counts as zero: 4096 bytes plus a 1000-byte -wal and
// no -shm gives 5096.
int64_t AppModel::libraryBytes(const FilePath& library) {
    if (library.empty()) return 0;
    int64_t total = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st;
        if (::lstat((library.bytes() + suffix).c_str(), &st) == 0) total += st.st_size;
    }
    return total;
}

void AppModel::assertMainThread() const {
    // Q_ASSERT is compiled out of release builds, so this catches a wrong thread in debug builds
    // but doesn't protect against one.
    Q_ASSERT(QThread::currentThread() == thread());
}

std::vector<KelvaneInfo> AppModel::readLists() {
    return readWith(services_, *store_);
}

// Queued, so it starts once the event loop runs and the caller has finished its own setup.
// switchToLibrary also calls it when a held library opens, so the steps that follow run then too.
void AppModel::startLaunchWork() {
    QPointer<AppModel> weak(this);
    QMetaObject::invokeMethod(
        this,
        [this, weak] {
            // Copies only: the job never touches the model.
            std::shared_ptr<FileStore> store = store_;
            std::shared_ptr<Preferences> prefs = services_.preferences;
            // Carries just the one hook that readWith looks at, so the job doesn't share the rest
            // of the model's services.
            AppServices readers;
            readers.readLists = services_.readLists;
            const FilePath library = libraryPath_;
            jobs_.start([weak, store, prefs, readers, library] {
                LaunchCleanup cleanup;
                std::vector<KelvaneInfo> lists;
                try {
                    lists = readWith(readers, *store);
                    cleanup.listsRead = true;
                } catch (const std::exception&) {
                    // Which unsaved lists to keep is unknown: delete none.
                }
                if (cleanup.listsRead) {
                    // Another process (a kelvane scan) may be writing a list
                    // that is still "scanning": clean up only under the lock.
                    std::unique_ptr<LibraryLock> lock;
                    // A lock that is refused and a lock that throws are treated alike: the pointer
                    // stays null and all clean-up is skipped for this launch.
                    try {
                        lock = LibraryLock::tryAcquire(library);
                    } catch (const std::exception&) {
                    }
                    if (lock) {
                        try {
                            store->lists().discardUnsavedLists(unsavedScansToKeep(lists, *prefs),
                                                               true);
                            // Reached only if the discard didn't throw. Settling the Trash below
                            // is tried either way, under the same lock.
                            cleanup.cleanedUp = true;
                        } catch (const std::exception&) {
                        }
                        // A move to the Trash the last run didn't finish: its
                        // list is brought to what it moved.
                        try {
                            for (ListID list :
                                 TrashJournal::settleAll(store->lists(), store->views(), library))
                                log::info("duplicates",
                                          "Settled the interrupted move to the Trash of list " +
                                              std::to_string(list.rawValue) + ".");
                        } catch (const std::exception& e) {
                            log::info("duplicates", std::string("An interrupted move to the "
                                                                "Trash stays to settle: ") +
                                                        e.what());
                        }
                    }
                }
                // The lock's scope has closed by now, so the library is free again before the main
                // thread goes on. The result is posted even when nothing could be read, because
                // the model becomes ready only through finishLaunchWork.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [weak, cleanup] {
                        if (weak) weak->finishLaunchWork(cleanup);
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

// Ends the launch on the main thread in a fixed order: reload, prune, ready, restore, compaction,
// schedule runner. Each step is noted in launchSteps_, with a skipped one recorded as such.
void AppModel::finishLaunchWork(LaunchCleanup cleanup) {
    assertMainThread();
    launchSteps_.push_back(cleanup.cleanedUp ? "clean-up" : "clean-up skipped");
    bool read = reloadLists();
    launchSteps_.push_back("reload");
    // With a failed read the sets are incomplete, and pruning would drop
    // the layouts of lists that still exist.
    if (cleanup.listsRead && read) {
        // Layouts are kept for the ids gathered here, so both sets must come from the reload just
        // done, after the clean-up has removed its lists.
        std::set<ListID> lists;
        for (const KelvaneInfo& info : *lists_) lists.insert(info.id);
        std::set<TrackedFolderID> folders;
        for (const TrackedFolderSummary& f : folders_) folders.insert(f.id());
        columns_->pruneOwnLayouts(lists, folders);
        launchSteps_.push_back("prune");
    } else {
        launchSteps_.push_back("prune skipped");
    }
    // Comes before the session is restored, so the restore hook works on a model that is already
    // ready and has the current lists.
    setLibraryReady(true);
    launchSteps_.push_back("ready");
    if (services_.restoreSession) services_.restoreSession(*this);
    launchSteps_.push_back("restore");
    // Delayed so compaction doesn't compete with the first moments of use. With the model as the
    // timer's context, the call is dropped if the model is destroyed first.
    QTimer::singleShot(services_.compactionDelay, this, [this] {
        if (services_.compactAfterLaunch) services_.compactAfterLaunch(*this);
    });
    launchSteps_.push_back("compaction scheduled");
    if (services_.startScheduleRunner) services_.startScheduleRunner(*this);
    launchSteps_.push_back("schedule runner");
}

void AppModel::setLibraryReady(bool ready) {
    if (ready == isLibraryReady_) return;
    isLibraryReady_ = ready;
    emit isLibraryReadyChanged();
}

// The outcome of one attempt, carried from the job to the main thread: an opened store, a hold
// that still applies, or the text of a real failure. heldLibraryRetried tests them in that order.
struct AppModel::LibraryRetry {
    std::shared_ptr<FileStore> store;
    LibraryHold hold = LibraryHold::none;
    std::string failure;
};

void AppModel::retryHeldLibrary() {
    assertMainThread();
    // An attempt can take longer than the timer's interval. The flag keeps a second one from
    // starting until heldLibraryRetried has cleared it.
    if (libraryRetrying_ || libraryHold_ == LibraryHold::none) return;
    libraryRetrying_ = true;
    // What the other command committed meanwhile shows as it comes; a read
    // that fails now says nothing (the hold is what the window shows).
    if (!standInOwner_) {
        try {
            std::vector<KelvaneInfo> lists = readLists();
            // Compared first so that ticks without new commits cause no signal. When the lists
            // differ, a new snapshot is made and the old one is left untouched for whoever still
            // holds it.
            if (lists != *lists_) {
                lists_ = std::make_shared<const std::vector<KelvaneInfo>>(std::move(lists));
                emit listsChanged();
            }
        } catch (const std::exception&) {
        }
    }
    QPointer<AppModel> weak(this);
    // Opening may block, so it is done in a job. It captures the path by value and a QPointer that
    // is tested only back on the main thread.
    jobs_.start([weak, path = libraryPath_] {
        LibraryRetry retry;
        try {
            if (FileStore::isBeingWritten(path))
                retry.hold = LibraryHold::busy;
            else
                retry.store = FileStore::open(path, FileStore::applicationOptions());
        } catch (const db::DatabaseError& e) {
            retry.hold = heldBy(e);
            if (retry.hold == LibraryHold::none) retry.failure = e.what();
        } catch (const std::exception& e) {
            retry.failure = e.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, retry] {
                if (weak) weak->heldLibraryRetried(retry);
            },
            Qt::QueuedConnection);
    });
}

void AppModel::heldLibraryRetried(LibraryRetry retry) {
    assertMainThread();
    // Cleared before any of the returns below, or the timer's later ticks would all be ignored.
    libraryRetrying_ = false;
    if (libraryHold_ == LibraryHold::none) return;
    if (retry.store) return switchToLibrary(std::move(retry.store), false);
    // The reason can change between attempts, for example from busy to no space. The timer keeps
    // running, so another attempt follows.
    if (retry.hold != LibraryHold::none) return setLibraryHold(retry.hold);
    // Neither held nor opened: broken after all. As at launch, a temporary
    // library keeps the application working.
    std::shared_ptr<FileStore> temporary;
    try {
        temporary = FileStore::temporary(FileStore::applicationOptions());
    } catch (const std::exception&) {
        return;  // tried again later
    }
    switchToLibrary(std::move(temporary), true);
    presentError(kLibraryUnavailable, retry.failure);
}

// Replaces the store in the running model, either with the real library or with a temporary one.
// Whatever still reads the old store must be closed before store_ is changed.
void AppModel::switchToLibrary(std::shared_ptr<FileStore> store, bool temporary) {
    if (libraryRetry_) libraryRetry_->stop();
    // What read the held library goes with it.
    closeComparison();
    setOpenList(nullptr);
    store_ = std::move(store);
    // Dropped only after store_ has been replaced, since the old read-only store reads the files
    // this one owns.
    standInOwner_.reset();
    isTemporaryLibrary_ = temporary;
    // Signalled last of the state changes, so listeners to libraryHoldChanged already find the new
    // store and the right temporary flag.
    setLibraryHold(LibraryHold::none);
    // A temporary library gets no launch work, so the reload and the ready state are done here.
    // For the real one, both follow from finishLaunchWork.
    if (temporary) {
        reloadLists();
        setLibraryReady(true);
        return;
    }
    if (services_.setUpScheduleNotifications) services_.setUpScheduleNotifications();
    startLaunchWork();
}

void AppModel::setLibraryHold(LibraryHold hold) {
    if (hold == libraryHold_) return;
    libraryHold_ = hold;
    log::info("library", hold == LibraryHold::busy      ? kLibraryBusy
                         : hold == LibraryHold::noSpace ? kLibraryFull
                                                        : "The library opened.");
    emit libraryHoldChanged();
}

void AppModel::setScanProfile(const ScanProfile& profile) {
    if (profile == scanProfile_) return;
    scanProfile_ = profile;
    emit scanProfileChanged();
}

// Signals on each call without comparing, unlike the setters around it, so setting an error again
// still reaches listeners.
void AppModel::setPresentedError(std::optional<PresentedError> error) {
    presentedError_ = std::move(error);
    emit presentedErrorChanged();
}

void AppModel::setRuleBuilder(std::optional<RuleBuilderTarget> target) {
    if (target == ruleBuilder_) return;
    ruleBuilder_ = target;
    emit ruleBuilderChanged();
}

void AppModel::setUnreadableSheet(std::optional<ListID> list) {
    assertMainThread();
    if (list == unreadableSheet_) return;
    unreadableSheet_ = list;
    emit unreadableSheetChanged();
}

void AppModel::setComparePickerFolder(std::optional<TrackedFolderID> folder) {
    assertMainThread();
    if (folder == comparePickerFolder_) return;
    comparePickerFolder_ = folder;
    emit comparePickerFolderChanged();
}

void AppModel::setCompareWithSheet(std::optional<ListID> list) {
    assertMainThread();
    if (list == compareWithSheet_) return;
    compareWithSheet_ = list;
    emit compareWithSheetChanged();
}

void AppModel::presentError(const std::string& message, const std::string& detail) {
    // The random id makes two errors with the same text distinct from each other.
    setPresentedError(PresentedError{Uuid::random(), message, detail});
}

// Reads on the calling thread and returns whether both lists and folders were read. On failure the
// error is presented and what hasn't been replaced stays; if just the folders fail, the new lists
// are already in place.
bool AppModel::reloadLists() {
    assertMainThread();
    // Makes any background reload still under way outdated, so its older result can't overwrite
    // this one.
    ++reloadSerial_;
    bool ok = true;
    try {
        std::vector<KelvaneInfo> lists = readLists();
        if (lists != *lists_) {
            lists_ = std::make_shared<const std::vector<KelvaneInfo>>(std::move(lists));
            emit listsChanged();
        }
        resolveRoots();
        // The summaries are made from the snapshot just stored, so lists and folders describe the
        // same read.
        takeFolders(readFolders(services_, *store_, *lists_));
    } catch (const std::exception& e) {
        presentError(kListsUnreadable, e.what());
        ok = false;
    }
    afterReload();
    return ok;
}

void AppModel::takeFolders(std::vector<TrackedFolderSummary> folders) {
    if (folders == folders_) return;
    folders_ = std::move(folders);
    emit foldersChanged();
}

void AppModel::reloadListsInBackground() {
    assertMainThread();
    struct Read {
        std::vector<KelvaneInfo> lists;
        // Whether they differ from `before`, the lists when the read began.
        bool changed = true;
        std::vector<TrackedFolderSummary> folders;
    };
    // The last argument below compares this number with the newest. If this reload is 5 and
    // another starts, reloadSerial_ becomes 6 and the check for 5 turns false.
    const uint64_t serial = ++reloadSerial_;
    backgroundReloadSerial_ = serial;
    AppServices readers;
    readers.readLists = services_.readLists;
    std::shared_ptr<const std::vector<KelvaneInfo>> before = lists_;
    runInBackground(
        jobs_, this,
        [store = store_, readers, before] {
            Read read;
            read.lists = readWith(readers, *store);
            // The full comparison is done in the job to spare the main thread, against the
            // snapshot taken at the start.
            read.changed = read.lists != *before;
            read.folders = readFolders(readers, *store, read.lists);
            return read;
        },
        [this, before](BackgroundResult<Read> result) {
            backgroundReloadSerial_ = 0;
            if (result.value) {
                Read& read = *result.value;
                // If the snapshot is still the same object, the job's answer holds. Otherwise
                // lists_ was replaced meanwhile, which retryHeldLibrary does without raising the
                // serial, so the lists are compared again. Holding `before` keeps its address from
                // being reused, which makes the pointer test reliable.
                if (lists_ == before ? read.changed : read.lists != *lists_) {
                    lists_ =
                        std::make_shared<const std::vector<KelvaneInfo>>(std::move(read.lists));
                    emit listsChanged();
                }
                resolveRoots();
                takeFolders(std::move(read.folders));
            } else {
                // The error arrives as an exception pointer, and rethrowing it is the way to get
                // at its text. The previous lists and folders stay in place.
                try {
                    std::rethrow_exception(result.error);
                } catch (const std::exception& e) {
                    presentError(kListsUnreadable, e.what());
                } catch (...) {
                    presentError(kListsUnreadable, "");
                }
            }
            afterReload();
        },
        [this, serial] { return reloadSerial_ == serial; });
}

// Runs after failed reloads too, and first from the constructor's reload, so what it calls must
// cope with a model that has just been set up.
void AppModel::afterReload() {
    checkDrives();
    updateAfterReload();
    // A notice or a comparison may have gone with the reload.
    if (scans_) applyPendingRetention();
}

std::optional<KelvaneInfo> AppModel::listInfo(ListID list) const {
    for (const KelvaneInfo& info : *lists_)
        if (info.id == list) return info;
    return std::nullopt;
}

void AppModel::setSidebarSelection(std::optional<SidebarItem> item) {
    assertMainThread();
    // selectionChanged needs the previous item, so it is saved before being overwritten. The
    // signal goes out first, and it also triggers applyPendingRetention through the constructor's
    // connection; selecting the same item again repeats all of this.
    std::optional<SidebarItem> old = sidebarSelection_;
    sidebarSelection_ = item;
    emit sidebarSelectionChanged();
    selectionChanged(old);
}

void AppModel::selectList(ListID list) {
    setSidebarSelection(SidebarItem::list(list));
}

std::optional<ListID> AppModel::selectedListID() const {
    if (!sidebarSelection_) return std::nullopt;
    // Outside the folder kind the item's id is taken as a list id. A folder stands for its newest
    // scan, or for no list when it has none.
    if (sidebarSelection_->kind != SidebarItem::Kind::folder) return ListID(sidebarSelection_->id);
    std::vector<KelvaneInfo> scans = folderScans(TrackedFolderID(sidebarSelection_->id));
    if (scans.empty()) return std::nullopt;
    return scans.front().id;
}

ColumnLayoutOwner AppModel::layoutOwner(ListID list) const {
    std::optional<KelvaneInfo> info = listInfo(list);
    // Scans of a tracked folder share one layout kept under the folder; a list without a folder
    // has its own. removeFolder relies on this split when it hands the layout on.
    if (info && info->trackedFolderID) return ColumnLayoutOwner::folder(*info->trackedFolderID);
    return ColumnLayoutOwner::list(list);
}

std::optional<TrackedFolderSummary> AppModel::folderSummary(TrackedFolderID folder) const {
    for (const TrackedFolderSummary& f : folders_)
        if (f.id() == folder) return f;
    return std::nullopt;
}

// Returns the folder's scans in any state, newest first. Callers count on that order: the front is
// the latest scan and the next element is the one before it.
std::vector<KelvaneInfo> AppModel::folderScans(TrackedFolderID folder) const {
    std::vector<KelvaneInfo> scans;
    for (const KelvaneInfo& info : *lists_)
        if (info.trackedFolderID == folder) scans.push_back(info);
    std::stable_sort(scans.begin(), scans.end(), newerScan);
    return scans;
}

std::optional<KelvaneInfo> AppModel::previousScan(ListID list) const {
    std::optional<KelvaneInfo> info = listInfo(list);
    if (!info || !info->trackedFolderID) return std::nullopt;
    std::vector<KelvaneInfo> scans = folderScans(*info->trackedFolderID);
    auto it = std::find_if(scans.begin(), scans.end(),
                           [&](const KelvaneInfo& s) { return s.id == list; });
    if (it == scans.end()) return std::nullopt;
    // Starts after the list itself and skips scans that didn't finish. With 9, 8 (unfinished) and
    // 7 (finished), newest first, asking for 9 gives 7.
    for (++it; it != scans.end(); ++it)
        if (it->state == KelvaneInfo::State::finished) return *it;
    return std::nullopt;
}

// Compares with the next older scan whatever its state, and the oldest scan has no value. A record
// of 700 bytes after one of 500 gives 200; a folder that shrank gives a negative number.
std::optional<int64_t> AppModel::sizeChange(const KelvaneInfo& record) const {
    if (!record.trackedFolderID) return std::nullopt;
    std::vector<KelvaneInfo> scans = folderScans(*record.trackedFolderID);
    auto it = std::find_if(scans.begin(), scans.end(),
                           [&](const KelvaneInfo& s) { return s.id == record.id; });
    if (it == scans.end() || it + 1 == scans.end()) return std::nullopt;
    return record.totalBytes - (it + 1)->totalBytes;
}

bool AppModel::isOlderScan(ListID list) const {
    std::optional<KelvaneInfo> info = listInfo(list);
    if (!info || !info->trackedFolderID) return false;
    std::vector<KelvaneInfo> scans = folderScans(*info->trackedFolderID);
    return !scans.empty() && scans.front().id != list;
}

bool AppModel::canRescan(ListID list) const {
    if (runningScan_) return false;
    std::optional<KelvaneInfo> info = listInfo(list);
    // A list without roots has nothing to scan, and one with a query is ruled out too. Beyond
    // that, only a folder's newest scan or a list outside any folder qualifies, and not while any
    // scan is running.
    if (!info || info->roots.empty() || info->query) return false;
    return !isOlderScan(list);
}

std::string AppModel::folderDisplayName(const TrackedFolder& folder) const {
    return kel::folderDisplayName(folder, folders_);
}

void AppModel::renameFolder(TrackedFolderID folder, const std::string& name) {
    assertMainThread();
    try {
        store_->history().renameTrackedFolder(folder, name);
    } catch (const std::exception& e) {
        presentError(kRenameFailed, e.what());
        return;
    }
    // Reached only when the rename was stored; the new name comes back from the library instead of
    // being patched into folders_.
    reloadLists();
}

// Removes a tracked folder and either deletes its scans or leaves them as separate lists, then
// repairs the sidebar selection if it pointed at something that went.
void AppModel::removeFolder(TrackedFolderID folder, bool deleteScans) {
    assertMainThread();
    // Both are taken before the deletion, because afterwards the reloaded lists no longer tie
    // these scans to the folder.
    const std::optional<ListID> shown = selectedListID();
    const std::vector<KelvaneInfo> scans = folderScans(folder);
    // The running scan writes into one of these lists; deleting its folder
    // would purge the list under it.
    if (runningScan_ && std::any_of(scans.begin(), scans.end(),
                                    [&](const KelvaneInfo& s) { return s.id == *runningScan_; }))
        return;
    // Its notices and held-back retention go with it.
    removeFolderNotices(folder);
    scans_->pendingRetention.erase(folder);
    const ColumnLayoutOwner folderOwner = ColumnLayoutOwner::folder(folder);
    // Scans that stay stop belonging to the folder, so layoutOwner will look for a layout of their
    // own. Copying the folder's now keeps their columns as they were.
    if (!deleteScans)
        for (const KelvaneInfo& scan : scans)
            columns_->copyOwnLayout(folderOwner, ColumnLayoutOwner::list(scan.id));
    try {
        store_->history().deleteTrackedFolder(folder, deleteScans, true);
    } catch (const HistoryError& e) {
        // The folder is already gone from the library, which is the result that was wanted, so the
        // view is brought up to date without an error.
        if (e.kind() == HistoryError::Kind::trackedFolderNotFound) {
            setFolderExpanded(folder, false);
            reloadLists();
            return;
        }
        presentError(kRemoveFailed, e.what());
        return;
    } catch (const std::exception& e) {
        presentError(kRemoveFailed, e.what());
        return;
    }
    // Waits until the deletion has succeeded, so a failed removal leaves the folder with its
    // layout.
    columns_->removeOwnLayout(folderOwner);
    setFolderExpanded(folder, false);
    reloadListsOf({}, folder);

    std::optional<SidebarItem> next;
    // With the folder itself selected, its newest scan takes over the selection if the scans are
    // kept. If they are deleted, next stays empty and the selection is cleared.
    if (sidebarSelection_ == SidebarItem::folder(folder)) {
        if (!deleteScans && shown) next = SidebarItem::list(*shown);
    } else {
        bool shownWasScan =
            shown && std::any_of(scans.begin(), scans.end(),
                                 [&](const KelvaneInfo& s) { return s.id == *shown; });
        // A selected list needs a change only if it was one of the deleted scans. If list 7 is
        // selected and the folder held 8 and 9, or 7 is kept, the selection stays as it is.
        if (!shownWasScan || !deleteScans) return;
    }
    QPointer<AppModel> weak(this);
    // Deferred to the next turn of the event loop, so the selection changes after the caller and
    // the handlers of this reload have returned.
    QTimer::singleShot(0, this, [weak, next] {
        if (weak) weak->setSidebarSelection(next);
    });
}

}  // namespace kel

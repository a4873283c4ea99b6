// The application's single model: it opens the library (or, failing that, a
// temporary one), owns the preference-backed stores, keeps the lists and
// tracked folders of the library, the sidebar selection and the one
// user-facing error, and answers questions about tracked folders and their
// scans.
//
// Made through create() (the public initialiser): migration check, library,
// folder access, the shared pointer, the schedule runner's notifications,
// then the launch work as a queued call: the clean-up of old unsaved lists
// in a background job, the reload, pruning the column layouts of vanished
// lists and folders, ready, the session restore, the compaction after 8 s
// and the schedule runner.
//
// Threading: a QObject of the main thread; every field and operation
// belongs to it (asserted in debug builds). Background jobs capture copies
// and the store, never the model; their results come back as queued calls
// applied only while the model still exists. The one running scan has a
// thread of its own (ScanController). Destroying the model waits for its
// jobs, cancels and joins the scan, fails the remaining scan waiters with
// CancellationError and clears shared().
#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppServices.h"
#include "app/model/ChangeNotice.h"
#include "app/model/ComparisonModel.h"
#include "app/model/DriveLocation.h"
#include "app/model/FolderAccess.h"
#include "app/model/InsightSectionStore.h"
#include "app/model/RuleBuilderTarget.h"
#include "app/model/ScanController.h"
#include "app/model/ScanIssueCounts.h"
#include "app/model/SmartFilterStore.h"
#include "model/FileQuery.h"
#include "model/Uuid.h"
#include "store/history/StorageInfo.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"
#include "usecases/ProfileStore.h"

namespace kel {

class FileStore;

// A failure the main window shows: a short sentence and the detail.
struct PresentedError {
    Uuid id;
    std::string message;
    std::string detail;
    bool operator==(const PresentedError&) const = default;
};

// What the sidebar shows selected.
struct SidebarItem {
    enum class Kind : uint8_t { list, duplicates, folder };
    Kind kind = Kind::list;
    int64_t id = 0;

    static SidebarItem list(ListID list) { return {Kind::list, list.rawValue}; }
    static SidebarItem duplicates(ListID list) { return {Kind::duplicates, list.rawValue}; }
    static SidebarItem folder(TrackedFolderID folder) { return {Kind::folder, folder.rawValue}; }

    bool operator==(const SidebarItem&) const = default;
};

class AppModel : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kLibraryUnavailable =
        "Your library couldn\u2019t be opened, so lists won\u2019t be kept after you quit.";
    static constexpr const char* kListsUnreadable = "Your lists couldn\u2019t be read.";
    static constexpr const char* kRenameFailed = "The folder couldn\u2019t be renamed.";
    static constexpr const char* kRemoveFailed =
        "The folder\u2019s history couldn\u2019t be deleted.";

    // Why the library can only be read for now: another Kelvane command
    // holds it in a write (busy), or the disk that holds it is full. Being
    // held is not being broken: the model reads the library as it is (or,
    // when even that fails, shows nothing), never a throwaway library in
    // its place, tries again every AppServices::libraryRetryInterval, and
    // switches to the library, with the launch work, as soon as it opens.
    // Writes meanwhile fail with the library's read-only error; scans wait
    // for the library to be ready, as at every launch.
    enum class LibraryHold : uint8_t { none, busy, noSpace };
    static constexpr const char* kLibraryBusy =
        "The library is busy: another Kelvane command is writing to it.";
    static constexpr const char* kLibraryBusyDetail =
        "Your lists show as they are. Kelvane opens the library as soon as that command is done.";
    static constexpr const char* kLibraryFull =
        "There is no space left on the disk that holds the library.";
    static constexpr const char* kLibraryFullDetail =
        "Your lists show as they are. Kelvane opens the library again once there is room.";

    // A read found the library damaged (SQLite's corruption errors, from
    // any layer): said once per session, naming the file and what to do;
    // the window keeps working with what can still be read.
    static constexpr const char* kLibraryDamaged = "Your library is damaged.";
    // "Part of “PATH” can't be read, …"
    static std::string libraryDamagedDetail(const FilePath& library);

    // The public initialiser. Throws std::runtime_error only when even the
    // temporary library can't be made.
    static std::unique_ptr<AppModel> create(AppServices services);
    // The services of the running system that the model fills itself: the
    // user's preferences file, the session restore, the mount watch and the
    // compaction after launch. The program adds those of the folders above
    // the model (the one-time migration, the export controller).
    static AppServices systemServices();
    // The designated initialiser: stores, fields, ready, reload, the profile,
    // the selection callback, the mount watch. No launch work.
    AppModel(std::shared_ptr<FileStore> store, std::unique_ptr<FolderAccess> folderAccess,
             bool isLibraryReady, AppServices services, QObject* parent = nullptr);
    ~AppModel() override;

    // The model made by create(), while it lives.
    static AppModel* shared();

    // The library's file, its "-wal" and "-shm" added up (lstat sizes; a
    // missing file counts 0).
    static int64_t libraryBytes(const FilePath& library);

    const std::shared_ptr<FileStore>& store() const { return store_; }
    // The library's file as the model was asked to open it (also when it
    // runs on a temporary library instead).
    const FilePath& libraryPath() const { return libraryPath_; }
    // The pool of the model's background jobs; the model waits for them
    // when it is destroyed, so a job on it may use the model's thread-safe
    // parts (store, driveLocation).
    QThreadPool& jobs() { return jobs_; }
    FolderAccess& folderAccess() { return *folderAccess_; }
    ColumnLayoutStore& columns() { return *columns_; }
    ProfileStore& profiles() { return *profiles_; }
    InsightSectionStore& insightSections() { return *insightSections_; }
    // The export controller the program made (AppServices::makeExports);
    // throws std::logic_error when it made none.
    ExportController& exports() const;
    SmartFilterStore& smartFilters() { return *smartFilters_; }
    Preferences& preferences() { return *services_.preferences; }

    const std::vector<KelvaneInfo>& lists() const { return *lists_; }
    // The same lists, shared: a reload replaces them and never changes
    // them, so a holder may keep them (and point into them) across reloads.
    std::shared_ptr<const std::vector<KelvaneInfo>> sharedLists() const { return lists_; }
    const std::vector<TrackedFolderSummary>& folders() const { return folders_; }
    bool isLibraryReady() const { return isLibraryReady_; }
    bool isTemporaryLibrary() const { return isTemporaryLibrary_; }
    LibraryHold libraryHold() const { return libraryHold_; }
    const std::optional<PresentedError>& presentedError() const { return presentedError_; }
    const ScanProfile& scanProfile() const { return scanProfile_; }
    const std::optional<SidebarItem>& sidebarSelection() const { return sidebarSelection_; }
    // The steps of the launch work in the order they ran (for tests and
    // tools): "clean-up" (or "clean-up skipped"), "reload", "prune" (or
    // "prune skipped"), "ready", "restore", "compaction scheduled",
    // "schedule runner".
    const std::vector<std::string>& launchSteps() const { return launchSteps_; }

    void setPresentedError(std::optional<PresentedError> error);
    // The list whose unreadable folders are shown in their sheet, or none;
    // setting another value presents (or closes) the sheet.
    const std::optional<ListID>& unreadableSheet() const { return unreadableSheet_; }
    void setUnreadableSheet(std::optional<ListID> list);
    // What the rule builder edits while it is shown: the window presents it
    // while this holds a target, and closing it sets none.
    const std::optional<RuleBuilderTarget>& ruleBuilder() const { return ruleBuilder_; }
    void setRuleBuilder(std::optional<RuleBuilderTarget> target);
    // The tracked folder whose two scans the compare picker compares, and
    // the list compared with another folder, while their sheets are shown;
    // an equal value is stored without a signal.
    const std::optional<TrackedFolderID>& comparePickerFolder() const {
        return comparePickerFolder_;
    }
    void setComparePickerFolder(std::optional<TrackedFolderID> folder);
    const std::optional<ListID>& compareWithSheet() const { return compareWithSheet_; }
    void setCompareWithSheet(std::optional<ListID> list);
    void presentError(const std::string& message, const std::string& detail);

    // Reads the lists, then the folders; a failure is presented and the
    // unread field keeps its value. False when a read failed.
    bool reloadLists();
    // The same read on the model's pool: the main thread only compares and
    // takes what was read, unless another reload began meanwhile. For
    // reloads nothing waits on (the window coming to the front).
    void reloadListsInBackground();
    // The reload after writes that touched only `lists` and the lists of
    // `folder` (a scan's start and end, the retention of its folder, the
    // deletion of a list or a tracked folder): those
    // records are read again and take their places in lists(), the others
    // are not read; then the folders' summaries are read, as reloadLists()
    // reads them. A background reload still to come back is begun again
    // after it, since its older result is dropped. Lists that come from
    // AppServices::readLists are read whole. False when a read failed.
    bool reloadListsOf(std::set<ListID> lists, std::optional<TrackedFolderID> folder);
    std::optional<KelvaneInfo> listInfo(ListID list) const;

    // Always runs the selection-change handling.
    void setSidebarSelection(std::optional<SidebarItem> item);
    void selectList(ListID list);
    // The list shown for the selection: a folder's newest scan.
    std::optional<ListID> selectedListID() const;
    // The folder for its scans, the list itself otherwise.
    ColumnLayoutOwner layoutOwner(ListID list) const;

    // Tracked folders and their scans, from lists() and folders().
    std::optional<TrackedFolderSummary> folderSummary(TrackedFolderID folder) const;
    // Newest first; equal dates: higher id first.
    std::vector<KelvaneInfo> folderScans(TrackedFolderID folder) const;
    // The next older finished scan (cancelled ones are passed over).
    std::optional<KelvaneInfo> previousScan(ListID list) const;
    // The record's bytes minus the next older scan's, whatever its state.
    std::optional<int64_t> sizeChange(const KelvaneInfo& record) const;
    bool isOlderScan(ListID list) const;
    bool canRescan(ListID list) const;
    std::string folderDisplayName(const TrackedFolder& folder) const;
    void renameFolder(TrackedFolderID folder, const std::string& name);
    void removeFolder(TrackedFolderID folder, bool deleteScans);

    // The running scan's list, when a scan runs (scans land later).
    const std::optional<ListID>& runningScan() const { return runningScan_; }
    void setRunningScanForTesting(std::optional<ListID> list) { runningScan_ = list; }

    // ---- The open list and the comparison (AppModelOpenList.cpp) ----

    // The state of the one open list, or null.
    ListViewModel* openList() const { return openList_.get(); }
    // Always signals and runs syncLayoutOwner; the previous state is
    // dropped (its running reads finish and are discarded).
    void setOpenList(std::unique_ptr<ListViewModel> list);
    // Makes the open list follow the selection (a new state when none is
    // open, another list is selected or `force`), remembering the layout
    // under "LastLayout" and opening with it.
    void openSelectedList(bool force = false);
    // Makes the column layouts' active owner the open list's owner.
    void syncLayoutOwner();
    // The open changes screen, or null. Every set signals; closing it
    // (null after one) applies the retention it held back.
    ComparisonModel* comparison() const { return comparison_.get(); }
    void setComparison(std::unique_ptr<ComparisonModel> comparison);

    // ---- Scans, list operations and compaction ----
    // (AppModelScans.cpp, AppModelLists.cpp, AppModelReplacement.cpp)

    static constexpr const char* kScanCouldNotStart = "The scan couldn't start.";
    static constexpr const char* kScanStopped = "The scan stopped because of an error.";
    static constexpr const char* kLibraryCompacting = "The library is being compacted.";
    static constexpr const char* kRenameListFailed = "The list couldn't be renamed.";
    static constexpr const char* kSaveListFailed = "The list couldn't be saved.";
    static constexpr const char* kDeleteListFailed = "The list couldn't be deleted.";
    static constexpr const char* kMakeListFailed = "The new list couldn't be made.";
    static constexpr const char* kAddRowsFailed = "The items couldn't be added to the list.";

    // Starts a scan of `roots`: nothing while a scan runs or without roots;
    // refused while compacting; deferred until the library is ready. One
    // folder with no list to replace becomes its tracked folder's next
    // scan; anything else is a plain list. Failures are presented.
    void startScan(std::vector<FilePath> roots, std::optional<ScanProfile> profile = std::nullopt,
                   std::optional<ListID> replacing = std::nullopt,
                   std::optional<std::string> columnSet = std::nullopt);
    // The next scan of a tracked folder; its list is made on the scan's
    // thread (scanListMade). Throws AutomationError::scanRunning while a
    // scan runs, and what the controller throws.
    void startFolderScan(const TrackedFolder& folder, const ScanProfile& profile,
                         std::vector<FilePath> accessPaths, std::optional<std::string> columnSet,
                         bool quiet);
    // The running scan's list exists: it is selected and shown as scanning
    // (a quiet scan only when its folder is shown), and the calls waiting
    // for it run.
    void scanListMade(const ScanController& scan);
    // Runs `call` with the running scan's list once it exists: at once when
    // it does. When the scan ends without one, `ended` runs instead, with
    // how it ended (CancellationError for a cancel).
    void whenScanListMade(std::function<void(ListID)> call,
                          std::function<void(std::exception_ptr)> ended = {});
    void cancelScan();
    void refreshOpenList(ListID list);
    void scanFinished(ListID list, const ScanResult& result);
    // Resolves with the list's record once its scan finished; fails with
    // the scan's error, CancellationError, or AutomationError::scanStopped.
    QFuture<KelvaneInfo> waitForScan(ListID list);
    using ScanWaiter = std::function<void(const ScanResult&)>;
    // Resumed exactly once, in the order registered.
    void addScanWaiter(ScanWaiter waiter, ListID list);
    // The one folder (not a package; a link to a folder counts as the
    // folder) when `roots` is exactly that, else nothing.
    static std::optional<FilePath> singleFolderRoot(const std::vector<FilePath>& roots);

    ScanController* activeScan() const;
    bool isCompacting() const;
    const std::map<ListID, ScanIssueCounts>& scanIssues() const;
    const std::map<ListID, int64_t>& scanExamined() const;
    const std::map<ListID, ListID>& replacements() const;
    const std::set<ListID>& quietScans() const;
    // (scan, base): compare base with the scan's list once it finished.
    void setCompareAfterScan(std::optional<std::pair<ListID, ListID>> pair);
    const ScanServices& scanServices() const { return services_.scans; }
    // The list shown in the main window as scans see it: the open list,
    // else null; a stand-in set by tests takes its place.
    OpenListForScans* openListForScans() const;
    void setOpenListStandInForTesting(OpenListForScans* list);

    void renameList(ListID list, const std::string& name);
    void setListSaved(ListID list, bool saved);
    void deleteList(ListID list);
    void makeListFromRows(const std::string& name, ListID source, std::vector<RowID> rows,
                          std::optional<FileQuery> query, bool includeContents);
    void addRowsToList(std::vector<RowID> rows, ListID source, ListID target);
    void compactLibrary();
    // Whether an export, copy or print job runs (compaction waits for none);
    // the export controller tells.
    bool isExportRunning() const { return exportRunning_; }
    void setExportRunning(bool running) { exportRunning_ = running; }
    void compactAfterLaunch(std::chrono::milliseconds delay);
    // Whether the launch compaction considers a library of these figures
    // (none: they couldn't be read).
    static bool launchCompactionConsiders(const std::optional<StorageInfo>& storage);
    static constexpr int64_t kLaunchCompactionMaxBytes = 536870911;
    static constexpr int64_t kLaunchCompactionMinFreeBytes = 16777216;
    static constexpr double kLaunchCompactionMinFreeFraction = 0.25;
    static constexpr int64_t kPurgeChunk = 8000;
    static constexpr int64_t kCopyBatchSize = 2000;
    // A rescan of `replaced` ended as `replacement`: on success the new list
    // takes the old one's name, saved flag and selection, and an old plain
    // list goes; otherwise a selection of the new list returns to the old.
    void completeReplacement(ListID replaced, ListID replacement, const ScanResult& result);

    // Scanning a list again (AppModelRescan.cpp). scanAgain: a tracked
    // folder's scan becomes the folder's next scan, a one-folder plain list
    // is adopted by that folder first, any other list is scanned into a
    // list that replaces it; roots without a bookmark ask through
    // askForScanAccess, in order, and a cancel starts nothing.
    void scanAgain(ListID list);
    // Makes a plain one-folder list with a stored profile the first scan of
    // the folder's history; nothing when the store refuses it.
    std::optional<TrackedFolderID> adoptSingleFolderList(const KelvaneInfo& list);
    // Stops the access to `held` once `scan` is no longer the running scan.
    void releaseAccessAfterScan(const ScanController& scan, std::vector<FilePath> held);
    // The list the running scan will replace, if any.
    std::optional<ListID> listReplacedByActiveScan() const;
    // Scans a folder the welcome screen offers: through its own bookmark,
    // else through the folder the user grants when asked (cancel: nothing).
    // Never through a bookmark of a folder above it.
    void scanRecentFolder(const FilePath& folder);
    // A tracked folder's scan shows the folder; a plain list its roots.
    void showListInFileManager(ListID list);
    // The tracked folders whose sidebar rows are expanded; a folder that
    // leaves the library leaves the set.
    const std::set<TrackedFolderID>& expandedFolders() const;
    void setExpandedFolders(std::set<TrackedFolderID> folders);
    void setFolderExpanded(TrackedFolderID folder, bool expanded);

    // Retention of tracked folders (AppModelRetention.cpp): folders whose
    // retention waits, applied once nothing shows their scans.
    static constexpr const char* kSettingChangeFailed = "The setting couldn't be changed.";
    void applyPendingRetention();
    void applyRetention(TrackedFolderID folder);
    // The folder's scans a retention of `count` would remove (below 3
    // counts as 2; saved and running scans never count).
    std::vector<KelvaneInfo> scansBeyondRetention(int64_t count, TrackedFolderID folder) const;
    void setFolderRetention(int64_t count, TrackedFolderID folder);
    void dismissChangeNotice(ListID scan);
    void openComparison(ListID base, ListID target,
                        std::shared_ptr<const DiffResult> result = nullptr,
                        std::set<ChangeType> shownTypes = {});
    const std::set<TrackedFolderID>& pendingRetention() const;
    const std::map<ListID, ChangeNotice>& changeNotices() const;

    // Drives (AppModelDrives.cpp): restarts the check of the external
    // folders, which runs 0.15 s later unless another start replaces it;
    // missing folders become disconnected, moved ones get their new path.
    void checkDrives();
    const std::set<TrackedFolderID>& disconnectedFolders() const;
    // Marks a folder whose drive was found missing outside the drives check.
    void markFolderDisconnected(TrackedFolderID folder);
    // Where the folder is now; any thread.
    DriveLocation driveLocation(const TrackedFolder& folder) const;
    // Checks whose decisions ran (tests and tools).
    int64_t driveChecksRun() const;

    // Scanning tracked folders again (AppModelFolderScans.cpp); each
    // handles its failures itself.
    static constexpr const char* kProfileChangeFailed = "The folder's profile couldn't be changed.";
    // "“NAME” isn’t connected."
    static std::string notConnectedMessage(const std::string& name);
    void scanFolderAgain(TrackedFolderID folder);
    void scanTrackedFolder(const TrackedFolder& folder);
    // The path through which a tracked folder can be read: its own
    // bookmark when that still leads to the folder's path, else a
    // remembered bookmark of the folder or a folder above it; nothing
    // without either.
    std::optional<FilePath> folderAccessPath(const TrackedFolder& folder);
    void rescanFolderWithProfile(TrackedFolderID folder, const ScanPreset& preset);
    void compareWithFolder(const FilePath& folder, ListID list);
    // The other finished lists of one root folder, made by no query, whose
    // root is the list's (listsWithSameRoot) or another folder
    // (listsOfOtherFolders); none unless the list has exactly one root.
    // Roots compare by their normalised paths, which each reload works
    // out off the main thread (a list not yet resolved compares by its
    // path as stored, standardised), so a folder on a mount that no longer
    // answers never holds up a menu.
    std::vector<KelvaneInfo> listsWithSameRoot(ListID list) const;
    std::vector<KelvaneInfo> listsOfOtherFolders(ListID list) const;
    // The list's first root as those comparisons see it: normalised once
    // the last reload's resolution is back, else standardised as stored;
    // never reaches the disk.
    FilePath rootFolder(const KelvaneInfo& list) const;
    // Whether every list's root of the last reload is resolved (tests).
    bool rootsResolved() const { return !resolvingRoots_; }
    void revealFolder(TrackedFolderID folder);
    // No difference between the two that changes the listed files.
    static bool sameCoverage(const ScanProfile& a, const ScanProfile& b);
    const std::optional<std::pair<ListID, ListID>>& compareAfterScan() const;

    // ---- Recent folders (AppModelRecentFolder.cpp) ----
    // Works out the recent folders (RecentFolders.h) from the lists and
    // bookmarks of the moment, on a thread of its own: it resolves and
    // looks up folders, which blocks for good on a mount that stopped
    // answering, so it never takes one of the model's pool threads. One
    // search runs at a time; requests made meanwhile are answered together
    // by one search once it ends. `done` runs on the main thread, only
    // while `receiver` and the model live.
    void recentFolders(size_t limit, QObject* receiver,
                       std::function<void(std::vector<FilePath>)> done);

  signals:
    void listsChanged();
    void foldersChanged();
    // A preference of how values are shown ("SizeFormat") was changed in
    // the settings window: views that read it draw again.
    void displaySettingsChanged();
    void isLibraryReadyChanged();
    void libraryHoldChanged();
    void presentedErrorChanged();
    void unreadableSheetChanged();
    void ruleBuilderChanged();
    void scanProfileChanged();
    void sidebarSelectionChanged();
    void openListChanged();
    void activeScanChanged();
    void isCompactingChanged();
    // Pending list work (making a list, adding rows, compacting) ended.
    void listWorkFinished();
    void disconnectedFoldersChanged();
    void changeNoticesChanged();
    void comparisonChanged();
    void comparePickerFolderChanged();
    void compareWithSheetChanged();
    // The drive decision of scanFolderAgain was acted on (tests).
    void folderScanDecided();
    void expandedFoldersChanged();

  private:
    struct LaunchCleanup {
        bool listsRead = false;
        bool cleanedUp = false;
    };

    void startLaunchWork();
    // The library held (LibraryHold): tries again on a pool thread, and
    // takes what came back.
    void retryHeldLibrary();
    struct LibraryRetry;
    void heldLibraryRetried(LibraryRetry retry);
    void setLibraryHold(LibraryHold hold);
    // A read of `database` failed because the file is damaged.
    void databaseDamaged(const FilePath& database);
    // Replaces the store the model reads while held by the opened library.
    void switchToLibrary(std::shared_ptr<FileStore> store, bool temporary);
    void finishLaunchWork(LaunchCleanup cleanup);
    void setLibraryReady(bool ready);
    void setScanProfile(const ScanProfile& profile);
    void selectionChanged(const std::optional<SidebarItem>& old);
    // The open list's record and read-only flag, the comparison whose lists
    // are gone, the layout owner: what a reload brings up to date.
    void updateAfterReload();
    // What follows every reload: drives, the open list, retention.
    void afterReload();
    void closeComparison();
    std::vector<KelvaneInfo> readLists();
    void assertMainThread() const;

    AppServices services_;
    std::shared_ptr<FileStore> store_;
    std::unique_ptr<FolderAccess> folderAccess_;
    std::unique_ptr<ColumnLayoutStore> columns_;
    std::unique_ptr<InsightSectionStore> insightSections_;
    // Set by the export controller, so it outlives it.
    bool exportRunning_ = false;
    std::shared_ptr<ExportController> exports_;
    std::unique_ptr<ProfileStore> profiles_;
    std::unique_ptr<SmartFilterStore> smartFilters_;
    std::shared_ptr<const std::vector<KelvaneInfo>> lists_ =
        std::make_shared<const std::vector<KelvaneInfo>>();
    std::vector<TrackedFolderSummary> folders_;
    // Counts reloads begun: a background read taken only while current.
    uint64_t reloadSerial_ = 0;
    // The serial of the background reload not yet taken, or 0.
    uint64_t backgroundReloadSerial_ = 0;
    // Holds `folders` as the tracked folders' summaries, telling when they
    // changed.
    void takeFolders(std::vector<TrackedFolderSummary> folders);
    std::set<TrackedFolderID> expandedFolders_;
    bool isLibraryReady_ = false;
    bool isTemporaryLibrary_ = false;
    std::optional<SidebarItem> sidebarSelection_;
    std::optional<PresentedError> presentedError_;
    std::optional<ListID> unreadableSheet_;
    std::optional<RuleBuilderTarget> ruleBuilder_;
    std::optional<TrackedFolderID> comparePickerFolder_;
    std::optional<ListID> compareWithSheet_;
    // The single-root lists' roots, normalised (AppModelRoots.cpp); one
    // resolution runs at a time, and a reload meanwhile asks for another.
    std::map<ListID, FilePath> resolvedRoots_;
    bool resolvingRoots_ = false;
    bool resolveRootsAgain_ = false;
    struct RecentFoldersRequest {
        size_t limit = 0;
        QPointer<QObject> receiver;
        std::function<void(std::vector<FilePath>)> done;
    };
    void findRecentFolders();
    // What resolves a folder's path: the services' normalizePath, else
    // FolderAccess::normalizedPath. Called off the main thread.
    std::function<FilePath(const FilePath&)> pathNormalizer() const;
    bool findingRecentFolders_ = false;
    std::vector<RecentFoldersRequest> recentFoldersRequests_;
    void resolveRoots();
    std::vector<KelvaneInfo> singleRootLists(ListID list, bool sameRoot) const;
    ScanProfile scanProfile_;
    std::optional<ListID> runningScan_;
    std::vector<std::string> launchSteps_;
    FilePath libraryPath_;
    LibraryHold libraryHold_ = LibraryHold::none;
    // While held and unreadable: the empty library the read-only stand-in
    // reads, kept until the switch.
    std::shared_ptr<FileStore> standInOwner_;
    QTimer* libraryRetry_ = nullptr;
    bool libraryRetrying_ = false;
    bool damageShown_ = false;
    QThreadPool jobs_;
    // Dropped before the store: their background reads hold it.
    std::unique_ptr<ComparisonModel> comparison_;
    std::unique_ptr<ListViewModel> openList_;

    // Scans and list work; declared last so that it goes first: its
    // destructor cancels the running scan and joins it while the store
    // still exists, and fails the remaining waiters.
    struct ScanState;
    struct RescanRoots;
    void gatherRescanRoots(const std::shared_ptr<RescanRoots>& gathering);
    std::shared_ptr<ScanFolderAccess> heldAccess();
    void scanTrackedFolderAs(const TrackedFolder& folder, const FilePath& wanted,
                             const FilePath& chosen);
    void removeFolderNotices(TrackedFolderID folder);
    void actOnDriveLocation(const TrackedFolder& folder, const DriveLocation& location);
    void afterScanRetention(ListID list, TrackedFolderID folder, std::optional<ListID> base,
                            const ScanResult& result);
    void deferScanStart(std::vector<FilePath> roots, std::optional<ScanProfile> profile,
                        std::optional<ListID> replacing, std::optional<std::string> columnSet);
    void startPlainScan(const std::vector<FilePath>& roots, const ScanProfile& profile,
                        std::optional<ListID> replacing,
                        const std::optional<std::string>& columnSet);
    void beginScan(std::unique_ptr<ScanController> controller, std::optional<ListID> replacing,
                   std::optional<std::string> columnSet, bool quiet);
    std::unique_ptr<ScanState> scans_;
};

}  // namespace kel

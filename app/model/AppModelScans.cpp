// Starting, following and finishing scans in the application model.
#include <sys/stat.h>

#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <string_view>

#include "app/model/AppModel.h"
#include "app/model/AppModelScanState.h"
#include "app/model/ListNotices.h"
#include "model/ExceptionText.h"
#include "model/ReachablePath.h"
#include "platform/Log.h"
#include "scanner/ScanRoot.h"
#include "usecases/AutomationError.h"
#include "usecases/LibrarySettings.h"

namespace kel {
namespace {

// Takes one scan at a time from the request to its result. A start makes sure that no scan is
// active, builds a ScanController and passes it to beginScan, which stores the caller's wishes in
// scans_->starting. They are used by scanListMade once the scan has a list; scanFinished then
// clears the running state, settles replacement, retention and comparison, and answers the waiters
// last. ListID 0 stands for a list that doesn't exist yet. A start asked for before the library is
// ready is tried again at the interval below.
constexpr std::chrono::milliseconds kDeferredStartPoll{20};

// No bookmark stays no bookmark, which is distinct from one with no bytes.
std::optional<db::Bytes> bookmarkBytes(const std::optional<std::string>& data) {
    if (!data) return std::nullopt;
    return db::Bytes(data->begin(), data->end());
}

// The extension of the last path component, without the dot.
std::string_view extensionOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // For "/a/b.app" the result is "app". In "/a.b/c" the dot lies before the last slash, so there
    // is no extension, and in "/a/.x" the dot opens the name, which doesn't count either. For ".x"
    // without a slash, npos + 1 wraps to 0 and equals the dot's position, so the last test covers
    // that case too.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return {};
    // The view points into the caller's string and must not outlive it. A path ending in a dot
    // gives an empty view.
    return std::string_view(path).substr(dot + 1);
}

}  // namespace

// Null when no scan runs. The model keeps ownership, and scanFinished destroys the controller, so
// the pointer isn't for keeping.
ScanController* AppModel::activeScan() const {
    return scans_->activeScan.get();
}
bool AppModel::isCompacting() const {
    return scans_->isCompacting;
}
const std::map<ListID, ScanIssueCounts>& AppModel::scanIssues() const {
    return scans_->scanIssues;
}
const std::map<ListID, int64_t>& AppModel::scanExamined() const {
    return scans_->scanExamined;
}
const std::map<ListID, ListID>& AppModel::replacements() const {
    return scans_->replacements;
}
const std::set<ListID>& AppModel::quietScans() const {
    return scans_->quietScans;
}
// The first ID is the scan to wait for, the second the base it is compared with; scanFinished uses
// the pair up.
void AppModel::setCompareAfterScan(std::optional<std::pair<ListID, ListID>> pair) {
    scans_->compareAfterScan = pair;
}
OpenListForScans* AppModel::openListForScans() const {
    if (scans_->openListStandIn) return scans_->openListStandIn;
    return openList_.get();
}
void AppModel::setOpenListStandInForTesting(OpenListForScans* list) {
    scans_->openListStandIn = list;
}

// Gives the root only if it is a single existing directory that doesn't count as a package;
// startScan then tracks it as a folder. In all other cases, a failing stat included, the scan
// makes a plain list.
std::optional<FilePath> AppModel::singleFolderRoot(const std::vector<FilePath>& roots) {
    if (roots.size() != 1) return std::nullopt;
    // The walk's own resolution, so that the model and the walk agree on
    // what the root is.
    const ScanRoot root = resolveScanRoot(roots.front());
    struct stat st;
    if (statPath(root.path, st, true) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    const WalkClassifier classifier = ScanController::makeScanner(ScanProfile{}).classifier;
    // The classifier's function may be unset, and calling an empty std::function throws, so it is
    // tested first.
    if (classifier.isPackage && classifier.isPackage(extensionOf(root.path.bytes())))
        return std::nullopt;
    // The path is returned as the caller gave it; the resolved one serves only for the checks.
    return roots.front();
}

void AppModel::startScan(std::vector<FilePath> roots, std::optional<ScanProfile> profile,
                         std::optional<ListID> replacing, std::optional<std::string> columnSet) {
    assertMainThread();
    // A start during a running scan, or without roots, is dropped without a message.
    if (scans_->activeScan || roots.empty()) return;
    if (scans_->isCompacting) {
        presentError(kLibraryCompacting, CompactingNotice().description());
        return;
    }
    if (!isLibraryReady_) {
        deferScanStart(std::move(roots), std::move(profile), replacing, std::move(columnSet));
        return;
    }
    folderAccess_->remember(roots);

    ScanProfile chosen;
    if (profile) {
        chosen = *profile;
    } else {
        // The preset's column set is read before the selection goes back to the default, or the
        // default's set would be used. A column set given by the caller wins over the preset's.
        chosen = scanProfile_;
        if (!columnSet) columnSet = profiles_->selectedPreset().columnSet;
        // A preset chosen for one scan doesn't carry over to the next.
        profiles_->setSelectedID(profiles_->defaultPreset().id);
    }

    // A scan that replaces a list always makes a plain list, even for a single folder.
    if (!replacing) {
        if (std::optional<FilePath> folder = singleFolderRoot(roots)) {
            // The folder is tracked on the scan's thread, with the list.
            std::optional<std::string> bookmark = folderAccess_->bookmarkData(*folder);
            ScanController::FolderToTrack tracked{*folder, bookmarkBytes(bookmark),
                                                  folderScansToKeepSetting(*services_.preferences)};
            // Retention held back until now gets its chance before the new scan exists. If the
            // constructor below throws, no scan has become active and the next start is free to
            // run.
            applyPendingRetention();
            std::unique_ptr<ScanController> controller;
            try {
                controller =
                    std::make_unique<ScanController>(*this, std::move(tracked), chosen, roots);
            } catch (const std::exception& e) {
                presentError(kScanCouldNotStart, e.what());
                return;
            }
            beginScan(std::move(controller), std::nullopt, columnSet, false);
            return;
        }
    }
    startPlainScan(roots, chosen, replacing, columnSet);
}

// Polls through the event loop instead of blocking: a library ready after 50 ms is noticed at
// about the third try, near 60 ms. The start then goes through startScan again, so its checks see
// the state of that moment, and a scan begun in the meantime makes it drop out. With the model as
// the timer's context, a destroyed model gets no call.
void AppModel::deferScanStart(std::vector<FilePath> roots, std::optional<ScanProfile> profile,
                              std::optional<ListID> replacing,
                              std::optional<std::string> columnSet) {
    QPointer<AppModel> weak(this);
    QTimer::singleShot(kDeferredStartPoll, this, [weak, roots, profile, replacing, columnSet] {
        if (!weak) return;
        if (!weak->isLibraryReady_) {
            weak->deferScanStart(roots, profile, replacing, columnSet);
            return;
        }
        weak->startScan(roots, profile, replacing, columnSet);
    });
}

// Unlike the tracked start, this one passes on the list to replace; scanListMade notes it and
// scanFinished completes the replacement.
void AppModel::startPlainScan(const std::vector<FilePath>& roots, const ScanProfile& profile,
                              std::optional<ListID> replacing,
                              const std::optional<std::string>& columnSet) {
    applyPendingRetention();
    std::unique_ptr<ScanController> controller;
    try {
        controller = std::make_unique<ScanController>(*this, roots, profile);
    } catch (const std::exception& e) {
        presentError(kScanCouldNotStart, e.what());
        return;
    }
    beginScan(std::move(controller), replacing, columnSet, false);
}

// Errors go to the caller as exceptions, from the controller's constructor too, and aren't shown
// here.
void AppModel::startFolderScan(const TrackedFolder& folder, const ScanProfile& profile,
                               std::vector<FilePath> accessPaths,
                               std::optional<std::string> columnSet, bool quiet) {
    assertMainThread();
    if (scans_->activeScan) throw AutomationError::scanRunning();
    // The notices go first, because a notice would make applyPendingRetention pass over this
    // folder.
    removeFolderNotices(folder.id);
    applyPendingRetention();
    auto controller =
        std::make_unique<ScanController>(*this, folder, profile, std::move(accessPaths));
    beginScan(std::move(controller), std::nullopt, std::move(columnSet), quiet);
}

// The scan runs from here; what needs its list waits for scanListMade.
void AppModel::beginScan(std::unique_ptr<ScanController> controller,
                         std::optional<ListID> replacing, std::optional<std::string> columnSet,
                         bool quiet) {
    // The wishes and the active controller are in place before start(), since scanListMade reads
    // the first and checks its caller against the second. Both callback lists begin empty;
    // whenScanListMade fills them later.
    scans_->starting = {replacing, std::move(columnSet), quiet, {}};
    scans_->activeScan = std::move(controller);
    emit activeScanChanged();
    scans_->activeScan->start();
}

void AppModel::scanListMade(const ScanController& scan) {
    assertMainThread();
    // A call from a controller that is no longer the active one is ignored.
    if (scans_->activeScan.get() != &scan) return;
    const ListID list = scan.listID();
    // Taken out and reset, so the wishes apply once. From here on the scan has a list, and the
    // calls for an end without one are dropped with the local copy.
    ScanState::Starting starting = std::move(scans_->starting);
    scans_->starting = {};
    if (std::optional<TrackedFolderID> folder = scan.trackedFolderID()) {
        removeFolderNotices(*folder);
        const ColumnLayoutOwner owner = ColumnLayoutOwner::folder(*folder);
        // The column set applies only if the scan has no base to compare with and the folder has
        // no layout of its own, so a layout already there isn't overwritten.
        if (!scan.compareBase() && starting.columnSet && !columns_->ownLayouts().count(owner))
            columns_->applyColumnSet(*starting.columnSet, owner);
    } else {
        bool copied = false;
        if (starting.replacing) {
            // Maps the new list to the one it replaces. The old list stays until scanFinished, as
            // the scan can still fail.
            scans_->replacements[list] = *starting.replacing;
            copied = columns_->copyOwnLayout(ColumnLayoutOwner::list(*starting.replacing),
                                             ColumnLayoutOwner::list(list));
        }
        // The replaced list's own layout goes before the column set, which serves only if nothing
        // was copied.
        if (!copied && starting.columnSet)
            columns_->applyColumnSet(*starting.columnSet, ColumnLayoutOwner::list(list));
    }
    runningScan_ = list;
    emit activeScanChanged();
    if (starting.quiet) scans_->quietScans.insert(list);
    // The scan wrote its list and, for a folder, the folder's row: only
    // those are read again.
    const std::optional<TrackedFolderID> folder = scan.trackedFolderID();
    reloadListsOf({list}, folder);
    const SidebarItem shown = folder ? SidebarItem::folder(*folder) : SidebarItem::list(list);
    if (!starting.quiet) {
        setSidebarSelection(shown);
        // The open list is asked for after the selection change, which may have opened another
        // one.
        if (OpenListForScans* open = openListForScans()) open->setIsScanning(true);
    } else if (OpenListForScans* open = openListForScans()) {
        // A quiet scan leaves the selection alone unless the open list belongs to the same folder;
        // then the view moves on to the new scan.
        std::optional<KelvaneInfo> info = listInfo(open->listID());
        if (info && folder && info->trackedFolderID == folder) {
            setSidebarSelection(shown);
            open->setIsScanning(true);
        }
    }
    // Checked before each call, because a callback may have ended this scan; the remaining ones
    // are then skipped.
    for (auto& call : starting.whenListMade)
        if (scans_->activeScan && scans_->activeScan->listID() == list) call(list);
}

void AppModel::whenScanListMade(std::function<void(ListID)> call,
                                std::function<void(std::exception_ptr)> ended) {
    // With no scan running, neither function is called. If the list already exists, call runs at
    // once and ended is dropped; otherwise both wait, and one kind or the other runs.
    const ScanController* running = scans_->activeScan.get();
    if (!running) return;
    if (running->listID() != ListID(0)) {
        call(running->listID());
        return;
    }
    scans_->starting.whenListMade.push_back(std::move(call));
    if (ended) scans_->starting.whenEndedWithoutList.push_back(std::move(ended));
}

void AppModel::cancelScan() {
    if (!scans_->activeScan) return;
    log::info("scan", "Stopping the scan");
    // Only asks the scan to stop. It stays the active one until scanFinished, so a new start is
    // still refused.
    scans_->activeScan->cancel();
}

void AppModel::refreshOpenList(ListID list) {
    OpenListForScans* open = openListForScans();
    if (open && open->listID() == list) open->scheduleRefresh();
}

void AppModel::scanFinished(ListID list, const ScanResult& result) {
    assertMainThread();
    // Taken out of the state first, so that whatever runs below sees no active scan, while the
    // local pointer keeps the controller readable to the end.
    std::unique_ptr<ScanController> controller = std::move(scans_->activeScan);
    ScanState::Starting starting = std::move(scans_->starting);
    scans_->starting = {};
    if (list == ListID(0)) {
        // The scan ended before its list existed: nothing was written. A
        // quiet scan's failure goes to whoever waits for it, not on screen.
        runningScan_.reset();
        emit activeScanChanged();
        const std::exception_ptr* error = std::get_if<std::exception_ptr>(&result);
        if (error && !isCancellation(*error) && !starting.quiet)
            presentError(kScanCouldNotStart, exceptionText(*error));
        // The callbacks expect an exception, so a result that carries info is turned into
        // scanStopped.
        const std::exception_ptr ended =
            error ? *error : std::make_exception_ptr(AutomationError::scanStopped());
        for (auto& call : starting.whenEndedWithoutList) call(ended);
        return;
    }
    // 1. The scan's issues and size.
    if (controller && controller->progress()) {
        const ScanProgress& last = controller->progress()->scan;
        const ScanIssueCounts counts = ScanIssueCounts::of(last);
        // An entry exists only for lists with issues, so a scan without them removes what was
        // there.
        if (counts.isEmpty())
            scans_->scanIssues.erase(list);
        else
            scans_->scanIssues[list] = counts;
        scans_->scanExamined[list] = last.examined;
    }
    // 2.
    runningScan_.reset();
    emit activeScanChanged();
    // 3.
    std::set<ListID> touched = {list};
    if (auto it = scans_->replacements.find(list); it != scans_->replacements.end()) {
        const ListID replaced = it->second;
        scans_->replacements.erase(it);
        // Completed before the reload below, which then reads both the new list and the replaced
        // one.
        completeReplacement(replaced, list, result);
        touched.insert(replaced);
    }
    // 4. The scan and the replacement wrote only these lists (and those of
    // the scan's folder).
    reloadListsOf(std::move(touched), controller ? controller->trackedFolderID() : std::nullopt);
    // 5.
    if (OpenListForScans* open = openListForScans(); open && open->listID() == list) {
        open->setIsScanning(false);
        if (const KelvaneInfo* info = std::get_if<KelvaneInfo>(&result)) open->setInfo(*info);
        open->scheduleRefresh();
    }
    // 6.
    if (controller && controller->trackedFolderID())
        afterScanRetention(list, *controller->trackedFolderID(), controller->compareBase(), result);
    // 7.
    if (scans_->compareAfterScan && scans_->compareAfterScan->first == list) {
        const ListID base = scans_->compareAfterScan->second;
        // Cleared before the comparison opens, and also when the scan didn't finish, so the
        // request can't apply to a later scan.
        scans_->compareAfterScan.reset();
        const KelvaneInfo* info = std::get_if<KelvaneInfo>(&result);
        if (info && info->state == KelvaneInfo::State::finished) openComparison(base, list);
    }
    // 8.
    const bool quiet = scans_->quietScans.erase(list) > 0;
    // A cancelled scan shows no error, and a quiet one leaves it to the waiters, who get the
    // exception below.
    if (const std::exception_ptr* error = std::get_if<std::exception_ptr>(&result))
        if (!isCancellation(*error) && !quiet) presentError(kScanStopped, exceptionText(*error));
    // 9.
    std::vector<ScanWaiter> waiters;
    if (auto it = scans_->scanWaiters.find(list); it != scans_->scanWaiters.end()) {
        // Moved out and erased before any is called, so a waiter can register new ones without
        // disturbing the loop.
        waiters = std::move(it->second);
        scans_->scanWaiters.erase(it);
    }
    ScanResult answer = result;
    // Waiters get info only for a finished scan; info in another state becomes scanStopped, and an
    // exception passes through unchanged.
    if (const KelvaneInfo* info = std::get_if<KelvaneInfo>(&result))
        if (info->state != KelvaneInfo::State::finished)
            answer = std::make_exception_ptr(AutomationError::scanStopped());
    // Called after the state is settled, so a waiter may start the next scan from here.
    for (ScanWaiter& waiter : waiters) waiter(answer);
    // The controller goes last: its thread has ended by now.
    controller.reset();
}

// Doesn't check that the list is being scanned. A waiter is called by scanFinished for that list
// or, failing that, with CancellationError when the scan state is destroyed.
void AppModel::addScanWaiter(ScanWaiter waiter, ListID list) {
    scans_->scanWaiters[list].push_back(std::move(waiter));
}

QFuture<KelvaneInfo> AppModel::waitForScan(ListID list) {
    assertMainThread();
    // QPromise can't be copied but the callback is, so the promise is shared. The future must not
    // be waited for by blocking the main thread, since the scan's end is delivered there.
    auto promise = std::make_shared<QPromise<KelvaneInfo>>();
    QFuture<KelvaneInfo> future = promise->future();
    promise->start();
    auto resume = [promise](const ScanResult& result) {
        if (const KelvaneInfo* info = std::get_if<KelvaneInfo>(&result))
            promise->addResult(*info);
        else
            promise->setException(std::get<std::exception_ptr>(result));
        promise->finish();
    };
    if (scans_->activeScan && scans_->activeScan->listID() == list) {
        addScanWaiter(resume, list);
        return future;
    }
    // The list isn't being scanned, so the future is answered before it is returned: with the info
    // if the list is finished, otherwise, also for an unknown list, with scanStopped.
    std::optional<KelvaneInfo> info = listInfo(list);
    if (info && info->state == KelvaneInfo::State::finished)
        resume(*info);
    else
        resume(std::make_exception_ptr(AutomationError::scanStopped()));
    return future;
}

}  // namespace kel

// The automation's report actions: export, statistics, duplicates, the
// changes since the last scan and verification. Each looks its list or
// folder up on the main thread, reads and analyses on the host's pool and
// makes its sentence on the main thread.
#include <memory>
#include <vector>

#include "analysis/duplicates/DuplicateFinder.h"
#include "analysis/manifest/Manifest.h"
#include "analysis/verify/Verifier.h"
#include "analysis/views/DuplicatesOfView.h"
#include "analysis/views/FolderStatsOfView.h"
#include "export/Exporter.h"
#include "kit/StoreRecordSource.h"
#include "store/FileStore.h"
#include "store/diff/DiffEngine.h"
#include "usecases/ActionFutures.h"
#include "usecases/Automation.h"
#include "usecases/AutomationError.h"
#include "usecases/ComparisonOptions.h"
#include "usecases/ScanFolderAccess.h"

namespace kel {

using namespace actions;

namespace {

// The fixed settings of the report actions.
constexpr int64_t kReportBatchSize = 1000;
constexpr int64_t kReportTopN = 3;
constexpr int64_t kVerifyConcurrency = 2;

// Every row of the list in row order, folder rows as asked.
ViewSpec wholeList(ListID list, bool folderRows, TimePoint now) {
    ViewSpec view;
    view.list = list;
    view.foldersFirst = false;
    view.includeFolderRows = folderRows;
    view.now = now;
    return view;
}

}  // namespace

std::string Automation::displayName(const KelvaneInfo& list) const {
    // live() throws notFound once the host is gone, so this getter can throw as well; the actions
    // here call it inside their try blocks.
    const ActionHost& model = live();
    if (list.trackedFolderID)
        if (std::optional<TrackedFolderSummary> folder = model.folderSummary(*list.trackedFolderID))
            return model.folderDisplayName(folder->folder);
    // Reached by a list without a tracked folder, and by one whose folder the host has no summary
    // for.
    return list.name;
}

QFuture<void> Automation::exportList(ListID id, ExportFormat format, const FilePath& target) const {
    // Whatever the lookups throw becomes a failed future, so a caller has one place to handle
    // errors, whether they arise before or during the job.
    try {
        ActionHost& model = live();
        const std::optional<KelvaneInfo> list = model.listInfo(id);
        if (!list) throw AutomationError::notFound();
        ActionHost::ExportColumns layout = model.exportColumns(id);
        ExportOptions options(std::move(layout.columns), std::move(layout.titles), layout.sizeUnit,
                              displayName(*list), ExportOptions::currentLocale(),
                              ExportOptions::currentTimeZone(), false, {}, false, false, true, true,
                              true, false, false, 200, false, "");
        // A list without a profile exports its folder rows; one with a profile does so only if
        // that profile included folders.
        const bool folderRows = !list->profile || list->profile->includeFolders;
        // The job captures copies and the store pointer, not this object, because the Automation
        // may be gone by the time a pool thread runs it.
        return inBackground(
            model.jobs(), receiver(),
            [store = model.store(), view = wholeList(id, folderRows, now()),
             options = std::move(options), format, target, cancel = services_->cancel] {
                const StoreRecordSource source =
                    StoreRecordSource::forView(store, view, kReportBatchSize, cancel);
                Exporter(options).exportFile(source, format, target, cancel);
            });
    } catch (...) {
        return actions::failedFuture<void>(std::current_exception());
    }
}

QFuture<std::string> Automation::folderStatsSummary(ListID id) const {
    try {
        ActionHost& model = live();
        // Only the list's existence matters here; the job reads the rows through the view.
        if (!model.listInfo(id)) throw AutomationError::notFound();
        FolderStats::Options options(kReportTopN, now(), calendar(), std::nullopt, std::nullopt);
        QFuture<FolderStats> stats =
            inBackground(model.jobs(), receiver(),
                         [store = model.store(), view = wholeList(id, true, now()), options] {
                             return folderStatsOf(*store, view, options);
                         });
        // The continuation runs after this method has returned, so it holds its own copy; the copy
        // shares the host and services and keeps both alive until the sentence is made.
        const Automation self = *this;
        return then<std::string>(stats, receiver(), [self](QFuture<FolderStats> done) {
            return folderStatsSentence(outcomeOf(done), self.numbers());
        });
    } catch (...) {
        return actions::failedFuture<std::string>(std::current_exception());
    }
}

QFuture<std::string> Automation::duplicatesSummary(ListID id) const {
    try {
        ActionHost& model = live();
        const std::optional<KelvaneInfo> list = model.listInfo(id);
        if (!list) throw AutomationError::notFound();
        // Held until the search ends, whatever its outcome.
        std::shared_ptr<ActionHost::HeldAccess> access = model.holdListAccess(*list);
        QFuture<DuplicateReport> report =
            inBackground(model.jobs(), receiver(),
                         [store = model.store(), view = wholeList(id, false, now()),
                          cancel = services_->cancel] {
                             const DuplicateFinder finder(DuplicateFinder::Options(
                                 DuplicateFinder::Options::defaultConcurrency(),
                                 DuplicateFinder::Options::kApplicationChunk));
                             return findDuplicates(finder, *store, view, {}, cancel);
                         });
        const Automation self = *this;
        // Capturing access keeps the hold alive for the whole search. It is stopped before the
        // outcome is read, so a failed search gives it up just like a successful one.
        return then<std::string>(report, receiver(), [self, access](QFuture<DuplicateReport> done) {
            access->stop();
            return duplicatesSentence(outcomeOf(done), self.numbers());
        });
    } catch (...) {
        return actions::failedFuture<std::string>(std::current_exception());
    }
}

QFuture<std::string> Automation::compareWithLastScan(TrackedFolderID id) const {
    try {
        ActionHost& model = live();
        std::vector<KelvaneInfo> finished;
        // Relies on folderScans giving the newest scan first, since positions 0 and 1 are used
        // below. With scans 9 (not finished), 8 (finished), 7 (not finished) and 5 (finished), the
        // vector holds 8 and 5: the target is 8 and the base is 5.
        for (const KelvaneInfo& scan : model.folderScans(id))
            if (scan.state == KelvaneInfo::State::finished) finished.push_back(scan);
        const std::optional<TrackedFolderSummary> summary = model.folderSummary(id);
        // Tested before the count, so a folder that is gone is reported as notFound and not as
        // having too few scans.
        if (!summary) throw AutomationError::notFound();
        if (finished.size() < 2)
            throw AutomationError::noPreviousScan(model.folderDisplayName(summary->folder));
        const KelvaneInfo base = finished[1];
        const KelvaneInfo target = finished[0];
        const DiffOptions options = scanComparisonOptions();
        QFuture<std::shared_ptr<const DiffResult>> diff =
            inBackground(model.jobs(), receiver(), [store = model.store(), base, target, options] {
                // The older scan goes first, as the base; swapping the two would turn the changes
                // round.
                return store->diff().compare(base.id, target.id, options);
            });
        const Automation self = *this;
        return then<std::string>(diff, receiver(),
                                 [self, base](QFuture<std::shared_ptr<const DiffResult>> done) {
                                     return self.changeSentence(outcomeOf(done)->summary, base);
                                 });
    } catch (...) {
        return actions::failedFuture<std::string>(std::current_exception());
    }
}

QFuture<std::string> Automation::verifySummary(ListID id) const {
    try {
        ActionHost& model = live();
        const std::optional<KelvaneInfo> list = model.listInfo(id);
        if (!list) throw AutomationError::notFound();
        // Taken now because both the manifest and the errors raised in the later steps need it.
        const std::string name = displayName(*list);
        QFuture<Manifest> manifest = inBackground(
            model.jobs(), receiver(),
            [store = model.store(), id, name] { return Manifest::fromList(*store, id, name); });
        // Two jobs run one after the other, and the second can only be set up from the first one's
        // result. The promise stands for the whole chain and is returned before either has ended,
        // so every path in the callbacks has to fulfil it or fail it.
        Promise<std::string> promise = makePromise<std::string>();
        const Automation self = *this;
        whenFinished(
            manifest, receiver(), [self, promise, list = *list, name](QFuture<Manifest> done) {
                // The caller already holds the future, so an exception thrown here has to be
                // passed to the promise; otherwise the caller would not learn of it.
                try {
                    Manifest read = outcomeOf(done);
                    if (read.entries.empty()) throw AutomationError::noChecksums(name);
                    // A list of several folders has no root: its entries are
                    // absolute, each checked at its own file inside one of the
                    // list's folders, as the Verify Files window and `kelvane
                    // verify --list` check them (a folder that can't be
                    // reached gives missing files, not a refusal).
                    const std::vector<FilePath> confinedTo =
                        read.root ? std::vector<FilePath>() : list.roots;
                    // Also guards confinedTo.front() below, which needs at least one folder when
                    // the manifest has no root.
                    if (!read.root && confinedTo.empty()) throw AutomationError::noChecksums(name);
                    // Looked up again, since the host's receiver may have gone while the manifest
                    // was being read.
                    ActionHost& model = self.live();
                    std::optional<FilePath> url;
                    // The access path is tried in order: the tracked folder's own, then a
                    // remembered folder that reaches the root, then, for a list of several folders
                    // only, the root itself. With folders /A and /B and nothing remembered, root
                    // and url both end up as /A, while confinedTo holds both folders.
                    if (list.trackedFolderID && read.root)
                        if (auto folder = model.folderSummary(*list.trackedFolderID))
                            url = self.folderAccessURL(folder->folder);
                    // A copy, because read itself is moved into the job below.
                    const FilePath root = read.root ? *read.root : confinedTo.front();
                    if (!url) url = model.rememberedFolderReaching(root);
                    if (!url && read.root) throw AutomationError::noAccess(name);
                    if (!url) url = root;
                    const std::shared_ptr<ScanFolderAccess> access = model.scanAccess();
                    // Remembers whether access really began, so that stop is called only to match
                    // a successful start. It stays false when the host gives no access object.
                    const bool started = access && access->start(*url);
                    QFuture<VerifyResult> result = inBackground(
                        model.jobs(), self.receiver(),
                        [read = std::move(read), root, confinedTo,
                         cancel = self.cancel()]() mutable {
                            // The job is mutable so that the manifest can be moved on into the
                            // verifier instead of being copied. The last argument answers true to
                            // carry on, hence the negated cancellation flag.
                            return Verifier::run(
                                std::move(read), root,
                                Verifier::Options(true, false, kVerifyConcurrency, confinedTo), {},
                                [cancel] { return !cancel.isCancelled(); });
                        });
                    whenFinished(
                        result, self.receiver(),
                        [self, promise, access, started, url](QFuture<VerifyResult> checked) {
                            // Comes before the outcome is read, so access ends even when
                            // verification failed. It needs the same url that start was given,
                            // which is why the callback carries it.
                            if (started) access->stop(*url);
                            try {
                                fulfil(*promise, verifyResultSentence(outcomeOf(checked),
                                                                      self.numbers().count));
                            } catch (...) {
                                fail(*promise, std::current_exception());
                            }
                        });
                } catch (...) {
                    fail(*promise, std::current_exception());
                }
            });
        return promise->future();
    } catch (...) {
        // Covers only the lookups made before the future is returned; later failures travel
        // through the promise.
        return actions::failedFuture<std::string>(std::current_exception());
    }
}

}  // namespace kel

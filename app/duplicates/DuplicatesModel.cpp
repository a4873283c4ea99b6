/*
 * Runs the search for copies, the reading back of stored sets, the marks and the move to the Trash
 * for one list. Slow work runs as jobs on a shared pool, and finishFind(), finishLoad() and
 * finishMove() apply what the jobs hand back. The phase keeps a search and a move apart, as each
 * starts only from idle or ready and sets a busy phase first. Jobs hold the store, the report and
 * copies of settings, not the model, so they can outlive it. Each new report or set of marks
 * raises revision_, which tells whether the cached byte total and a pending automatic selection
 * still fit.
 */
#include "app/duplicates/DuplicatesModel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/duplicates/DuplicatesCache.h"
#include "app/duplicates/DuplicatesTexts.h"
#include "app/table/RowRemoval.h"
#include "app/values/ValueFormatter.h"
#include "model/ExceptionText.h"
#include "model/TestGate.h"
#include "platform/Log.h"
#include "store/lists/TrashJournal.h"

namespace kel {

namespace {

// Only the difference of two readings means anything; a steady clock keeps a search's duration
// right when the system time is changed.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool sameReport(const std::shared_ptr<const DuplicateReport>& a,
                const std::shared_ptr<const DuplicateReport>& b) {
    // The same pointer, or two nulls, settles it without walking the groups; only two different
    // reports are compared in full.
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

}  // namespace

// What a search job hands back: the report, and why storing its numbers
// failed (empty when it didn't).
struct DuplicatesModel::FindOutcome {
    std::shared_ptr<const DuplicateReport> report;
    std::shared_ptr<const ReportFigures> figures;
    std::optional<std::string> storeError;
};

// The sets read back, as a report with its figures (none without sets).
struct DuplicatesModel::SavedSets {
    std::shared_ptr<const DuplicateReport> report;
    std::shared_ptr<const ReportFigures> figures;
};

// The newest progress of a running search, waiting for the main thread. A
// report arriving while one waits replaces it, so at most one call is ever
// queued however fast the finder reports.
struct DuplicatesModel::ProgressSlot {
    // Guards the fields below, which the finder's thread and the posted call both use.
    std::mutex lock;
    std::optional<DuplicateProgress> latest;
    // True from the moment a call is queued until that call has taken the latest progress.
    bool posted = false;
    bool reported = false;  // the finder has reported once
};

std::string_view DuplicatesModel::scopeRawValue(Scope scope) {
    return scope == Scope::wholeList ? "wholeList" : "currentView";
}

std::optional<DuplicatesModel::Scope> DuplicatesModel::scopeFromRawValue(std::string_view text) {
    for (Scope scope : allScopes)
        if (scopeRawValue(scope) == text) return scope;
    return std::nullopt;
}

DuplicatesModel& DuplicatesModel::cached(AppModel& app, ListViewModel& list) {
    return DuplicatesCache::of(app).model(list);
}

// The list may go before its model does, so list_ is tested before use, while listID_ stays good
// for log lines and store calls.
DuplicatesModel::DuplicatesModel(AppModel& app, ListViewModel& list, DuplicatesWork work,
                                 QThreadPool& pool, QObject* parent)
    : QObject(parent),
      app_(app),
      list_(&list),
      listID_(list.listID()),
      work_(std::move(work)),
      pool_(pool),
      trasher_(BinMover::defaultTrasher()) {}

DuplicatesModel::~DuplicatesModel() {
    if (findCancel_) findCancel_->cancel();
    // A move stops at its next file; its job still takes the moved rows
    // out of the list.
    if (moveCancel_) moveCancel_->cancel();
}

// ---- Setters ----

void DuplicatesModel::setScope(Scope scope) {
    if (scope == scope_) return;
    scope_ = scope;
    emit scopeChanged();
}

void DuplicatesModel::setPhase(DuplicatesPhase phase) {
    if (phase == phase_) return;
    phase_ = std::move(phase);
    emit phaseChanged();
}

// A report equal to the present one still replaces it and raises the revision, but reportChanged
// is sent only for different content, so views don't reset for nothing.
void DuplicatesModel::setReport(std::shared_ptr<const DuplicateReport> report,
                                std::shared_ptr<const ReportFigures> figures) {
    // Compared before report_ is overwritten below; afterwards the old content would be gone.
    const bool changed = !sameReport(report, report_);
    // Keeps the rule that figures exist exactly when a report does, also for callers that bring
    // none.
    if (report && !figures)
        figures = std::make_shared<const ReportFigures>(ReportFigures::of(*report));
    report_ = std::move(report);
    figures_ = report_ ? std::move(figures) : nullptr;
    bumpRevision();
    if (changed) emit reportChanged();
}

void DuplicatesModel::setFromSavedGroups(bool saved) {
    if (saved == fromSavedGroups_) return;
    fromSavedGroups_ = saved;
    emit fromSavedGroupsChanged();
}

// Replaces all marks at once. The revision rises even when the marks are equal, which also makes
// an automatic selection still being worked out on the pool stale.
void DuplicatesModel::setMarked(RecordSet marked) {
    const bool changed = marked != marked_;
    marked_ = std::move(marked);
    bumpRevision();
    if (changed) emit markedChanged();
}

void DuplicatesModel::bumpRevision() {
    ++revision_;
    emit revisionChanged();
}

void DuplicatesModel::setFocusedGroup(std::optional<int64_t> number) {
    if (number == focusedGroup_) return;
    focusedGroup_ = number;
    emit focusedGroupChanged();
}

void DuplicatesModel::setNotice(std::optional<std::string> notice, std::string toolTip) {
    // A tool tip has no meaning without a notice, so clearing the notice clears both.
    if (!notice) toolTip.clear();
    if (notice == notice_ && toolTip == noticeToolTip_) return;
    notice_ = std::move(notice);
    noticeToolTip_ = std::move(toolTip);
    emit noticeChanged();
}

void DuplicatesModel::setTrasher(Trasher trasher) {
    trasher_ = std::move(trasher);
    emit trasherChanged();
}

// The cancel source itself stands for the running search. A fresh one is made each time, so the
// cancel of an earlier search can't stop the next; find() must call this before it takes the
// token.
void DuplicatesModel::setFindTask(bool running) {
    if (running == hasFindTask()) return;
    if (running)
        findCancel_.emplace();
    else
        findCancel_.reset();
    emit findTaskChanged();
}

void DuplicatesModel::setLoadingSaved(bool loading) {
    if (loading == loadingSaved_) return;
    loadingSaved_ = loading;
    emit loadingSavedChanged();
}

// The view the set numbers were last stored for. A move hands it to the annotate step again, so
// the numbers are renewed over the same rows.
void DuplicatesModel::setAnnotatedSpec(std::optional<ViewSpec> spec) {
    if (spec == annotatedSpec_) return;
    annotatedSpec_ = std::move(spec);
    emit annotatedSpecChanged();
}

void DuplicatesModel::setLastFindSeconds(double seconds) {
    if (seconds == lastFindSeconds_) return;
    lastFindSeconds_ = seconds;
    emit lastFindSecondsChanged();
}

// ---- Views of the list ----

ViewSpec DuplicatesModel::wholeListView() const {
    ViewSpec view;
    view.list = listID_;
    view.includeFolderRows = true;
    view.now = TimePoint::now();
    return view;
}

ViewSpec DuplicatesModel::searchSpec() const {
    // Without a list there is no current view to ask, so the search falls back to the whole list.
    if (scope_ == Scope::wholeList || !list_) return wholeListView();
    ViewSpec view = list_->viewSpec();
    // The search needs the view's choice of rows, not their order, so the sorting is dropped.
    view.sort.clear();
    view.foldersFirst = false;
    return view;
}

std::vector<FilePath> DuplicatesModel::scanRoots() const {
    if (!list_ || !list_->info()) return {};
    return list_->info()->roots;
}

// ---- The search ----

bool DuplicatesModel::isListScanning() const {
    // Either source is enough: the open list's own scan, or the scanning state kept in the list's
    // information.
    if (!list_) return false;
    if (list_->isScanning()) return true;
    const std::optional<KelvaneInfo>& info = list_->info();
    return info && info->state == KelvaneInfo::State::scanning;
}

void DuplicatesModel::find() {
    // A search started during a scan, a move or another search is ignored without a notice.
    if (!phase_.isIdleOrReady() || !list_ || isListScanning()) return;
    const ViewSpec spec = searchSpec();
    std::shared_ptr<FileStore> store = list_->store();
    const std::vector<FilePath> roots = scanRoots();
    const std::vector<std::optional<FilePath>> rootsAsRoots(roots.begin(), roots.end());

    // Progress calls and completions carry this number, so those of an earlier search are
    // recognised as stale.
    const uint64_t serial = ++findSerial_;
    setFindTask(true);
    setPhase(DuplicatesPhase::finding());
    setNotice(std::nullopt);
    const double start = steadySeconds();

    auto slot = std::make_shared<ProgressSlot>();
    QPointer<QObject> weak(this);
    // Runs on the finder's thread and touches only the slot. If three reports arrive before the
    // queued call runs, the first queues it, the other two just replace the waiting progress, and
    // the call shows the third.
    DuplicateFinder::ProgressCallback progress = [slot, weak, serial](const DuplicateProgress& p) {
        bool post = false, first = false;
        {
            std::lock_guard lock(slot->lock);
            // exchange() returns the old value: first is true once per search, and post is true
            // only when no call is waiting.
            first = !std::exchange(slot->reported, true);
            slot->latest = p;
            post = !std::exchange(slot->posted, true);
        }
        // The first report finds no call waiting and so never leaves here, which means the gate
        // below is not skipped.
        if (!post) return;
        postTo(weak, [slot, weak, serial] {
            std::optional<DuplicateProgress> latest;
            {
                // Taking the progress and clearing the flag happen under one lock. A report
                // arriving just after it sees no waiting call and queues a new one, so the newest
                // progress is not left lying in the slot.
                std::lock_guard lock(slot->lock);
                latest = std::exchange(slot->latest, std::nullopt);
                slot->posted = false;
            }
            if (latest) static_cast<DuplicatesModel*>(weak.data())->applyProgress(serial, *latest);
        });
        // The sizes are compared and no file is read yet (the finder's
        // thread; end-to-end tests hold the search here).
        if (first) passTestGate("duplicates");
    };

    // The first function is the job, the second takes its result, and the last compares the serial
    // of this search with the current one, so it turns false once another search has begun.
    runInBackground(
        pool_, this,
        [work = work_, store, spec, roots, rootsAsRoots, folders = app_.folderAccess(),
         token = findCancel_->token(), progress]() mutable {
            // The scan roots stay open until the search has ended.
            ScopedAccess access(roots, rootsAsRoots, folders, work.access);
            auto report =
                std::make_shared<const DuplicateReport>(work.find(*store, spec, progress, token));
            // A cancel the finder didn't act on ends the job here, before the stored numbers are
            // touched, and finishFind() then treats it as cancelled.
            token.throwIfCancelled();
            FindOutcome outcome{report,
                                std::make_shared<const ReportFigures>(ReportFigures::of(*report)),
                                std::nullopt};
            // A failure to store the numbers must not cost the user the finished search, so its
            // text travels beside the report instead of ending the job.
            try {
                work.annotate(*report, *store, spec);
            } catch (...) {
                outcome.storeError = exceptionText(std::current_exception());
            }
            return outcome;
        },
        [this, spec, scope = scope_, start](BackgroundResult<FindOutcome> result) {
            finishFind(spec, scope, start, std::move(result));
        },
        [this, serial] { return serial == findSerial_; });
}

void DuplicatesModel::cancelFind() {
    // This only asks. The phase stays at finding until the job has ended and finishFind() runs.
    if (findCancel_) findCancel_->cancel();
}

void DuplicatesModel::applyProgress(uint64_t serial, const DuplicateProgress& progress) {
    // A queued progress call may arrive after its search has ended or another has begun; applying
    // it would put the phase back to finding with no search behind it.
    if (serial != findSerial_ || phase_.kind != DuplicatesPhase::Kind::finding) return;
    setPhase(DuplicatesPhase::finding(progress));
}

void DuplicatesModel::finishFind(const ViewSpec& spec, Scope scope, double startSeconds,
                                 BackgroundResult<FindOutcome> result) {
    // Done before any return below, so a failed or cancelled search also gives up its cancel
    // source.
    setFindTask(false);
    const std::string listName =
        std::string(scope == Scope::currentView ? "the current view of " : "") + "list " +
        std::to_string(listID_.rawValue);
    if (!result.value) {
        // An earlier report stays on show when the new search gives none; only without one does
        // the phase go back to idle.
        setPhase(report_ ? DuplicatesPhase::ready() : DuplicatesPhase::idle());
        if (isCancellation(result.error)) {
            log::info("duplicates", "The search of " + listName + " was cancelled.");
            return;
        }
        const std::string detail = exceptionText(result.error);
        log::info("duplicates", "The search of " + listName + " failed: " + detail);
        app_.presentError(kFindFailed, detail);
        return;
    }
    FindOutcome& outcome = *result.value;
    // The numbers couldn't be stored, but the report is complete, so it is shown all the same.
    if (outcome.storeError) app_.presentError(kSaveFailed, *outcome.storeError);
    const std::shared_ptr<const DuplicateReport> report = outcome.report;
    const std::shared_ptr<const ReportFigures> figures = outcome.figures;
    setAnnotatedSpec(spec);
    setReport(report, figures);
    setFromSavedGroups(false);
    // Marks are record numbers chosen in the old sets; kept, they could mark copies whose new set
    // looks different.
    setMarked({});
    setFocusedGroup(report->groups.empty() ? std::nullopt
                                           : std::optional<int64_t>(report->groups[0].number));
    // Set after the report, marks and focus, so a listener that reacts to the ready phase finds
    // the new sets in place.
    setPhase(DuplicatesPhase::ready());
    setLastFindSeconds(steadySeconds() - startSeconds);
    const std::vector<FilePath>& unreadable = report->stats.unreadable;
    if (!unreadable.empty())
        setNotice(unreadableNoticeText(int64_t(unreadable.size()), ValueFormatter::shared()),
                  unreadableNoticeToolTip(unreadable, ValueFormatter::shared()));
    // What the screen shows, in figures a reader can check.
    log::info("duplicates",
              "The search of " + listName + " found " + std::to_string(report->groupCount()) +
                  " sets of " + std::to_string(figures->duplicateFiles) + " files, " +
                  std::to_string(figures->wastedBytes) + " bytes wasted. " + notice_.value_or(""));

    // The stored column changed: the list's filters and groups follow it.
    if (list_) {
        // Raising the generation tells the list that stored values changed although its view did
        // not.
        list_->setDataGeneration(list_->dataGeneration() + 1);
        list_->scheduleRefresh();
    }
    app_.reloadLists();
}

// ---- Reading the stored sets back ----

void DuplicatesModel::loadSavedGroups() {
    setLoadingSaved(true);
    const uint64_t serial = ++loadSerial_;
    std::shared_ptr<FileStore> store = list_ ? list_->store() : app_.store();
    runInBackground(
        pool_, this,
        [read = work_.readSaved, store, list = listID_] {
            SavedSets saved;
            std::vector<DuplicateGroup> groups = read(*store, list);
            // Without sets both pointers stay null, and finishLoad() leaves the phase as it is.
            if (groups.empty()) return saved;
            // Only the groups are read back; the statistics keep their default values.
            auto report = std::make_shared<DuplicateReport>();
            report->groups = std::move(groups);
            saved.figures = std::make_shared<const ReportFigures>(ReportFigures::of(*report));
            saved.report = std::move(report);
            return saved;
        },
        [this](BackgroundResult<SavedSets> result) {
            if (result.error)
                log::error("duplicates", "The stored sets of list " +
                                             std::to_string(listID_.rawValue) +
                                             " couldn't be read: " + exceptionText(result.error));
            finishLoad(std::move(result.value));
        },
        [this, serial] { return serial == loadSerial_; });
}

void DuplicatesModel::finishLoad(std::optional<SavedSets> saved) {
    setLoadingSaved(false);
    // A failed read shows nothing; a search that ended first keeps its own.
    if (!saved || !saved->report || report_ || !phase_.isIdleOrReady()) return;
    // front() needs at least one group; the job gives a report only when it read some.
    const int64_t first = saved->report->groups.front().number;
    setReport(std::move(saved->report), std::move(saved->figures));
    setFromSavedGroups(true);
    // The stored sets come without the view they were found in, so the whole list stands for it in
    // a later move.
    setAnnotatedSpec(wholeListView());
    setFocusedGroup(first);
    setPhase(DuplicatesPhase::ready());
    log::info("duplicates", "Read back " + std::to_string(report_->groupCount()) +
                                " sets of list " + std::to_string(listID_.rawValue) +
                                " from the last search.");
}

// ---- Showing the sets in the list ----

void DuplicatesModel::showInList() {
    ListViewModel* list = list_.data();
    if (!list) return;
    ColumnLayoutStore& columns = app_.columns();
    const ColumnLayout& layout = columns.currentLayout();
    const bool shown =
        std::any_of(layout.columns.begin(), layout.columns.end(),
                    [](const ColumnLayout::Column& c) { return c.id == ColumnID::duplicateGroup; });
    if (!shown) columns.updateColumn(ColumnID::duplicateGroup);
    // A changed copy is set back, so the user's other quick filters stay as they were.
    QuickFilter quick = list->quickFilter();
    quick.duplicatesOnly = true;
    list->setQuickFilter(quick);
    list->setGroupBy(GroupBy::duplicateSet);
    list->setLayout(ListViewModel::Layout::grouped);
    app_.setSidebarSelection(SidebarItem::list(listID_));
}

// ---- Marks ----

bool DuplicatesModel::setMarked(const DuplicateGroup::Member& copy,
                                std::span<const DuplicateGroup::Member> members, bool marked) {
    // Unmarking succeeds without a check. Marking is refused when it would leave no other copy
    // unmarked: in a set of three with two marked, the third gets the notice and the marks stay
    // unchanged.
    RecordSet next = marked_;
    if (!marked) {
        next.erase(copy.recordID);
        setMarked(std::move(next));
        return true;
    }
    if (!marks::canMark(copy, members, marked_)) {
        setNotice(marks::kKeepsOneCopy);
        return false;
    }
    next.insert(copy.recordID);
    setMarked(std::move(next));
    return true;
}

std::optional<int64_t> DuplicatesModel::keepOne(const DuplicateGroup& group, KeepRule rule) {
    const std::optional<size_t> index = marks::keepOneIndex(group, rule);
    if (!index) return std::nullopt;
    const DuplicateGroup::Member& keeper = group.members[*index];
    // The keeper must lose its mark before the others get theirs. With A and B marked and A to be
    // kept, marking C first would be refused, as no other copy would be unmarked; after A is
    // freed, both B and C pass.
    setMarked(keeper, group.members, false);
    for (const DuplicateGroup::Member& m : group.members)
        if (m.recordID != keeper.recordID) setMarked(m, group.members, true);
    return keeper.recordID;
}

void DuplicatesModel::keepAll(const DuplicateGroup& group) {
    // All members are taken out in one copy, so listeners hear of one change and not one per
    // member.
    RecordSet next = marked_;
    for (const DuplicateGroup::Member& m : group.members) next.erase(m.recordID);
    setMarked(std::move(next));
}

void DuplicatesModel::autoSelect(const AutoSelectRule& rule) {
    // Without a report the selection comes back empty, which clears any marks. A small report is
    // handled at once, so its marks are in place when this returns.
    if (!report_ || report_->groups.size() < autoSelectOnPoolFrom_) {
        applyAutoSelection(marks::autoSelect(report_.get(), rule));
        return;
    }
    // Walking every copy of a large report takes longer than a frame: the
    // marks are worked out on the pool, and applied only while the report
    // and the marks are still those they were made from.
    const int64_t revision = revision_;
    runInBackground(
        pool_, this, [report = report_, rule] { return marks::autoSelect(report.get(), rule); },
        [this, revision](BackgroundResult<AutoSelection> result) {
            // Any new report or marking since the start has raised the revision, and then the
            // result is dropped. The phase is checked as well because starting a search or move
            // doesn't raise it.
            if (result.value && revision == revision_ && phase_.isIdleOrReady())
                applyAutoSelection(std::move(*result.value));
        });
}

void DuplicatesModel::applyAutoSelection(AutoSelection selection) {
    setMarked(std::move(selection.marked));
    setNotice(marks::unchangedSetsNotice(selection.unchangedSets, ValueFormatter::shared()));
}

std::vector<CopyFolder> DuplicatesModel::copyFolders(size_t limit) const {
    return marks::copyFolders(report_.get(), limit);
}

int64_t DuplicatesModel::markedBytes() const {
    // Views may ask often, so the walk over the report is repeated only after the report or the
    // marks have changed.
    if (markedBytesRevision_ != revision_) {
        markedBytes_ = marks::markedBytes(report_.get(), marked_);
        markedBytesRevision_ = revision_;
    }
    return markedBytes_;
}

FilePath DuplicatesModel::folderLabel(const FilePath& path) const {
    return marks::folderLabel(path, scanRoots());
}

// ---- Moving to the Trash ----

std::optional<KeepPlan> DuplicatesModel::binPlan() const {
    return marks::planFromMarks(report_.get(), marked_);
}

// What a move job hands back: the mover's result, the rows it took out
// of the list, the report without the moved copies, and the first error
// of the store update.
struct DuplicatesModel::MoveOutcome {
    BinResult result;
    std::vector<RowID> removedRows;
    std::shared_ptr<const DuplicateReport> report;
    // The new report's figures, worked out on the pool as a search's are.
    std::shared_ptr<const ReportFigures> figures;
    std::optional<std::string> storeError;
};

namespace {

// The report without the copies at `moved`, keeping the sets that still
// have two copies or more, and the rows of the copies that went.
std::pair<std::shared_ptr<const DuplicateReport>, std::vector<RowID>> withoutMoved(
    const DuplicateReport& report, const std::vector<BinResult::Moved>& moved, ListID list) {
    // The mover reports paths, not record numbers, so copies are matched by path.
    std::unordered_set<FilePath> paths;
    for (const BinResult::Moved& m : moved) paths.insert(m.path);
    auto next = std::make_shared<DuplicateReport>();
    next->stats = report.stats;
    std::vector<RowID> rows;
    for (const DuplicateGroup& group : report.groups) {
        DuplicateGroup kept;
        // The set keeps its number although others may vanish, so the focus and the rows looked up
        // by number still find it.
        kept.number = group.number;
        kept.digest = group.digest;
        kept.fileSize = group.fileSize;
        for (const DuplicateGroup::Member& m : group.members) {
            if (paths.count(m.path))
                rows.push_back(RowID(list, uint32_t(m.recordID)));
            else
                kept.members.push_back(m);
        }
        // A set of three that lost one stays with two copies. A set of two that lost one goes,
        // since a single file is no duplicate; the row of the moved copy is already noted.
        if (kept.members.size() > 1) next->groups.push_back(std::move(kept));
    }
    return {std::move(next), std::move(rows)};
}

}  // namespace

void DuplicatesModel::moveMarkedToBin() {
    // Read-only lists are refused here, because the move ends by changing the stored list.
    if (!phase_.isIdleOrReady() || !list_ || list_->isReadOnly() || !report_) return;
    std::optional<KeepPlan> plan;
    try {
        // Throws when a set would lose every copy. Nothing has been written or moved at this
        // point, so leaving is enough.
        plan = binPlan();
    } catch (const BinError&) {
        return;
    }
    if (!plan) return;
    const std::vector<FilePath> roots = scanRoots();
    // The copies about to move are written down first: a run the program
    // doesn't live to finish is settled at the next start (TrashJournal).
    TrashJournal journal;
    journal.list = listID_;
    // Decides below whether the rows of moved files are removed, and is stored with the journal so
    // that a later settling follows the same rule.
    journal.keepsRows = keepsRowsOfTrashedFiles(list_->info());
    for (const KeepPlan::Group& group : plan->groups)
        for (const DuplicateGroup::Member& m : group.remove)
            journal.copies.push_back(
                {RowID(listID_, uint32_t(m.recordID)), m.file ? m.file->inode : 0, m.path});
    // A temporary library ends with the program: nothing to settle.
    const FilePath library = app_.isTemporaryLibrary() ? FilePath() : app_.libraryPath();
    moveCancel_.emplace();
    // Shuts out a search or a second move until finishMove() sets the phase back to ready.
    setPhase(DuplicatesPhase::moving());

    // A failed move after the first one stops the run at the next file:
    // something is wrong with the Trash, and what moved is kept track of.
    auto movedOnce = std::make_shared<std::atomic<bool>>(false);
    // The wrapper carries its own copy of the cancel source, so the job can stop its run without
    // reaching into the model.
    BinMover::FolderTrasher trasher = [trash = trasher_, movedOnce, cancel = *moveCancel_](
                                          int folder, const std::string& name,
                                          const FilePath& path) mutable {
        try {
            std::optional<FilePath> where = trash(folder, name, path);
            // Tests hold the run here, one copy in the Trash, to stop it midway.
            if (!movedOnce->exchange(true)) passTestGate("bin");
            return where;
        } catch (...) {
            // Before the first success a failure doesn't stop the run here. Either way the error
            // is passed on, so the mover still learns of it.
            if (movedOnce->load()) cancel.cancel();
            throw;
        }
    };
    runInBackground(
        pool_, this,
        [work = work_, store = list_->store(), list = listID_, roots, plan = std::move(*plan),
         report = report_, spec = annotatedSpec_.value_or(wholeListView()),
         folders = app_.folderAccess(), token = moveCancel_->token(), trasher = std::move(trasher),
         journal = std::move(journal), library]() mutable {
            MoveOutcome outcome;
            // Must be written before the first file moves; otherwise a run cut short would leave
            // copies in the Trash that nothing recorded.
            if (!library.empty()) journal.write(library);
            {
                // The block closes the access to the folders as soon as the move is over, before
                // the store is updated.
                const std::vector<std::optional<FilePath>> rootsAsRoots(roots.begin(), roots.end());
                ScopedAccess access(roots, rootsAsRoots, folders, work.access);
                outcome.result = work.move(*store, list, plan, roots, std::move(trasher), token);
            }
            // Whatever stopped the run, the copies in the Trash leave the
            // list: their rows, or (a scan of a tracked folder, which keeps
            // what it found) their sets.
            if (outcome.result.moved.empty()) {
                // No file left its place, so there is nothing to settle. The outcome then carries
                // no report, which finishMove() has to allow for.
                if (!library.empty()) TrashJournal::remove(library, list);
                return outcome;
            }
            auto [next, rows] = withoutMoved(*report, outcome.result.moved, list);
            outcome.figures = std::make_shared<const ReportFigures>(ReportFigures::of(*next));
            outcome.report = std::move(next);
            outcome.removedRows = std::move(rows);
            try {
                if (!journal.keepsRows) store->lists().removeRecords(outcome.removedRows);
                // Stores the set numbers again from the smaller report, so copies whose set has
                // gone no longer count as duplicates.
                work.annotate(*outcome.report, *store, spec);
                // Settled: a failed update leaves the journal for the next start.
                if (!library.empty()) TrashJournal::remove(library, list);
            } catch (...) {
                outcome.storeError = exceptionText(std::current_exception());
            }
            return outcome;
        },
        [this](BackgroundResult<MoveOutcome> result) { finishMove(std::move(result)); });
}

void DuplicatesModel::stopMove() {
    // Only asks, like cancelFind(): files moved so far stay in the Trash, and finishMove() ends
    // the phase.
    if (!moveCancel_) return;
    log::info("duplicates", "Stopping the move to the Trash of list " +
                                std::to_string(listID_.rawValue) + " at its next file.");
    moveCancel_->cancel();
}

void DuplicatesModel::finishMove(BackgroundResult<MoveOutcome> result) {
    // From here stopMove() has nothing to stop and does nothing.
    moveCancel_.reset();
    // The job ended without an outcome, so what it did is unknown here; the report and the marks
    // stay as they were.
    if (!result.value) {
        setPhase(DuplicatesPhase::ready());
        app_.presentError(kMoveFailed, exceptionText(result.error));
        return;
    }
    MoveOutcome& outcome = *result.value;
    const BinResult& moved = outcome.result;
    // What the move did, in figures a reader can check, with the notice.
    const std::string figures =
        "Moved " + std::to_string(moved.moved.size()) + " copies of list " +
        std::to_string(listID_.rawValue) + " to the Trash, " + std::to_string(moved.bytesFreed) +
        " bytes freed; skipped " + std::to_string(moved.skipped.size()) + ", failed " +
        std::to_string(moved.failed.size()) + (moved.cancelled ? "; stopped before the end." : ".");
    // The outcome has no report in this case, so this return must come before setReport(), which
    // would otherwise empty the screen.
    if (moved.moved.empty()) {
        log::info("duplicates", figures);
        setPhase(DuplicatesPhase::ready());
        return;
    }
    if (outcome.storeError) app_.presentError(kUpdateFailed, *outcome.storeError);
    setReport(outcome.report, outcome.figures);
    RecordSet marks = marked_;
    // Only moved copies lose their marks. If two were marked and one was skipped or failed, that
    // one stays marked for another try.
    for (RowID row : outcome.removedRows) marks.erase(int64_t(row.record()));
    setMarked(std::move(marks));
    // The focused set may have dropped below two copies and left the report; the focus then goes
    // to the first set, or to none.
    if (focusedGroup_) {
        const bool present =
            std::any_of(report_->groups.begin(), report_->groups.end(),
                        [&](const DuplicateGroup& g) { return g.number == *focusedGroup_; });
        if (!present)
            setFocusedGroup(report_->groups.empty()
                                ? std::nullopt
                                : std::optional<int64_t>(report_->groups.front().number));
    }
    if (list_) list_->setDataGeneration(list_->dataGeneration() + 1);
    applyRowRemoval(list_.data(), &app_, outcome.removedRows);
    setNotice(binNoticeText(moved, ValueFormatter::shared()));
    log::info("duplicates", figures + " " + notice_.value_or(""));
    // The ready phase comes last, so the next search or move can't start before the report, marks
    // and rows agree again.
    setPhase(DuplicatesPhase::ready());
}

}  // namespace kel

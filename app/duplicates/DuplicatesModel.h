// The state behind the duplicates screen of one open list: which rows the
// next search covers, what the screen is doing, the sets found by the last
// search (or read back from the list's duplicate-group column), the copies
// marked for the Trash, the focused set and one notice line.
//
// A search runs findDuplicates over the whole list or the list's current
// view as a job on the cache's pool. The job holds copies (the store, the
// view, the cancellation token, a copy of the folder access whose scoped
// access it holds until it ends), never the model; it writes the sets'
// numbers into the list (annotate) after its cancellation check, so a
// cancelled search writes nothing. Its progress reaches the main thread
// through one slot that keeps only the newest value, and its completion is
// applied only while the model lives and the run is still the current one.
// Reading the stored numbers back works the same way.
//
// Models come from DuplicatesModel::cached (DuplicatesCache.h), so a list's
// results, marks and focus survive leaving and re-entering its screen.
//
// Threading: a QObject of the main thread; every field and operation
// belongs to it. Setters notify only on a real change, except that every
// assignment of the report or the marks raises `revision` and an assignment
// of the trasher always notifies.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analysis/bin/BinMover.h"
#include "analysis/bin/BinResult.h"
#include "analysis/bin/KeepPlan.h"
#include "analysis/duplicates/DuplicateFinder.h"
#include "app/duplicates/DuplicateMarks.h"
#include "app/duplicates/DuplicatesWork.h"
#include "app/duplicates/ReportFigures.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "model/Cancellation.h"
#include "store/views/ViewSpec.h"

namespace kel {

// What the duplicates screen is doing. Two phases are equal when their
// kinds are, and, while finding, their progresses (both absent or equal).
struct DuplicatesPhase {
    enum class Kind : uint8_t { finding, idle, moving, ready };
    Kind kind = Kind::idle;
    // While finding: the finder's latest report, absent until its first.
    std::optional<DuplicateProgress> progress;

    static DuplicatesPhase idle() { return {Kind::idle, std::nullopt}; }
    static DuplicatesPhase ready() { return {Kind::ready, std::nullopt}; }
    static DuplicatesPhase moving() { return {Kind::moving, std::nullopt}; }
    static DuplicatesPhase finding(std::optional<DuplicateProgress> progress = std::nullopt) {
        return {Kind::finding, progress};
    }

    bool isIdleOrReady() const { return kind == Kind::idle || kind == Kind::ready; }
    bool operator==(const DuplicatesPhase&) const = default;
};

class DuplicatesModel : public QObject {
    Q_OBJECT

  public:
    enum class Scope : uint8_t { wholeList, currentView };
    static constexpr std::array<Scope, 2> allScopes{Scope::wholeList, Scope::currentView};
    // "wholeList", "currentView".
    static std::string_view scopeRawValue(Scope scope);
    static std::optional<Scope> scopeFromRawValue(std::string_view text);

    // Record numbers (a row's number within its list).
    using RecordSet = MarkedRecords;
    // Moves one item to the Trash (BinMover::FolderTrasher).
    using Trasher = BinMover::FolderTrasher;

    static constexpr const char* kFindFailed = "Duplicates couldn't be found.";
    static constexpr const char* kSaveFailed =
        "The duplicate groups couldn't be saved in the list.";
    static constexpr const char* kMoveFailed = "The copies couldn't be moved to the Trash.";
    static constexpr const char* kUpdateFailed = "The list couldn't be updated after the move.";

    // The cached model of the open list `list` (DuplicatesCache::model).
    static DuplicatesModel& cached(AppModel& app, ListViewModel& list);

    // The initial state; nothing is read or started. `pool` runs the
    // model's jobs and must outlive it.
    DuplicatesModel(AppModel& app, ListViewModel& list, DuplicatesWork work, QThreadPool& pool,
                    QObject* parent = nullptr);
    ~DuplicatesModel() override;

    AppModel& app() const { return app_; }
    // The open list the model was made for; null once that list closed.
    ListViewModel* list() const { return list_.data(); }
    ListID listID() const { return listID_; }

    // ---- Observed fields ----
    Scope scope() const { return scope_; }
    void setScope(Scope scope);
    const DuplicatesPhase& phase() const { return phase_; }
    // Shared, never changed in place: views and jobs hold it without a copy.
    const std::shared_ptr<const DuplicateReport>& report() const { return report_; }
    // The report's totals and display order; present exactly with a report.
    const std::shared_ptr<const ReportFigures>& figures() const { return figures_; }
    bool fromSavedGroups() const { return fromSavedGroups_; }
    const RecordSet& marked() const { return marked_; }
    void setMarked(RecordSet marked);
    int64_t revision() const { return revision_; }
    const std::optional<int64_t>& focusedGroup() const { return focusedGroup_; }
    void setFocusedGroup(std::optional<int64_t> number);
    const std::optional<std::string>& notice() const { return notice_; }
    // The notice's tool tip ("" for none): the unreadable files' paths.
    const std::string& noticeToolTip() const { return noticeToolTip_; }
    void setNotice(std::optional<std::string> notice, std::string toolTip = {});
    const Trasher& trasher() const { return trasher_; }
    void setTrasher(Trasher trasher);
    // Whether a search runs; cancelFind() ends it.
    bool hasFindTask() const { return findCancel_.has_value(); }
    bool loadingSaved() const { return loadingSaved_; }
    const std::optional<ViewSpec>& annotatedSpec() const { return annotatedSpec_; }
    double lastFindSeconds() const { return lastFindSeconds_; }

    // ---- Operations ----
    // The view a search of the current scope covers: the whole list, or the
    // list's current view without its sort and folders-first.
    ViewSpec searchSpec() const;
    // The list's rows, folder rows included, no filter, scope or search.
    ViewSpec wholeListView() const;
    // Whether the list is still being written: by this program's scan, or,
    // as its record says, by another writer of the library (the command-line
    // tool), whose rows a search would read half made and whose writes it
    // would contend with.
    bool isListScanning() const;
    // Starts a search of the current scope. Nothing unless idle or ready,
    // the list is open and it is not being scanned.
    void find();
    // Cancels the running search; it then ends as cancelled, writing
    // nothing. Nothing without one.
    void cancelFind();
    // Reads the stored set numbers back into the report (started by the
    // cache when it makes the model).
    void loadSavedGroups();
    // Leaves the screen for the list, filtered to its duplicates and grouped
    // by duplicate set, the duplicate-group column shown.
    void showInList();

    // ---- Marks (DuplicateMarks.h) ----
    // Marks or unmarks `copy` of the set whose members are `members`.
    // Unmarking always succeeds; a mark that would leave the set without
    // an unmarked copy is refused: the notice says so, the marks stay, and
    // the result is false (the views beep).
    bool setMarked(const DuplicateGroup::Member& copy,
                   std::span<const DuplicateGroup::Member> members, bool marked);
    // The set's "Keep One": unmarks the copy marks::keepOneIndex keeps and
    // marks the others; its record number, none for a set without copies.
    std::optional<int64_t> keepOne(const DuplicateGroup& group, KeepRule rule);
    // The set's "Keep All Copies": unmarks every copy of it.
    void keepAll(const DuplicateGroup& group);
    // Replaces every mark by the rule's; the notice counts the sets left
    // unchanged (none when there are none). A report of
    // autoSelectOnPoolFrom() sets or more (10,000) is worked through on the
    // pool, and its marks replace the others when they arrive, unless the
    // marks or the report changed meanwhile or a search or move runs.
    void autoSelect(const AutoSelectRule& rule);
    size_t autoSelectOnPoolFrom() const { return autoSelectOnPoolFrom_; }
    void setAutoSelectOnPoolFrom(size_t sets) { autoSelectOnPoolFrom_ = sets; }
    // The folders holding copies, most copies first (the folder menu asks
    // for 12).
    std::vector<CopyFolder> copyFolders(size_t limit) const;
    // The bytes the marked copies take, hard links counted once; worked
    // out once per revision.
    int64_t markedBytes() const;
    // The short label of the folder holding a copy, from the list's roots.
    FilePath folderLabel(const FilePath& path) const;

    // ---- Moving to the Trash ----
    // The plan the marks make (marks::planFromMarks): none without marks;
    // throws BinError::unsafePlan when a set would lose every copy.
    std::optional<KeepPlan> binPlan() const;
    // Moves the marked copies to the Trash as a job on the pool: the plan
    // made from the marks now, each copy checked again and moved by the
    // trasher only when it is still identical to the kept copy, from
    // within the list's roots without following links. The moved rows
    // then leave the list (a scan of a tracked folder keeps them: the
    // copies only leave their sets) and the stored set numbers are
    // rewritten, in the same job, before the phase returns to ready. The
    // copies to move are written down beside the library first
    // (TrashJournal), so that a run the program doesn't live to finish is
    // settled at the next start. Nothing unless idle or ready, the list
    // open and writable, and a plan.
    void moveMarkedToBin();
    // Stops a running move at its next file (quitting): what moved until
    // then is applied as after a finished move.
    void stopMove();
    bool hasMoveTask() const { return moveCancel_.has_value(); }

  signals:
    void scopeChanged();
    void phaseChanged();
    void reportChanged();
    void fromSavedGroupsChanged();
    void markedChanged();
    void revisionChanged();
    void focusedGroupChanged();
    void noticeChanged();
    void trasherChanged();
    void findTaskChanged();
    void loadingSavedChanged();
    void annotatedSpecChanged();
    void lastFindSecondsChanged();

  private:
    struct FindOutcome;
    struct ProgressSlot;

    void finishFind(const ViewSpec& spec, Scope scope, double startSeconds,
                    BackgroundResult<FindOutcome> result);
    void applyProgress(uint64_t serial, const DuplicateProgress& progress);
    struct SavedSets;
    void finishLoad(std::optional<SavedSets> saved);
    struct MoveOutcome;
    void finishMove(BackgroundResult<MoveOutcome> result);
    void applyAutoSelection(AutoSelection selection);
    // The list's scan roots, none without a record.
    std::vector<FilePath> scanRoots() const;
    void setPhase(DuplicatesPhase phase);
    // With the report's figures, or (none given) working them out here.
    void setReport(std::shared_ptr<const DuplicateReport> report,
                   std::shared_ptr<const ReportFigures> figures = nullptr);
    void setFromSavedGroups(bool saved);
    void setFindTask(bool running);
    void setLoadingSaved(bool loading);
    void setAnnotatedSpec(std::optional<ViewSpec> spec);
    void setLastFindSeconds(double seconds);
    void bumpRevision();

    AppModel& app_;
    QPointer<ListViewModel> list_;
    const ListID listID_;
    const DuplicatesWork work_;
    QThreadPool& pool_;

    Scope scope_ = Scope::wholeList;
    DuplicatesPhase phase_;
    std::shared_ptr<const DuplicateReport> report_;
    std::shared_ptr<const ReportFigures> figures_;
    bool fromSavedGroups_ = false;
    RecordSet marked_;
    int64_t revision_ = 0;
    std::optional<int64_t> focusedGroup_;
    std::optional<std::string> notice_;
    std::string noticeToolTip_;
    Trasher trasher_;
    std::optional<CancellationSource> findCancel_;
    bool loadingSaved_ = false;
    std::optional<ViewSpec> annotatedSpec_;
    double lastFindSeconds_ = 0;

    // The current search and read-back: a completion of another is dropped.
    uint64_t findSerial_ = 0;
    uint64_t loadSerial_ = 0;

    std::optional<CancellationSource> moveCancel_;
    size_t autoSelectOnPoolFrom_ = 10000;
    // markedBytes() of revision markedBytesRevision_.
    mutable int64_t markedBytes_ = 0;
    mutable int64_t markedBytesRevision_ = -1;
};

}  // namespace kel

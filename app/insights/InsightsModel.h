// What the Insights screen draws for the open list's current view (its
// folder scope, filters and search): the folder statistics, the suggestion
// cards and one breakdown per shown column section, worked out in the
// background.
//
// Requests. update() builds the Key of the list's view and the columns; a
// key equal to the last one does nothing (its results are on show or on
// their way). With no computation running it starts one; while one runs,
// the request waits as the one pending request (a later one replaces it)
// and the running computation is cancelled, except while the list is being
// scanned: then it runs to its end, its results are shown, and the pending
// request starts 2 seconds after it (a timer, not a sleeping thread), so a
// growing list shows fresh but complete figures. The first computation of
// a scanning list (no statistics yet) starts at once. At most one
// computation runs per model.
//
// A computation runs three pool jobs side by side, each holding copies of
// the store, the view and the cancellation token: the statistics (top 12,
// cameras, lenses and codecs up to 200, the user's calendar, the folder
// map's folder), the cards and the breakdowns (12 groups per column). Their
// outcome is settled in that order: the first of them that failed is the
// outcome (the later ones are not waited for, and are told to stop);
// otherwise the three results together. It is applied on the main thread,
// while the model lives, unless the computation was cancelled or its list
// was deleted meanwhile: the statistics, then the cards, then the
// breakdowns, with the error text cleared; a failure sets the error text
// and keeps the results on show. Then the pending request, read from its
// list as it is then, starts (the list held weakly: one that is gone
// leaves none). A failed key is not retried until the key changes.
//
// Observed fields signal only on a real change.
//
// Threading: a QObject of the main thread; the jobs run on the pool.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/breakdown/ColumnBreakdown.h"
#include "analysis/insights/Insight.h"
#include "analysis/stats/FolderStats.h"
#include "app/insights/InsightsJobs.h"
#include "app/window/DelayTimer.h"
#include "model/Calendar.h"
#include "store/views/ViewSpec.h"

namespace kel {

class ListViewModel;

class InsightsModel : public QObject {
    Q_OBJECT

  public:
    // What a computation computes; equal keys give equal results. The
    // list's view without its sort, folders-first and reference time (none
    // of which changes the figures), its data generation, its view totals
    // and the columns to break down, in section order.
    struct Key {
        ViewSpec spec;
        int64_t generation = 0;
        std::optional<int64_t> rows;
        std::optional<int64_t> bytes;
        std::vector<ColumnID> columns;

        bool operator==(const Key&) const = default;
        static Key of(const ListViewModel& list, std::vector<ColumnID> columns);
    };

    struct Services {
        std::shared_ptr<const InsightsJobs> jobs;
        QThreadPool* pool = nullptr;
        // The wait between computations while the list is being scanned.
        std::function<std::unique_ptr<DelayTimer>()> makeTimer;
        std::function<TimePoint()> now;
        std::function<Calendar()> calendar;

        // The store's jobs on the open list's pool, a QTimer, the clock and
        // the user's calendar.
        static Services standard();
    };

    static constexpr int64_t kTopCount = 12;
    static constexpr int64_t kMediaLimit = 200;
    static constexpr int64_t kBreakdownLimit = 12;
    static constexpr std::chrono::milliseconds kScanPause{2000};

    explicit InsightsModel(Services services = Services::standard(), QObject* parent = nullptr);
    ~InsightsModel() override;

    const std::optional<FolderStats>& stats() const { return stats_; }
    const std::vector<Insight>& cards() const { return cards_; }
    const ColumnBreakdown::Result& columnBreakdowns() const { return columnBreakdowns_; }
    // A computation runs or waits to start.
    bool isComputing() const { return isComputing_; }
    // The last failed computation's error, until a computation succeeds.
    const std::optional<std::string>& errorText() const { return errorText_; }
    // The latest request's key.
    const std::optional<Key>& key() const { return key_; }
    bool hasPendingRequest() const { return !pending_.isNull(); }

    // Asks for the results of the list's current view broken down by
    // `columns` (see the file comment).
    void update(ListViewModel& list, std::vector<ColumnID> columns);

    // The folder whose direct subfolders the statistics break down (the
    // folder map's): the path of `view`'s scope folder, read from `store`
    // (a pool thread's read), else the list's one root of `roots`,
    // normalised; nothing for a scope folder that is gone or an unscoped
    // list of several roots.
    static std::optional<std::string> folderMapFolder(FileStore& store, const ViewSpec& view,
                                                      const std::vector<FilePath>& roots);

  signals:
    void statsChanged();
    void cardsChanged();
    void columnBreakdownsChanged();
    void isComputingChanged();
    void errorTextChanged();

  private:
    struct Computation;
    struct Inputs;

    void start(ListViewModel& list, const Key& key);
    void launch(const std::shared_ptr<Computation>& computation, const Inputs& inputs);
    void settle(const std::shared_ptr<Computation>& computation);
    void finish(const std::shared_ptr<Computation>& computation);
    void setIsComputing(bool computing);

    Services services_;
    std::unique_ptr<DelayTimer> pause_;
    std::optional<FolderStats> stats_;
    std::vector<Insight> cards_;
    ColumnBreakdown::Result columnBreakdowns_;
    bool isComputing_ = false;
    std::optional<std::string> errorText_;
    std::optional<Key> key_;
    std::shared_ptr<Computation> running_;
    QPointer<ListViewModel> pending_;
    std::vector<ColumnID> pendingColumns_;
};

}  // namespace kel

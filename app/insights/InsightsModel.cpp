/*
 * Turns a list's view into statistics, cards and breakdowns through one cycle: update() records a
 * key, start() takes what the jobs need from the list, launch() queues three pool jobs, settle()
 * gathers their outcomes, and finish() publishes them and starts the pending request. The steps
 * share a Computation, which the callbacks hold by reference count, so late results of a
 * superseded one land there and not in the model. Cancelling does not clear running_; only
 * finish() does.
 */
#include "app/insights/InsightsModel.h"

#include "app/list/ListViewModel.h"
#include "app/model/Posting.h"
#include "model/ExceptionText.h"
#include "model/ListDocument.h"

namespace kel {

namespace {

// The reference time of every key: time never changes the figures a key
// stands for (the computation itself reads the clock).
constexpr TimePoint kKeyTime = TimePoint::fromReferenceSeconds(-63113904000.0);

// Throws CancellationError when the list is gone or being deleted, so that
// nothing computed from it reaches the screen.
void requireList(FileStore& store, ListID list) {
    // The info itself is discarded: the call serves to make the store report a missing list. Other
    // store errors pass through, so a read failure is not mistaken for a deletion.
    try {
        store.lists().info(list);
    } catch (const FileStoreError& error) {
        if (error.kind() == FileStoreError::Kind::listNotFound) throw CancellationError();
        throw;
    }
}

// `work()`, whose failure counts as a cancellation when the list went
// meanwhile (its rows may vanish under a read).
template <class Work>
auto whileListExists(FileStore& store, ListID list, Work work) {
    try {
        return work();
    } catch (const CancellationError&) {
        // Already a cancellation, so the extra store read below is skipped.
        throw;
    } catch (...) {
        // Replaces the work's error with a CancellationError if the list is gone. If the list is
        // still there this returns, and the `throw` after it rethrows the work's own error.
        requireList(store, list);
        throw;
    }
}

}  // namespace

// One computation's state, shared by the timer callback and the three result callbacks. An empty
// optional means that the piece is not back yet; one that is back holds an error or a value.
struct InsightsModel::Computation {
    CancellationSource flag;
    bool launched = false;  // its jobs were started (the pause is over)
    bool settled = false;   // its outcome was decided
    std::optional<BackgroundResult<FolderStats>> stats;
    std::optional<BackgroundResult<std::vector<Insight>>> cards;
    std::optional<BackgroundResult<ColumnBreakdown::Result>> breakdowns;
    std::exception_ptr failure;
};

// What the jobs need from the list, copied so that pool threads do not touch the list's view
// model.
struct InsightsModel::Inputs {
    std::shared_ptr<FileStore> store;
    ViewSpec view;
    std::vector<ColumnID> columns;
    std::vector<FilePath> roots;  // the list's roots, for an unscoped view
    Calendar calendar;
};

InsightsModel::Key InsightsModel::Key::of(const ListViewModel& list,
                                          std::vector<ColumnID> columns) {
    Key key;
    key.spec = list.viewSpec();
    // Sort, folders-first and time are set to fixed values, so a mere re-sort yields an equal key
    // and update() does nothing.
    key.spec.sort.clear();
    key.spec.foldersFirst = false;
    key.spec.now = kKeyTime;
    key.generation = list.dataGeneration();
    // Unknown totals stay empty and do not become 0: a key made before the totals are known
    // differs from one with 0 rows, so their arrival asks for a new computation.
    if (const std::optional<ViewTotals>& totals = list.totals()) {
        key.rows = totals->count;
        key.bytes = totals->bytes;
    }
    key.columns = std::move(columns);
    return key;
}

InsightsModel::Services InsightsModel::Services::standard() {
    Services services;
    services.jobs = InsightsJobs::store();
    services.pool = &ListViewModel::backgroundPool();
    services.makeTimer = [] { return DelayTimer::make(); };
    services.now = [] { return TimePoint::now(); };
    services.calendar = [] { return Calendar::current(); };
    return services;
}

// `pause_` is made from `services_`, which works because `services_` is declared, and so
// initialised, first.
InsightsModel::InsightsModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), pause_(services_.makeTimer()) {}

InsightsModel::~InsightsModel() {
    // Jobs still running stop early; their results find no model.
    if (running_) running_->flag.cancel();
}

std::optional<std::string> InsightsModel::folderMapFolder(FileStore& store, const ViewSpec& view,
                                                          const std::vector<FilePath>& roots) {
    // The scope's own folder, never the list's loaded scope folder: that one
    // still names the previous folder while the new scope is announced.
    if (view.scope) {
        try {
            return store.folders().folder(*view.scope).path.text();
        } catch (const FileStoreError& error) {
            // A missing scope folder only costs the folder map; the statistics are still computed
            // without it. Other store errors fail the job.
            if (error.kind() == FileStoreError::Kind::folderNotFound) return std::nullopt;
            throw;
        }
    }
    if (roots.size() == 1) return normalizedPath(roots[0]);
    return std::nullopt;
}

void InsightsModel::update(ListViewModel& list, std::vector<ColumnID> columns) {
    // The columns are copied here because the pending request below may still need them.
    Key key = Key::of(list, columns);
    if (key_ && *key_ == key) return;
    key_ = std::move(key);
    if (running_) {
        pending_ = &list;
        pendingColumns_ = std::move(columns);
        // The request waits for the running computation's finish(), which starts it.
        if (list.isScanning()) return;
        // A copy of its own, not a reference to `running_`: finish() resets `running_` and goes on
        // using its argument, which would be null if it were that same pointer.
        std::shared_ptr<Computation> superseded = running_;
        superseded->flag.cancel();
        // One still in its pause has nothing to wait for any more.
        if (!superseded->launched) {
            pause_->stop();
            // No job will report back for this one, so it is finished by hand. Its flag is
            // cancelled, so finish() publishes nothing and goes straight to the pending request.
            finish(superseded);
        }
        // One already launched ends through settle() when its jobs report back, and the pending
        // request starts then.
        return;
    }
    start(list, *key_);
}

void InsightsModel::start(ListViewModel& list, const Key& key) {
    // Set before any pause, so waiting counts as computing. When finish() starts the pending
    // request, the value is already true and no signal is sent.
    setIsComputing(true);
    auto computation = std::make_shared<Computation>();
    running_ = computation;
    // The view comes from the key, with the sort cleared and the fixed time; launch() puts the
    // real time in.
    Inputs inputs{list.store(), key.spec, key.columns,
                  list.info() ? list.info()->roots : std::vector<FilePath>{}, services_.calendar()};
    // A scan's later computations follow each other at a pace.
    if (list.isScanning() && stats_) {
        pause_->start(kScanPause, [this, computation, inputs = std::move(inputs)] {
            launch(computation, inputs);
        });
        return;
    }
    launch(computation, inputs);
}

void InsightsModel::launch(const std::shared_ptr<Computation>& computation, const Inputs& given) {
    computation->launched = true;
    Inputs inputs = given;
    // Read at launch and not in start(), so a computation that sat out the pause uses the time its
    // jobs are queued. The jobs share this one value and so agree on it.
    const TimePoint now = services_.now();
    inputs.view.now = now;
    const CancellationToken token = computation->flag.token();
    // The jobs capture this pointer and copies of the inputs, not the model, so they can outlive
    // it.
    const std::shared_ptr<const InsightsJobs> jobs = services_.jobs;
    QThreadPool& pool = *services_.pool;
    runInBackground(
        pool, this,
        [jobs, inputs, now, token] {
            FolderStats stats = whileListExists(*inputs.store, inputs.view.list, [&] {
                // Looked up inside the job because it reads the store, and inside
                // whileListExists() so that a failure caused by the list's deletion counts as a
                // cancellation.
                std::optional<std::string> folderMap =
                    folderMapFolder(*inputs.store, inputs.view, inputs.roots);
                return jobs->statistics(*inputs.store, inputs.view,
                                        FolderStats::Options(kTopCount, now, inputs.calendar,
                                                             std::move(folderMap), kMediaLimit),
                                        token);
            });
            // The reads may succeed although the list went meanwhile. Only this job checks after a
            // success; settle() looks at its piece first, so a list found gone here drops the
            // cards and breakdowns too.
            requireList(*inputs.store, inputs.view.list);
            return stats;
        },
        [this, computation](BackgroundResult<FolderStats> result) {
            computation->stats = std::move(result);
            settle(computation);
        });
    runInBackground(
        pool, this,
        [jobs, inputs, now, token] {
            return whileListExists(*inputs.store, inputs.view.list, [&] {
                return jobs->cards(*inputs.store, inputs.view, now, token);
            });
        },
        [this, computation](BackgroundResult<std::vector<Insight>> result) {
            computation->cards = std::move(result);
            settle(computation);
        });
    runInBackground(
        pool, this,
        [jobs, inputs, token] {
            return whileListExists(*inputs.store, inputs.view.list, [&] {
                return jobs->breakdowns(*inputs.store, inputs.view, inputs.columns, kBreakdownLimit,
                                        token);
            });
        },
        [this, computation](BackgroundResult<ColumnBreakdown::Result> result) {
            computation->breakdowns = std::move(result);
            settle(computation);
        });
}

// Called as each piece comes back. If the cards fail while the statistics still run, the first
// call returns at the empty statistics; once those arrive without error, the cards' failure
// decides, whether or not the breakdowns are back.
void InsightsModel::settle(const std::shared_ptr<Computation>& computation) {
    // Pieces that come back after the decision are ignored.
    if (computation->settled) return;
    // Statistics, cards, breakdowns: the first piece not back yet holds the
    // decision up; the first failure among those back makes it.
    const std::exception_ptr* errors[] = {
        computation->stats ? &computation->stats->error : nullptr,
        computation->cards ? &computation->cards->error : nullptr,
        computation->breakdowns ? &computation->breakdowns->error : nullptr,
    };
    for (const std::exception_ptr* error : errors) {
        if (!error) return;
        if (*error) {
            computation->failure = *error;
            break;
        }
    }
    finish(computation);
}

void InsightsModel::finish(const std::shared_ptr<Computation>& computation) {
    // Marked first, so that a late piece's settle() cannot finish the computation twice.
    computation->settled = true;
    if (running_ == computation) running_.reset();
    // A cancelled flag drops the outcome even if the three pieces succeeded, since a newer request
    // has replaced it. Dropping leaves both the results and the error text as they were.
    const bool dropped = computation->flag.isCancelled() ||
                         (computation->failure && isCancellation(computation->failure));
    if (!dropped && computation->failure) {
        if (std::string text = exceptionText(computation->failure); errorText_ != text) {
            errorText_ = std::move(text);
            emit errorTextChanged();
        }
    } else if (!dropped) {
        // Reached only without a failure, so the three pieces are back and hold values.
        if (stats_ != computation->stats->value) {
            stats_ = std::move(computation->stats->value);
            emit statsChanged();
        }
        if (cards_ != *computation->cards->value) {
            cards_ = std::move(*computation->cards->value);
            emit cardsChanged();
        }
        if (columnBreakdowns_ != *computation->breakdowns->value) {
            columnBreakdowns_ = std::move(*computation->breakdowns->value);
            emit columnBreakdownsChanged();
        }
        if (errorText_) {
            errorText_.reset();
            emit errorTextChanged();
        }
    }
    // Pieces still running after a failure are of no use any more.
    computation->flag.cancel();
    if (ListViewModel* list = pending_.data()) {
        pending_.clear();
        // The key is built afresh because the list may have changed since update() queued the
        // request; `key_` must describe what is computed now.
        key_ = Key::of(*list, std::move(pendingColumns_));
        pendingColumns_.clear();
        start(*list, *key_);
        return;
    }
    pending_.clear();
    setIsComputing(false);
}

void InsightsModel::setIsComputing(bool computing) {
    if (computing == isComputing_) return;
    isComputing_ = computing;
    emit isComputingChanged();
}

}  // namespace kel

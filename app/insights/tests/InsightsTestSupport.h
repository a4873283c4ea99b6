// What the tests of the Insights model share: the model's jobs behind a
// gate that a test holds, releases, counts and makes fail (each runs the
// real analysis once let through), and a pause the test ends by hand.
#pragma once

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/stats/FolderStatsBuilder.h"
#include "app/insights/InsightsModel.h"
#include "app/list/ListViewModel.h"
#include "app/window/DelayTimer.h"

namespace kel::testing {

// One piece's calls as the gate saw them.
struct InsightsJobCall {
    ViewSpec view;
    CancellationToken token;
    std::optional<std::string> folderMap;  // statistics only
    std::vector<ColumnID> columns;         // breakdowns only
};

class InsightsJobGate {
  public:
    enum Piece { statistics, cards, breakdowns };

    ~InsightsJobGate() { release(); }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // The piece throws `text` (a std::runtime_error) once let through.
    void fail(Piece piece, std::string text) {
        std::lock_guard lock(mutex_);
        failures_[piece] = std::move(text);
    }
    // The statistics read throws `text` after `rows` rows, as a store read
    // failing midway does.
    void failStatisticsAfter(int rows, std::string text) {
        std::lock_guard lock(mutex_);
        statisticsFailAfter_ = rows;
        statisticsFailure_ = std::move(text);
    }

    std::vector<InsightsJobCall> calls(Piece piece) {
        std::lock_guard lock(mutex_);
        return calls_[piece];
    }
    size_t callCount(Piece piece) { return calls(piece).size(); }
    // Pieces that returned or threw.
    int finished() const { return finished_; }
    // Rows the statistics pieces read in all.
    int statisticsRows() const { return statisticsRows_; }

    std::shared_ptr<const InsightsJobs> jobs(const std::shared_ptr<InsightsJobGate>& self) {
        auto made = std::make_shared<InsightsJobs>();
        made->statistics = [self](FileStore& store, const ViewSpec& view,
                                  FolderStats::Options options, const CancellationToken& token) {
            InsightsJobGate* gate = self.get();
            Done done{gate};
            gate->enter(statistics, {view, token, options.childrenOf, {}});
            FolderStats::Builder builder(std::move(options));
            int rows = 0;
            std::optional<int> failAfter;
            std::string failure;
            {
                std::lock_guard lock(gate->mutex_);
                failAfter = gate->statisticsFailAfter_;
                failure = gate->statisticsFailure_;
            }
            store.views().forEachRecord(view, FolderStats::columnsRead(), [&](FileRecord&& record) {
                if (failAfter && rows == *failAfter) throw std::runtime_error(failure);
                ++rows;
                ++gate->statisticsRows_;
                builder.add(record);
                return !token.isCancelled();
            });
            token.throwIfCancelled();
            return builder.build();
        };
        made->cards = [self](FileStore& store, const ViewSpec& view, TimePoint reference,
                             const CancellationToken& token) {
            InsightsJobGate* gate = self.get();
            Done done{gate};
            gate->enter(cards, {view, token, std::nullopt, {}});
            return InsightsJobs::store()->cards(store, view, reference, token);
        };
        made->breakdowns = [self](FileStore& store, const ViewSpec& view,
                                  const std::vector<ColumnID>& columns, int64_t limit,
                                  const CancellationToken& token) {
            InsightsJobGate* gate = self.get();
            Done done{gate};
            gate->enter(breakdowns, {view, token, std::nullopt, columns});
            return InsightsJobs::store()->breakdowns(store, view, columns, limit, token);
        };
        return made;
    }

  private:
    struct Done {
        InsightsJobGate* gate;
        ~Done() { ++gate->finished_; }
    };

    // Records the call, waits while held (a cancelled token lets it
    // through), then throws the piece's failure if it has one.
    void enter(Piece piece, InsightsJobCall call) {
        const CancellationToken token = call.token;
        std::optional<std::string> failure;
        {
            std::unique_lock lock(mutex_);
            calls_[piece].push_back(std::move(call));
            while (held_ && !token.isCancelled())
                changed_.wait_for(lock, std::chrono::milliseconds(5));
            failure = failures_[piece];
        }
        if (failure) throw std::runtime_error(*failure);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::vector<InsightsJobCall> calls_[3];
    std::optional<std::string> failures_[3];
    std::optional<int> statisticsFailAfter_;
    std::string statisticsFailure_;
    std::atomic<int> finished_{0};
    std::atomic<int> statisticsRows_{0};
};

// A pause that never ends by itself: the test reads how long it was asked
// to last and ends it.
struct ManualPause {
    struct State {
        std::vector<std::chrono::milliseconds> started;
        std::function<void()> call;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    class Timer : public DelayTimer {
      public:
        explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void start(std::chrono::milliseconds delay, std::function<void()> call) override {
            state_->started.push_back(delay);
            state_->call = std::move(call);
        }
        void stop() override { state_->call = nullptr; }

      private:
        std::shared_ptr<State> state_;
    };

    std::function<std::unique_ptr<DelayTimer>()> factory() const {
        auto s = state;
        return [s] { return std::make_unique<Timer>(s); };
    }
    bool waiting() const { return bool(state->call); }
    void end() {
        auto call = std::move(state->call);
        state->call = nullptr;
        if (call) call();
    }
};

// Services over the gate and the pause, on the open list's pool, with a
// fixed clock and the UTC calendar.
inline InsightsModel::Services gatedServices(const std::shared_ptr<InsightsJobGate>& gate,
                                             const ManualPause& pause) {
    InsightsModel::Services services;
    services.jobs = gate->jobs(gate);
    services.pool = &ListViewModel::backgroundPool();
    services.makeTimer = pause.factory();
    services.now = [] { return TimePoint::fromReferenceSeconds(740000000); };
    services.calendar = [] { return Calendar::utc(); };
    return services;
}

}  // namespace kel::testing

// Helpers for tests of the open list's state: event-loop pumping and view
// reads that a test can hold, release, count and make fail.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "app/list/ListViewModel.h"
#include "store/FileStore.h"

namespace kel::testing {

inline bool pumpListUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void pumpListFor(std::chrono::milliseconds duration) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < duration.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The store's reads behind a gate: while held, every read waits; `fail`
// makes the view reads throw. Counts the reads and keeps the last spec.
class ReadGate {
  public:
    ~ReadGate() { release(); }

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
    std::atomic<bool> fail{false};
    std::atomic<int> idReads{0};
    std::atomic<int> unreadableReads{0};
    std::vector<std::string> unreadable;  // what the unreadable read gives

    ViewSpec lastSpec() {
        std::lock_guard lock(mutex_);
        return lastSpec_;
    }
    // The cancellation the latest id read was given.
    CancellationToken lastToken() {
        std::lock_guard lock(mutex_);
        return lastToken_;
    }

    std::shared_ptr<const ListViewReads> reads(const std::shared_ptr<ReadGate>& self) {
        auto r = std::make_shared<ListViewReads>();
        std::weak_ptr<ReadGate> weak = self;
        r->ids = [weak](FileStore& store, const ViewSpec& spec, const CancellationToken& cancel) {
            auto gate = weak.lock();
            if (!gate) return store.views().viewIDs(spec, cancel);
            {
                std::lock_guard lock(gate->mutex_);
                gate->lastToken_ = cancel;
            }
            gate->pass();
            ++gate->idReads;
            {
                std::lock_guard lock(gate->mutex_);
                gate->lastSpec_ = spec;
            }
            if (gate->fail) throw std::runtime_error("injected failure");
            return store.views().viewIDs(spec, cancel);
        };
        r->totals = [weak](FileStore& store, const ViewSpec& spec,
                           const CancellationToken& cancel) {
            auto gate = weak.lock();
            if (gate && gate->fail) throw std::runtime_error("injected failure");
            return store.views().viewTotals(spec, cancel);
        };
        r->unreadableFolders = [weak](FileStore&, ListID) {
            auto gate = weak.lock();
            if (!gate) return std::vector<std::string>{};
            gate->pass();
            ++gate->unreadableReads;
            return gate->unreadable;
        };
        return r;
    }

  private:
    void pass() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !held_; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    ViewSpec lastSpec_;
    CancellationToken lastToken_;
};

// Waits until no refresh runs or is pending and the background reads are
// done, with their results applied.
inline bool settle(ListViewModel& list) {
    ListViewModel::backgroundPool().waitForDone();
    bool done = pumpListUntil([&] { return !list.isRefreshing() && !list.refreshPending(); });
    ListViewModel::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    return done;
}

}  // namespace kel::testing

// The store's background purge of lists marked for deletion: one worker
// thread, started on first use, that runs the purge it is given whenever
// asked (a request made while a run is on brings one more run). The store
// owns it; the lists' interface asks for runs and waits for them, and the
// writers it makes share it, so it stops (between two batches of a run)
// and joins its thread when the last of them goes.
//
// Threading: any thread; its state is guarded by its own mutex. The purge
// runs on the worker and looks at its `stop` argument between batches; an
// exception it throws ends the run (lists still marked wait for the next).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kel {

class BackgroundPurge : public std::enable_shared_from_this<BackgroundPurge> {
  public:
    using Purge = std::function<void(const std::atomic<bool>& stop)>;

    explicit BackgroundPurge(Purge purge) : purge_(std::move(purge)) {}
    // Stops the worker between batches and joins it.
    ~BackgroundPurge();
    BackgroundPurge(const BackgroundPurge&) = delete;
    BackgroundPurge& operator=(const BackgroundPurge&) = delete;

    // Starts the worker, or nudges it: the purge runs (again) soon.
    void schedule();
    // Waits until no run is pending or running.
    void wait();

  private:
    void loop();

    const Purge purge_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool requested_ = false;
    bool running_ = false;
    bool stopping_ = false;
    std::atomic<bool> stop_{false};
};

}  // namespace kel

// The state of a store's background purge of lists marked for deletion:
// one worker thread, started on first use and joined when the store goes.
// Every field but `stop` is guarded by `mutex`; `stop` is read by the
// worker between batches without the lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kel {

class BackgroundPurge {
  public:
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    bool requested = false;
    bool running = false;
    bool stopping = false;
    std::atomic<bool> stop{false};
};

}  // namespace kel

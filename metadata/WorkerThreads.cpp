#include "metadata/WorkerThreads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kel {

namespace {

// Idle threads wait this long for more work before they end.
constexpr auto kIdleLifetime = std::chrono::seconds(10);

// Work is handed straight to an idle thread, which waits on a lock and a
// condition of its own: the pool's lock is held only to pick the thread, so
// many scan workers handing over work at once do not queue behind threads
// waking up. Work that finds no idle thread starts a new one.
class WorkerPool {
  public:
    void submit(std::function<void()> body) {
        std::shared_ptr<Idle> idle;
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                idle = std::move(idle_.back());
                idle_.pop_back();
            }
        }
        if (idle) {
            {
                std::lock_guard lock(idle->mutex);
                idle->work = std::move(body);
            }
            idle->wake.notify_one();
            return;
        }
        // Every thread is busy: start one more with this work.
        std::thread(&WorkerPool::loop, this, std::move(body)).detach();
    }

  private:
    struct Idle {
        std::mutex mutex;
        std::condition_variable wake;
        std::function<void()> work;
    };

    void loop(std::function<void()> body) {
        auto self = std::make_shared<Idle>();
        for (;;) {
            body();
            body = nullptr;  // destroy what the body held before going idle
            {
                std::lock_guard lock(mutex_);
                idle_.push_back(self);
            }
            std::unique_lock lock(self->mutex);
            if (!self->wake.wait_for(lock, kIdleLifetime, [&] { return bool(self->work); })) {
                // Nobody handed work over in time: leave, unless a submitter
                // picked this thread meanwhile (it then finds work below).
                lock.unlock();
                if (retire(self)) return;
                lock.lock();
                self->wake.wait(lock, [&] { return bool(self->work); });
            }
            body = std::move(self->work);
            self->work = nullptr;
        }
    }

    // Takes an idle thread off the list; false when a submitter took it first.
    bool retire(const std::shared_ptr<Idle>& self) {
        std::lock_guard lock(mutex_);
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if (*it == self) {
                idle_.erase(it);
                return true;
            }
        }
        return false;
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<Idle>> idle_;  // most recently idle last
};

// Never destroyed: detached threads may still use it while the process ends.
WorkerPool& pool() {
    static WorkerPool* instance = new WorkerPool;
    return *instance;
}

}  // namespace

void runOnWorkerThread(std::function<void()> body) {
    pool().submit(std::move(body));
}

}  // namespace kel

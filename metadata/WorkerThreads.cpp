#include "metadata/WorkerThreads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kel {

namespace {

// Idle threads wait this long for more work before they end.
constexpr auto kIdleLifetime = std::chrono::seconds(10);

class WorkerPool {
  public:
    void submit(std::function<void()> body) {
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(body));
        if (idle_ >= queue_.size()) {
            wake_.notify_one();
            return;
        }
        // Every thread is busy: start one more. The new thread picks up work
        // from the queue, which keeps submission order.
        try {
            std::thread(&WorkerPool::loop, this).detach();
        } catch (...) {
            queue_.pop_back();
            throw;
        }
    }

  private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (queue_.empty()) {
                ++idle_;
                bool woke = wake_.wait_for(lock, kIdleLifetime, [this] { return !queue_.empty(); });
                --idle_;
                if (!woke) return;
            }
            std::function<void()> body = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            body();
            body = nullptr;  // destroy what the body held before going idle
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    size_t idle_ = 0;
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

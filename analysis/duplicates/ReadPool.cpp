/*
 * Hands the indices of one batch to a fixed set of threads. start(), work() and wait() share their
 * counters under lock_: a batch has ended when next_ has reached count_ and running_ is back to 0.
 */
#include "analysis/duplicates/ReadPool.h"

#include <algorithm>

namespace kel {

ReadPool::ReadPool(int threads) {
    threads = std::max(threads, 1);
    threads_.reserve(size_t(threads));
    // No destructor runs for an object whose constructor throws, and destroying a joinable
    // std::thread terminates the program, so the threads already started are stopped and joined
    // here.
    try {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    } catch (...) {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        throw;
    }
}

ReadPool::~ReadPool() {
    wait();
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ReadPool::start(size_t count, Body body) {
    {
        std::lock_guard guard(lock_);
        body_ = std::move(body);
        count_ = count;
        next_ = 0;
    }
    wake_.notify_all();
}

void ReadPool::wait() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return next_ >= count_ && running_ == 0; });
}

void ReadPool::work() {
    std::vector<unsigned char> buffer;
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || next_ < count_; });
        if (next_ >= count_) return;  // stopping with nothing left to run
        const size_t index = next_++;
        ++running_;
        Body& body = body_;
        // Jobs run unlocked, side by side; body_ stays in place because start() replaces it only
        // between batches.
        guard.unlock();
        body(index, buffer);
        guard.lock();
        --running_;
        if (next_ >= count_ && running_ == 0) idle_.notify_all();
    }
}

}  // namespace kel

/*
 * Funnels purge requests from any number of callers into one lazily started thread, which trades
 * three flags with them under mutex_ and sleeps on changed_ when idle.
 */
#include "store/library/BackgroundPurge.h"

#include <exception>

namespace kel {

BackgroundPurge::~BackgroundPurge() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The running purge polls this one without the mutex; stopping_ ends the waits.
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundPurge::schedule() {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    requested_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    changed_.notify_all();
}

void BackgroundPurge::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || (!requested_ && !running_); });
}

void BackgroundPurge::loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || requested_; });
        if (stopping_) return;
        // Cleared before the purge runs, so requests made meanwhile set it again: three of them
        // bring one more run.
        requested_ = false;
        running_ = true;
        lock.unlock();
        try {
            purge_(stop_);
        } catch (const std::exception&) {
            // Lists still marked are purged by the next run, whoever starts it.
        }
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace kel

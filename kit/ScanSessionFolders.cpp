/*
 * Collects folders under a mutex and passes them in bulk to a ListWriter on a background thread.
 * roots and folder only store data and wake that thread; run takes what is stored, releases the
 * lock and writes roots before folders. end and stop both go through finishThread, which sets one
 * flag and joins; end then rethrows a failure that run kept.
 */
#include "kit/ScanSessionFolders.h"

#include <span>

namespace kel {

ScanSessionFolders::ScanSessionFolders(ListWriter& writer) : writer_(writer) {
    thread_ = std::thread([this] { run(); });
}

ScanSessionFolders::~ScanSessionFolders() {
    stop();
}

void ScanSessionFolders::roots(const std::vector<ScanStructure::Root>& roots) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || ending_) return;
        roots_ = roots;
    }
    changed_.notify_all();
}

void ScanSessionFolders::folder(const ScannedFolder& folder) {
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || ending_) return;
        waiting_.push_back(folder);
        full = waiting_.size() >= kFoldersPerWrite;
    }
    // Below 4096 folders the thread is not woken, as its wait would only go back to sleep; end
    // picks up the remainder.
    if (full) changed_.notify_all();
}

void ScanSessionFolders::end() {
    finishThread(true);
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
}

void ScanSessionFolders::stop() {
    finishThread(false);
}

void ScanSessionFolders::finishThread(bool writeWaiting) {
    // Once joined, a second call does nothing, so the destructor may follow end or stop.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        if (writeWaiting)
            ending_ = true;
        else
            stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ScanSessionFolders::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return stopping_ || ending_ || roots_ || waiting_.size() >= kFoldersPerWrite;
        });
        if (stopping_ || failure_) return;
        std::optional<std::vector<ScanStructure::Root>> roots = std::move(roots_);
        // A moved-from optional still holds a value; without this reset the wait would end at once
        // and addRootsAhead would run again.
        roots_.reset();
        std::vector<ScannedFolder> folders = std::move(waiting_);
        waiting_.clear();
        const bool last = ending_;
        lock.unlock();
        try {
            if (roots) writer_.addRootsAhead(*roots);
            writer_.addFoldersAhead(std::span<const ScannedFolder>(folders));
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            return;
        }
        lock.lock();
        if (last && waiting_.empty() && !roots_) return;
    }
}

}  // namespace kel

/*
 * Queues encoded row groups and appends them to a ListWriter on a background thread. hand adds to
 * waiting_, and run takes the whole queue, writes it without the lock and moves the groups to
 * spent_. hand, drain and written empty spent_, so the memory is freed by the calling thread. One
 * condition variable serves both directions: new work or stopping wakes run, and room or finished
 * writes wake the caller.
 */
#include "kit/ScanSessionWriter.h"

#include <algorithm>

namespace kel {

ScanSessionWriter::ScanSessionWriter(ListWriter& writer, size_t rowsWaitingAtMost)
    : writer_(writer), rowsWaitingAtMost_(std::max<size_t>(1, rowsWaitingAtMost)) {
    thread_ = std::thread([this] { run(); });
}

ScanSessionWriter::~ScanSessionWriter() {
    stop(false);
}

void ScanSessionWriter::throwFailure() {
    if (failure_) std::rethrow_exception(failure_);
}

void ScanSessionWriter::hand(Group group) {
    std::vector<Group> spent;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            // The limit is tested before adding, so it can be passed by one group: with a limit of
            // 1000 and 999 rows waiting, a group of 500 still goes in and the next call waits.
            return failure_ || ended_ || waiting_.empty() || rowsWaiting_ < rowsWaitingAtMost_;
        });
        spent.swap(spent_);
        throwFailure();
        rowsWaiting_ += group.rowCount;
        waiting_.push_back(std::move(group));
    }
    changed_.notify_all();
    // `spent` is freed here, outside the lock.
}

int64_t ScanSessionWriter::drain() {
    // Declared before the lock, so it is destroyed after the unlock, also when throwFailure
    // throws.
    std::vector<Group> spent;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || ended_ || (waiting_.empty() && !writing_); });
    spent.swap(spent_);
    throwFailure();
    return rowsWritten_;
}

int64_t ScanSessionWriter::written() {
    std::vector<Group> spent;
    std::lock_guard lock(mutex_);
    spent.swap(spent_);
    throwFailure();
    return rowsWritten_;
}

void ScanSessionWriter::stop(bool writeWaiting) {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropWaiting_ = !writeWaiting;
    }
    changed_.notify_all();
    thread_.join();
}

void ScanSessionWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || (!waiting_.empty() && !failure_); });
        if (failure_ || waiting_.empty() || (stopping_ && dropWaiting_)) {
            if (stopping_) {
                ended_ = true;
                changed_.notify_all();
                return;
            }
            continue;
        }
        // Everything waiting goes in one write.
        std::vector<Group> groups = std::move(waiting_);
        waiting_.clear();
        rowsWaiting_ = 0;
        writing_ = true;
        lock.unlock();
        // The queue is empty again, so a blocked hand can add the next group while this write
        // runs.
        changed_.notify_all();

        std::exception_ptr error;
        int64_t rows = 0;
        try {
            std::vector<std::span<const ListWriter::EncodedRow>> slices;
            for (const Group& group : groups) {
                for (const auto& batchRows : group.rows) slices.emplace_back(batchRows);
                rows += static_cast<int64_t>(group.rowCount);
            }
            // The slices only view rows owned by groups, which must stay alive and unchanged until
            // this returns.
            writer_.appendEncoded(slices);
        } catch (...) {
            error = std::current_exception();
        }

        lock.lock();
        writing_ = false;
        if (error)
            failure_ = error;
        else
            rowsWritten_ += rows;
        for (Group& group : groups) spent_.push_back(std::move(group));
        changed_.notify_all();
    }
}

}  // namespace kel

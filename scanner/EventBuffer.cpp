/*
 * Moves events from one producer thread to one consumer thread through a vector with a moving
 * head, under one mutex. An offered event skips the queue when the consumer is already waiting;
 * otherwise it is appended and later popped at the head. Only record batches are counted, and that
 * count makes send() wait and, once popHead() lowers it, lets the producer go on. finish() leaves
 * queued events to be pulled before the end shows, while cancel() empties the queue and wakes both
 * sides.
 */
#include "scanner/EventBuffer.h"

#include <algorithm>
#include <chrono>

namespace kel {

namespace {
// The consumed prefix is removed only when it is long and more than half the
// queue, so handing out an event stays constant time.
constexpr size_t kCompactionThreshold = 64;
// How often a waiting pull looks at its cancellation token.
constexpr auto kConsumerTokenPoll = std::chrono::milliseconds(10);
}  // namespace

EventBuffer::EventBuffer(int64_t capacity) : capacity_(std::max<int64_t>(1, capacity)) {}

void EventBuffer::attach(CancellationSource task) {
    bool alreadyCancelled;
    {
        std::lock_guard<std::mutex> guard(lock_);
        task_ = task;
        // Read under the same lock that cancel() takes, so whichever of attach() and cancel()
        // comes second sees the other and the task is cancelled in both orders.
        alreadyCancelled = cancelled_;
    }
    if (alreadyCancelled) task.cancel();
}

bool EventBuffer::offer(ScanTreeEvent event) {
    std::unique_lock<std::mutex> guard(lock_);
    if (cancelled_ || finished_) return false;
    if (consumerWaiting_) {
        // Clearing the flag here sends the next offer to the queue instead of over this handoff.
        // Order holds because a consumer waits only when the queue is empty and takes the handoff
        // first.
        consumerWaiting_ = false;
        handoff_ = std::move(event);
        guard.unlock();
        consumerWake_.notify_one();
        return false;
    }
    if (isRecords(event)) queuedBatches_ += 1;
    queue_.push_back(std::move(event));
    return true;
}

bool EventBuffer::producerMayGo() const {
    return queuedBatches_ < capacity_ || cancelled_ || producerResumed_ ||
           (task_ && task_->isCancelled());
}

void EventBuffer::send(ScanTreeEvent event) {
    bool records = isRecords(event);
    if (!offer(std::move(event)) || !records) return;
    std::unique_lock<std::mutex> guard(lock_);
    // The consumer may have taken the batch since offer() released the lock, so the count is
    // looked at again. With capacity 2, the first queued batch returns here and the second waits
    // until one is taken.
    if (producerMayGo()) return;
    producerWaiting_ = true;
    producerResumed_ = false;
    producerWake_.wait(guard, [&] { return producerMayGo(); });
    producerWaiting_ = false;
    producerResumed_ = false;
}

ScanTreeEvent EventBuffer::popHead(std::unique_lock<std::mutex>& guard) {
    size_t headBefore = head_;
    ScanTreeEvent event = std::move(queue_[head_]);
    head_ += 1;
    if (head_ == queue_.size()) {
        queue_.clear();  // keeps the storage for reuse
        head_ = 0;
    } else if (headBefore >= kCompactionThreshold && queue_.size() < 2 * head_) {
        // With 100 events stored, the 65th pop erases 65 and shifts 35. Fewer events are shifted
        // than were handed out, which spreads the cost.
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(head_));
        head_ = 0;
    }
    bool wakeProducer = false;
    if (isRecords(event)) {
        queuedBatches_ -= 1;
        wakeProducer = queuedBatches_ < capacity_ && producerWaiting_;
    }
    guard.unlock();
    if (wakeProducer) producerWake_.notify_one();
    return event;
}

std::optional<RecordBatch> EventBuffer::takeQueuedBatch() {
    std::unique_lock<std::mutex> guard(lock_);
    // A progress event at the head yields nothing even with batches behind it, so the order is
    // kept.
    if (cancelled_ || head_ >= queue_.size() || !isRecords(queue_[head_])) return std::nullopt;
    return std::get<RecordBatch>(popHead(guard));
}

std::optional<ScanTreeEvent> EventBuffer::next(const CancellationToken& consumer) {
    if (consumer.isCancelled()) {
        cancel();
        return std::nullopt;
    }
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (cancelled_) return std::nullopt;
        if (head_ < queue_.size()) return popHead(guard);
        if (finished_) {
            // Taken out before throwing, so the next pull finds no failure and reports the end.
            std::exception_ptr failure = std::exchange(failure_, nullptr);
            if (failure) std::rethrow_exception(failure);
            return std::nullopt;
        }
        consumerWaiting_ = true;
        auto woken = [&] { return handoff_.has_value() || !consumerWaiting_; };
        while (!woken()) {
            if (consumer.isCancelled()) {
                consumerWaiting_ = false;
                // cancel() takes the same non-recursive lock, so it must be released first.
                guard.unlock();
                cancel();
                return std::nullopt;
            }
            consumerWake_.wait_for(guard, kConsumerTokenPoll, woken);
        }
        consumerWaiting_ = false;
        if (handoff_) {
            ScanTreeEvent event = std::move(*handoff_);
            handoff_.reset();
            return event;
        }
        // Woken by finish or cancel: decide again.
    }
}

void EventBuffer::finish(std::exception_ptr failure) {
    std::unique_lock<std::mutex> guard(lock_);
    if (finished_) return;
    finished_ = true;
    failure_ = failure;
    bool wakeConsumer = head_ == queue_.size() && consumerWaiting_;
    if (wakeConsumer) consumerWaiting_ = false;
    guard.unlock();
    if (wakeConsumer) consumerWake_.notify_one();
}

void EventBuffer::cancel() {
    std::optional<CancellationSource> task;
    {
        std::lock_guard<std::mutex> guard(lock_);
        cancelled_ = true;
        task = std::move(task_);
        task_.reset();
        consumerWaiting_ = false;
        queue_.clear();
        head_ = 0;
        queuedBatches_ = 0;
    }
    // Cancelled outside the lock, so code that reacts to it can call the buffer without deadlock.
    if (task) task->cancel();
    consumerWake_.notify_all();
    producerWake_.notify_all();
}

void EventBuffer::resumeProducer() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Without a waiting producer nothing is remembered, so a later send() still waits.
        if (!producerWaiting_) return;
        producerResumed_ = true;
    }
    producerWake_.notify_all();
}

bool EventBuffer::isCancelled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return cancelled_;
}

size_t EventBuffer::storedEvents() const {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

size_t EventBuffer::head() const {
    std::lock_guard<std::mutex> guard(lock_);
    return head_;
}

int64_t EventBuffer::queuedBatches() const {
    std::lock_guard<std::mutex> guard(lock_);
    return queuedBatches_;
}

bool EventBuffer::producerIsWaiting() const {
    std::lock_guard<std::mutex> guard(lock_);
    return producerWaiting_;
}

bool EventBuffer::consumerIsWaiting() const {
    std::lock_guard<std::mutex> guard(lock_);
    return consumerWaiting_;
}

}  // namespace kel

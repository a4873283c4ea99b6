// Joins one producer (the scan job) to one consumer (whoever pulls the scan's
// stream). Keeps the events in the order offered, lets the producer run
// ahead by at most `capacity` record batches (progress and structure events
// never make it wait), carries the end of the scan (normal, failed or
// cancelled) to the consumer, and turns the consumer's cancellation into
// cancellation of the producing task.
//
// One lock guards every field; nobody waits while holding it except on the
// condition variables that release it. A failure is reported once, after
// the queued events have been handed out. Cancelling wins over finishing:
// queued events are dropped and every later pull reports the end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "model/Cancellation.h"
#include "scanner/ScanEvents.h"

namespace kel {

class EventBuffer {
  public:
    // `capacity` below 1 acts as 1.
    explicit EventBuffer(int64_t capacity);
    EventBuffer(const EventBuffer&) = delete;
    EventBuffer& operator=(const EventBuffer&) = delete;

    int64_t capacity() const { return capacity_; }

    // The producing task, cancelled when the buffer is; cancelled at once
    // when the buffer already is.
    void attach(CancellationSource task);

    // Queues the event, or hands it straight to a waiting consumer (then it
    // is not counted). Never waits. False when the event was not queued:
    // handed over, or dropped because the buffer is finished or cancelled.
    bool offer(ScanTreeEvent event);

    // offer() with back-pressure: after queueing a record batch, waits while
    // `capacity` batches are queued, unless the buffer or the producing task
    // is cancelled or resumeProducer() is called. Never throws.
    void send(ScanTreeEvent event);

    // The consumer's pull: the oldest event, waiting for one when none is
    // queued; nothing at the end. After a failed finish, the queued events
    // come first, then one pull throws the failure, then the end. A pull made
    // with a cancelled token (or whose token is cancelled while it waits)
    // cancels the buffer and returns the end.
    std::optional<ScanTreeEvent> next(const CancellationToken& consumer = {});

    // The oldest event when it is a record batch already queued; nothing
    // otherwise. Never waits: a consumer that writes batches takes the ones
    // waiting behind the first in one go.
    std::optional<RecordBatch> takeQueuedBatch();

    // The producer has ended, with a failure or none. Only the first call counts.
    void finish(std::exception_ptr failure = nullptr);

    // Cancels the buffer and the attached task, drops queued events, and
    // wakes a waiting consumer (with the end) and a waiting producer.
    void cancel();

    // Wakes a producer waiting in send().
    void resumeProducer();

    bool isCancelled() const;

    // Inspection for tests: events stored (handed-out ones before the head
    // included), the head, and the record batches queued.
    size_t storedEvents() const;
    size_t head() const;
    int64_t queuedBatches() const;
    bool producerIsWaiting() const;
    bool consumerIsWaiting() const;

  private:
    bool producerMayGo() const;
    // Hands out the event at the head (which must exist) and releases the lock.
    ScanTreeEvent popHead(std::unique_lock<std::mutex>& guard);

    const int64_t capacity_;
    mutable std::mutex lock_;
    std::condition_variable consumerWake_;
    std::condition_variable producerWake_;
    std::vector<ScanTreeEvent> queue_;
    size_t head_ = 0;
    int64_t queuedBatches_ = 0;
    bool finished_ = false;
    std::exception_ptr failure_;
    bool cancelled_ = false;
    bool consumerWaiting_ = false;
    std::optional<ScanTreeEvent> handoff_;  // an event given to the waiting consumer
    bool producerWaiting_ = false;
    bool producerResumed_ = false;
    std::optional<CancellationSource> task_;
};

}  // namespace kel

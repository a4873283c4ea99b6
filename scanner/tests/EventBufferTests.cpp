/*
 * Tests the queue that carries scan events from a producer to a consumer, where only record
 * batches count against the capacity and the stream ends by finish, failure or cancellation.
 * Events are told apart by a number: the examined count of a progress event or the first record's
 * id of a batch. Where a thread has to be blocked, the test polls until the buffer says that it
 * waits, then acts and joins it before reading what it wrote. This keeps the order of steps fixed
 * without sleeping.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "scanner/EventBuffer.h"

namespace kel {
namespace {

ScanTreeEvent progress(int64_t examined) {
    ScanProgress p;
    p.examined = examined;
    return p;
}

ScanTreeEvent batch(int64_t firstID) {
    FileRecord r;
    r.id = firstID;
    return RecordBatch{r};
}

// The optional must hold a value. An event of another type makes std::get throw, which fails the
// test at that pull.
int64_t examinedOf(const std::optional<ScanTreeEvent>& e) {
    return std::get<ScanProgress>(*e).examined;
}
int64_t firstIDOf(const std::optional<ScanTreeEvent>& e) {
    return std::get<RecordBatch>(*e).front().id;
}

// Polls a condition that another thread makes true; no timing is asserted.
template <class F>
void eventually(F condition) {
    while (!condition()) std::this_thread::yield();
}

// A true result means that the event was put in the queue. After finish the queued events can
// still be pulled in order, and then each pull gives an empty result.
TEST(EventBuffer, KeepsOfferOrderAndCountsOnlyBatches) {
    EventBuffer buffer(2);
    EXPECT_TRUE(buffer.offer(progress(1)));
    EXPECT_TRUE(buffer.offer(batch(1)));
    EXPECT_TRUE(buffer.offer(ScanStructure{}));
    EXPECT_TRUE(buffer.offer(progress(2)));
    EXPECT_EQ(buffer.queuedBatches(), 1);
    buffer.finish();
    EXPECT_EQ(examinedOf(buffer.next()), 1);
    EXPECT_EQ(firstIDOf(buffer.next()), 1);
    EXPECT_EQ(buffer.queuedBatches(), 0);
    EXPECT_TRUE(std::holds_alternative<ScanStructure>(*buffer.next()));
    EXPECT_EQ(examinedOf(buffer.next()), 2);
    EXPECT_FALSE(buffer.next().has_value());
    EXPECT_FALSE(buffer.next().has_value());
    EXPECT_FALSE(buffer.offer(progress(3)));  // finished: dropped
}

TEST(EventBuffer, CapacityBelowOneActsAsOne) {
    EXPECT_EQ(EventBuffer(0).capacity(), 1);
    EXPECT_EQ(EventBuffer(-5).capacity(), 1);
    EXPECT_EQ(EventBuffer(4).capacity(), 4);
}

// A send queues its batch first and waits afterwards, so the batch that fills the buffer is
// already in it while its producer is blocked.
TEST(EventBuffer, TheProducerWaitsWhenCapacityBatchesAreQueued) {
    for (int64_t capacity : {1, 4}) {
        EventBuffer buffer(capacity);
        std::atomic<int> sent{0};
        std::thread producer([&] {
            for (int i = 1; i <= capacity + 1; ++i) {
                buffer.send(batch(i));
                buffer.send(progress(i));  // never waits
                // Set only after both sends, so it lags behind the batch being sent. With capacity
                // 4 the fourth batch blocks while this is still 3; with capacity 1 the first
                // blocks and it is still 0.
                sent = i;
            }
            buffer.finish();
        });
        // It goes on after capacity - 1 queued batches and waits after the last.
        eventually([&] { return buffer.producerIsWaiting(); });
        EXPECT_EQ(sent.load(), capacity - 1);
        EXPECT_EQ(buffer.queuedBatches(), capacity);
        EXPECT_EQ(firstIDOf(buffer.next()), 1);  // frees one place
        int64_t expected = 1;
        std::optional<ScanTreeEvent> e;
        while ((e = buffer.next())) {
            // Progress events arrive in between and are passed over; the batch ids must follow
            // each other without a gap, up to capacity + 1.
            if (isRecords(*e)) EXPECT_EQ(firstIDOf(e), ++expected);
        }
        producer.join();
        EXPECT_EQ(expected, capacity + 1);
        EXPECT_EQ(sent.load(), capacity + 1);
    }
}

TEST(EventBuffer, ABatchHandedToAWaitingConsumerIsNotCounted) {
    EventBuffer buffer(1);
    std::optional<ScanTreeEvent> received;
    std::thread consumer([&] { received = buffer.next(); });
    eventually([&] { return buffer.consumerIsWaiting(); });
    // False isn't a failure here: the waiting pull takes the batch directly, so it uses no place
    // in the queue and the producer has nothing to wait for.
    EXPECT_FALSE(buffer.offer(batch(7)));  // handed over, not queued
    consumer.join();
    EXPECT_EQ(firstIDOf(received), 7);
    EXPECT_EQ(buffer.queuedBatches(), 0);
    EXPECT_TRUE(buffer.offer(batch(8)));  // no consumer waits now: queued and counted
    EXPECT_EQ(buffer.queuedBatches(), 1);
}

TEST(EventBuffer, AFailureComesOnceAfterTheQueuedEvents) {
    EventBuffer buffer(4);
    buffer.offer(progress(1));
    buffer.offer(batch(1));
    buffer.finish(std::make_exception_ptr(std::runtime_error("disk on fire")));
    // Without an error of its own this call must not clear the one already stored.
    buffer.finish();  // a second finish changes nothing
    EXPECT_EQ(examinedOf(buffer.next()), 1);
    EXPECT_EQ(firstIDOf(buffer.next()), 1);
    EXPECT_THROW(
        {
            try {
                buffer.next();
            } catch (const std::runtime_error& e) {
                // The message is checked inside and the exception thrown again, because
                // EXPECT_THROW sees only the type.
                EXPECT_STREQ(e.what(), "disk on fire");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_FALSE(buffer.next().has_value());
}

TEST(EventBuffer, FinishWakesAWaitingConsumer) {
    EventBuffer buffer(4);
    std::exception_ptr error;
    std::thread consumer([&] {
        // An exception that left the thread's function would end the process, so it is kept and
        // examined after the join.
        try {
            buffer.next();
        } catch (...) {
            error = std::current_exception();
        }
    });
    eventually([&] { return buffer.consumerIsWaiting(); });
    buffer.finish(std::make_exception_ptr(CancellationError()));
    consumer.join();
    EXPECT_THROW(std::rethrow_exception(error), CancellationError);
}

// Cancelling differs from finishing: queued events are dropped, the blocked send returns, the
// attached task is cancelled, and an error given later is ignored.
TEST(EventBuffer, CancelWinsAndWakesEveryone) {
    EventBuffer buffer(1);
    CancellationSource task;
    buffer.attach(task);
    buffer.offer(progress(1));
    std::thread producer([&] { buffer.send(batch(1)); });
    eventually([&] { return buffer.producerIsWaiting(); });
    buffer.cancel();
    producer.join();  // resumed
    EXPECT_TRUE(task.isCancelled());
    EXPECT_FALSE(buffer.offer(batch(2)));
    buffer.finish(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_FALSE(buffer.next().has_value());  // queued events dropped, no error
    EXPECT_EQ(buffer.storedEvents(), 0u);
    buffer.cancel();  // again: nothing new

    // Attaching to a cancelled buffer cancels the task at once.
    CancellationSource late;
    buffer.attach(late);
    EXPECT_TRUE(late.isCancelled());
}

TEST(EventBuffer, CancelEndsAWaitingPull) {
    EventBuffer buffer(4);
    // Starts with a value, so that an empty optional after the join proves the pull returned and
    // gave nothing.
    std::optional<ScanTreeEvent> received = progress(0);
    std::thread consumer([&] { received = buffer.next(); });
    eventually([&] { return buffer.consumerIsWaiting(); });
    buffer.cancel();
    consumer.join();
    EXPECT_FALSE(received.has_value());
}

TEST(EventBuffer, APullByACancelledConsumerCancelsTheBuffer) {
    EventBuffer buffer(4);
    CancellationSource task, consumer;
    buffer.attach(task);
    buffer.offer(progress(1));
    consumer.cancel();
    // The cancelled token wins over the queued event, and the cancellation passes through the
    // buffer to the producing task.
    EXPECT_FALSE(buffer.next(consumer.token()).has_value());
    EXPECT_TRUE(buffer.isCancelled());
    EXPECT_TRUE(task.isCancelled());

    // Cancelled while it waits.
    EventBuffer waiting(4);
    CancellationSource later;
    std::optional<ScanTreeEvent> received = progress(0);
    std::thread pull([&] { received = waiting.next(later.token()); });
    eventually([&] { return waiting.consumerIsWaiting(); });
    later.cancel();
    pull.join();
    EXPECT_FALSE(received.has_value());
    EXPECT_TRUE(waiting.isCancelled());
}

TEST(EventBuffer, TheConsumedPrefixIsRemovedOnlyWhenLong) {
    struct Case {
        int pulls;
        size_t stored, head;
    };
    // After 60 pulls the consumed events are still stored and head is 60. The 65th pull removes
    // them all, leaving 100 - 65 = 35 and head 0. Only 35 more are consumed by the 100th pull, but
    // an emptied queue is cleared whatever its length.
    for (Case c : {Case{65, 35, 0}, Case{60, 100, 60}, Case{100, 0, 0}}) {
        EventBuffer buffer(4);
        for (int i = 0; i < 100; ++i) buffer.offer(progress(i));
        for (int i = 0; i < c.pulls; ++i) EXPECT_EQ(examinedOf(buffer.next()), i);
        EXPECT_EQ(buffer.storedEvents(), c.stored) << c.pulls;
        EXPECT_EQ(buffer.head(), c.head) << c.pulls;
        // The next event must be the right one whether or not the prefix was removed.
        if (c.pulls < 100) EXPECT_EQ(examinedOf(buffer.next()), c.pulls);
    }
}

TEST(EventBuffer, ResumeProducerWakesAWaitingSend) {
    EventBuffer buffer(1);
    std::thread producer([&] { buffer.send(batch(1)); });
    eventually([&] { return buffer.producerIsWaiting(); });
    // Wakes the producer without a pull: the batch stays queued and counted, so the buffer is
    // still full when the send returns.
    buffer.resumeProducer();
    producer.join();
    EXPECT_EQ(buffer.queuedBatches(), 1);
}

}  // namespace
}  // namespace kel

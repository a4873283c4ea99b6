/*
 * Carries batches from a reading thread to one puller through a short locked queue. The two sides
 * meet in Shared: produce() fills it through offer() and closes it with finish(), next() empties
 * it, and cancel() shuts it from the consumer's side. A new batch and either end wake the one
 * condition variable; room in the queue does not, since the producer polls for it. The destructor
 * must cancel before it joins, or a producer facing a full queue would retry for ever.
 */
#include "store/views/RecordStream.h"

#include <algorithm>

namespace kel {

// What the producer and the consumer share; one lock guards every field.
struct RecordStream::Shared {
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Batch> waiting;
    bool finished = false;       // the producer has ended
    std::exception_ptr failure;  // its error, until a pull has reported it
    bool cancelled = false;      // the consumption has ended
    CancellationSource task;

    // Queues the batch unless kCapacity batches wait or the consumption has
    // ended; a refused batch stays with the caller.
    bool offer(Batch& batch) {
        {
            std::lock_guard guard(lock);
            if (cancelled || waiting.size() >= kCapacity) return false;
            waiting.push_back(std::move(batch));
        }
        // Pulls and waitForProducer() wait on the same variable, so waking just one waiter could
        // pick the wrong one.
        changed.notify_all();
        return true;
    }

    void finish(std::exception_ptr error) {
        {
            std::lock_guard guard(lock);
            finished = true;
            failure = std::move(error);
        }
        changed.notify_all();
    }
};

RecordStream::RecordStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::unique_ptr<RecordStream> RecordStream::start(IDSource ids, int64_t batchSize,
                                                  ChunkReader read) {
    return start(
        CancellableIDSource([ids = std::move(ids)](const CancellationToken&) { return ids(); }),
        batchSize, std::move(read));
}

std::unique_ptr<RecordStream> RecordStream::start(CancellableIDSource ids, int64_t batchSize,
                                                  ChunkReader read) {
    // A step of 0 would keep the loop in produce() on the same chunk for ever.
    const size_t chunk = size_t(std::max<int64_t>(batchSize, 1));
    std::unique_ptr<RecordStream> stream(new RecordStream(std::make_shared<Shared>()));
    stream->producer_ =
        std::thread([shared = stream->shared_, ids = std::move(ids), read = std::move(read),
                     chunk] { produce(*shared, ids, chunk, read); });
    return stream;
}

void RecordStream::produce(Shared& shared, const CancellableIDSource& ids, size_t batchSize,
                           const ChunkReader& read) {
    const CancellationToken token = shared.task.token();
    std::exception_ptr failure;
    try {
        const std::vector<RowID> all = ids(token);
        for (size_t start = 0; start < all.size(); start += batchSize) {
            token.throwIfCancelled();
            const size_t end = std::min(all.size(), start + batchSize);
            Batch batch =
                read(std::vector<RowID>(all.begin() + long(start), all.begin() + long(end)));
            // A refusal means either a full queue or an ended consumption; the token tells which.
            // cancel() sets its flag before it cancels the token, so one more sleep may pass
            // before this loop throws.
            while (!shared.offer(batch)) {
                token.throwIfCancelled();
                std::this_thread::sleep_for(kRetryInterval);
            }
        }
    } catch (...) {
        // Cancellation arrives here too. An exception leaving the thread's function would
        // terminate the program, so it is handed to finish() instead.
        failure = std::current_exception();
    }
    shared.finish(std::move(failure));
}

RecordStream::~RecordStream() {
    cancel();
    if (producer_.joinable()) producer_.join();
}

std::optional<RecordStream::Batch> RecordStream::next(const CancellationToken& consumer) {
    // The handler only wakes the pull; the pull itself ends the consumption.
    std::shared_ptr<Shared> shared = shared_;
    // The handler takes the lock so that its wake-up can't fall between the token check below and
    // the wait, where it would be lost. Registering comes before locking because the handler needs
    // the same mutex.
    CancellationRegistration registration = consumer.onCancel([shared] {
        std::lock_guard guard(shared->lock);
        shared->changed.notify_all();
    });
    std::unique_lock guard(shared->lock);
    for (;;) {
        if (shared->cancelled) return std::nullopt;
        if (consumer.isCancelled()) {
            // cancel() locks this mutex itself, and it isn't recursive.
            guard.unlock();
            cancel();
            return std::nullopt;
        }
        if (!shared->waiting.empty()) {
            Batch batch = std::move(shared->waiting.front());
            shared->waiting.pop_front();
            return batch;
        }
        if (shared->finished) {
            if (std::exception_ptr failure = std::exchange(shared->failure, nullptr))
                std::rethrow_exception(failure);
            return std::nullopt;
        }
        shared->changed.wait(guard);
    }
}

void RecordStream::cancel() {
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->cancelled) return;
        shared_->cancelled = true;
        shared_->waiting.clear();
    }
    shared_->task.cancel();
    shared_->changed.notify_all();
}

void RecordStream::waitForProducer() {
    std::unique_lock guard(shared_->lock);
    // Returns only if the remaining batches fit in the queue, another thread pulls them, or the
    // consumption ends; until then the producer keeps retrying.
    shared_->changed.wait(guard, [&] { return shared_->finished; });
}

size_t RecordStream::waitingBatches() const {
    std::lock_guard guard(shared_->lock);
    return shared_->waiting.size();
}

bool RecordStream::producerHasEnded() const {
    std::lock_guard guard(shared_->lock);
    return shared_->finished;
}

}  // namespace kel

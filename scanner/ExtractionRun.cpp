/*
 * Reads items on a group of threads and sends their records in item order through the event
 * buffer. Workers claim indexes from a shared counter, build each record and leave it in a ring of
 * slots; the calling thread drains the ring from the oldest index, groups records into batches and
 * raises the limit up to which workers may claim. Atomics carry the indexes and ready flags, while
 * two mutexes with condition variables serve for waiting and for keeping the first failure. A
 * failure or cancellation sets a stop flag, and the threads are joined before the call ends.
 */
#include "scanner/ExtractionRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "model/TimePoint.h"
#include "scanner/RecordAssembly.h"
#include "scanner/VolumeCache.h"

namespace kel {

int64_t activeProcessorCount() {
    return static_cast<int64_t>(std::thread::hardware_concurrency());
}

int64_t scanConcurrency(const std::vector<FilePath>& roots, const ScannerSettings& scanner) {
    if (scanner.maxConcurrency) return std::max<int64_t>(1, *scanner.maxConcurrency);
    int64_t n = std::max<int64_t>(1, activeProcessorCount());
    if (!roots.empty()) {
        // Only the first root is looked at, and an unknown answer counts as local. With 16
        // processors and a volume known to be remote the result is 4; with 2 it stays 2.
        std::optional<bool> local = volumeIsLocal(roots.front());
        if (local && !*local) n = std::min<int64_t>(n, 4);
    }
    return n;
}

int64_t mediaConcurrencyFor(int64_t cores, int64_t concurrency,
                            std::optional<int64_t> maxConcurrentMedia) {
    if (maxConcurrentMedia) return std::max<int64_t>(1, *maxConcurrentMedia);
    if (cores <= 0) return 1;
    // With 8 cores and 8 workers this gives 2, with 32 cores and 8 workers 4. Below four workers
    // the next line decides: 32 cores and 3 workers give 3.
    if (concurrency >= 4) return cores >= 16 ? 4 : std::max<int64_t>(1, cores / 4);
    return std::max<int64_t>(1, std::min(concurrency, cores / 4));
}

int64_t mediaConcurrency(int64_t concurrency, const ScannerSettings& scanner) {
    return mediaConcurrencyFor(activeProcessorCount(), concurrency,
                               scanner.extractionOptions.maxConcurrentMedia);
}

int64_t mediaGateMaxAbandoned(int64_t cores, int64_t mediaConcurrency) {
    // Half the cores less the media reads allowed, at least 1: 16 cores and 4 reads give 4, while
    // 2 cores and 1 read give 0, raised to 1.
    return std::max<int64_t>(1, std::max<int64_t>(1, cores) / 2 - mediaConcurrency);
}

namespace {

constexpr double kGateCooldownSeconds = 5;
constexpr int64_t kBlockingGateMaxAbandoned = 8;
// When the oldest record is slow, the loop still looks every so often
// whether progress is due, but never more often than this.
constexpr auto kShortestIdleWait = std::chrono::milliseconds(10);
constexpr double kEstimateAfterSeconds = 2;

// One finished record waiting for its turn. A slot is written by one worker
// and read by the loop; `ready` hands it over.
struct Slot {
    std::atomic<bool> ready{false};
    FileRecord record;
};

// What the loop and the workers share. Workers take the next index
// themselves, up to the limit the loop publishes (the oldest unemitted index
// plus the window), so a worker never idles while the loop is busy sending;
// the loop alone emits, in order.
struct RunState {
    explicit RunState(size_t itemCount, size_t ringSize) : total(itemCount), slots(ringSize) {}

    const size_t total;
    std::vector<Slot> slots;

    std::atomic<size_t> nextSpawn{0};
    std::atomic<size_t> spawnLimit{0};
    std::atomic<size_t> nextEmit{0};
    std::atomic<bool> stopping{false};

    std::atomic<int64_t> processed{0};
    std::atomic<int64_t> mediaTimeouts{0};
    std::atomic<int64_t> metadataTimeouts{0};
    std::atomic<size_t> lastFinished{0};

    // The loop waits here for the oldest record, a failure or cancellation.
    std::mutex loopMutex;
    std::condition_variable loopWake;
    std::exception_ptr failure;  // the first worker failure, under loopMutex

    // Workers wait here while the window is full.
    std::mutex workerMutex;
    std::condition_variable workerWake;

    // Indexes one ring length apart share a slot. With a ring of 4, index 5 reuses slot 1, and it
    // can be claimed only once the limit passes 5, that is after index 1 has been drained.
    Slot& slot(size_t index) { return slots[index % slots.size()]; }

    // Locking and releasing the mutex makes sure the waiter is either asleep or has yet to test
    // its condition, so the notification cannot fall between test and sleep.
    void wakeLoop() {
        { std::lock_guard guard(loopMutex); }
        loopWake.notify_one();
    }
    void wakeWorkers() {
        { std::lock_guard guard(workerMutex); }
        workerWake.notify_all();
    }

    // The next index to extract, waiting while the window is full; nothing
    // when every item is taken or the run stops.
    std::optional<size_t> claim() {
        for (;;) {
            if (stopping.load()) return std::nullopt;
            size_t next = nextSpawn.load();
            if (next >= total) return std::nullopt;
            if (next < spawnLimit.load()) {
                // The exchange fails when another worker took the index, or spuriously; both times
                // the loop starts over with fresh values.
                if (nextSpawn.compare_exchange_weak(next, next + 1)) return next;
                continue;
            }
            std::unique_lock lock(workerMutex);
            workerWake.wait(lock, [&] {
                return stopping.load() || nextSpawn.load() >= total ||
                       nextSpawn.load() < spawnLimit.load();
            });
        }
    }

    void fail(std::exception_ptr error) {
        {
            std::lock_guard guard(loopMutex);
            // Later failures are dropped. The failure is stored before the stop flag is set, so a
            // loop that sees the flag set here also finds the reason.
            if (!failure) failure = std::move(error);
        }
        stopping.store(true);
        loopWake.notify_one();
        wakeWorkers();
    }
};

void workerLoop(RunState& state, const std::vector<CollectedItem>& items,
                const std::vector<ScanRoot>& roots, const RecordContext& context) {
    while (std::optional<size_t> index = state.claim()) {
        const CollectedItem& item = items[*index];
        FileRecord record;
        try {
            record = makeRecord(item, static_cast<int64_t>(*index),
                                roots[static_cast<size_t>(item.rootIndex)], context);
        } catch (...) {
            state.fail(std::current_exception());
            return;
        }
        if (record.issues.contains(RecordIssues::mediaTimedOut())) ++state.mediaTimeouts;
        if (record.issues.contains(RecordIssues::metadataTimedOut())) ++state.metadataTimeouts;
        Slot& slot = state.slot(*index);
        slot.record = std::move(record);
        // Must come after the record is in place, since the loop reads the record as soon as it
        // sees the flag.
        slot.ready.store(true);
        state.lastFinished.store(*index);
        ++state.processed;
        // Only the oldest record lets the loop move on.
        if (*index == state.nextEmit.load()) state.wakeLoop();
    }
}

// Stops the workers and waits for them, whatever way the run ends.
class WorkerGroup {
  public:
    explicit WorkerGroup(RunState& state) : state_(state) {}
    ~WorkerGroup() { stop(); }
    template <class F>
    void start(size_t count, F body) {
        threads_.reserve(count);
        for (size_t i = 0; i < count; ++i) threads_.emplace_back(body);
    }
    // Sets the flag before waking, so that sleeping workers find it and leave claim(). A second
    // call joins nothing, because join() empties the list.
    void stop() {
        state_.stopping.store(true);
        state_.wakeWorkers();
        join();
    }
    void join() {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

  private:
    RunState& state_;
    std::vector<std::thread> threads_;
};

}  // namespace

ExtractionTotals extractAll(const ExtractionRequest& request) {
    const ScannerSettings& scanner = *request.scanner;
    const std::vector<CollectedItem>& items = *request.items;
    EventBuffer& buffer = *request.buffer;
    const CancellationToken& cancellation = request.cancellation;
    // Ends here also because the ring would otherwise have no slots and slot() would divide by
    // zero.
    if (items.empty()) return {};

    std::vector<FilePath> rootPaths;
    for (const ScanRoot& root : *request.roots) rootPaths.push_back(root.path);
    const int64_t concurrency = scanConcurrency(rootPaths, scanner);
    const int64_t media = mediaConcurrency(concurrency, scanner);
    const int64_t cores = activeProcessorCount();
    MediaGate mediaGate(media, scanner.extractionOptions.mediaTimeout,
                        mediaGateMaxAbandoned(cores, media), kGateCooldownSeconds);
    MediaGate blockingGate(concurrency, scanner.extractionOptions.blockingCallTimeout,
                           kBlockingGateMaxAbandoned, kGateCooldownSeconds);
    std::optional<VolumeCache> volumes;
    if (scanner.capturesFileIdentity) volumes.emplace();
    const size_t batchSize = static_cast<size_t>(std::max<int64_t>(1, scanner.batchSize));
    // At least one index per worker, so that a small setting does not leave workers idle: a window
    // of 8 with 16 workers becomes 16.
    const size_t window = static_cast<size_t>(
        std::max<int64_t>(std::max<int64_t>(1, scanner.reorderWindow), concurrency));
    const TimePoint start = TimePoint::now();
    const int64_t matched = static_cast<int64_t>(items.size());

    RecordContext context;
    context.options = &scanner.extractionOptions;
    context.extraction.folderSizer = request.folderSizer;
    context.extraction.lastOpened = request.lastOpened;
    context.extraction.mimeTypes = request.mimeTypes;
    context.extraction.mediaGate = &mediaGate;
    context.extraction.blockingGate = &blockingGate;
    context.extraction.hooks = scanner.hooks ? &*scanner.hooks : nullptr;
    context.extraction.cancellation = cancellation;
    context.volumes = volumes ? &*volumes : nullptr;

    auto state = std::make_shared<RunState>(items.size(), std::min(window, items.size()));
    // Opened before the workers start, because the loop raises the limit only after its first
    // wait.
    state->spawnLimit.store(std::min(window, items.size()));
    CancellationRegistration onCancel = cancellation.onCancel([state] {
        state->stopping.store(true);
        state->wakeLoop();
        state->wakeWorkers();
    });

    // Declared after the gates, the volume cache and the context, so its destructor joins the
    // threads before the things they use are destroyed, even when an exception leaves the
    // function.
    WorkerGroup workers(*state);
    workers.start(static_cast<size_t>(std::min<int64_t>(concurrency, matched)),
                  [&state = *state, &items, &request, &context] {
                      // Each worker has a token of its own, cancelled with the
                      // run's: the gates register on the caller's token for
                      // every call, and one token shared by all workers would
                      // make them queue on its lock.
                      CancellationSource own;
                      CancellationRegistration link =
                          context.extraction.cancellation.onCancel([own] { own.cancel(); });
                      RecordContext mine = context;
                      mine.extraction.cancellation = own.token();
                      workerLoop(state, items, *request.roots, mine);
                  });

    // A worker's failure wins over cancellation. The lock is released before stop(), since a
    // worker inside fail() needs it and joining would otherwise deadlock.
    auto rethrowIfStopped = [&] {
        std::exception_ptr failure;
        {
            std::lock_guard guard(state->loopMutex);
            failure = state->failure;
        }
        if (!failure && !cancellation.isCancelled()) return;
        workers.stop();
        if (failure) std::rethrow_exception(failure);
        throw CancellationError();
    };

    RecordBatch open;
    open.reserve(std::min(batchSize, items.size()));
    // Closed batches gather here and are sent only after the window is refilled, so that workers
    // keep going while send() waits for the consumer.
    std::vector<RecordBatch> outbox;
    // Below any real count, so that a progress event may go out before the first record is
    // finished.
    int64_t reportedProcessed = -1;
    size_t nextEmit = 0;
    while (nextEmit < items.size()) {
        // Wait for the oldest record, a failure or cancellation, or for the
        // moment a progress event is due while records keep finishing.
        {
            std::unique_lock lock(state->loopMutex);
            auto headReady = [&] {
                return state->slot(nextEmit).ready.load() || state->failure ||
                       state->stopping.load();
            };
            while (!headReady()) {
                auto wait = kShortestIdleWait;
                if (state->processed.load() != reportedProcessed && request.throttle) {
                    uint64_t last = request.throttle->lastNanoseconds;
                    double due = request.throttle->interval -
                                 static_cast<double>(monotonicNanoseconds() - last) / 1e9;
                    // With an interval of 0.1 and the last tick 0.03 seconds ago the wait is about
                    // 70 ms; with 4 ms left it is raised to 10. When progress is due already, the
                    // loop goes on without a ready record and the drain takes nothing.
                    if (last == 0 || due <= 0) break;
                    wait = std::max(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::duration<double>(due)));
                }
                state->loopWake.wait_for(lock, wait);
            }
        }
        rethrowIfStopped();

        // Drain in order.
        while (nextEmit < items.size() && state->slot(nextEmit).ready.load()) {
            Slot& slot = state->slot(nextEmit);
            open.push_back(std::move(slot.record));
            slot.record = FileRecord();
            // Must be cleared before the limit is raised, or it could wipe the flag of the next
            // record put in this slot.
            slot.ready.store(false);
            ++nextEmit;
            if (open.size() >= batchSize) {
                outbox.push_back(std::move(open));
                open = RecordBatch();
                open.reserve(std::min(batchSize, items.size() - nextEmit));
            }
        }
        // Stored before the ready flags are tested again, while a worker sets its flag before
        // reading this position. So either the worker sees that it must wake the loop, or the loop
        // sees the record.
        state->nextEmit.store(nextEmit);
        // Refill: workers may take indexes up to the window past the oldest.
        state->spawnLimit.store(std::min(items.size(), nextEmit + window));
        state->wakeWorkers();

        const int64_t processed = state->processed.load();
        bool tick = false;
        if (request.throttle && processed != reportedProcessed) tick = request.throttle->tick();
        // A partly filled batch goes out at a tick, so the progress event follows the records
        // drained so far. Its count may still be ahead of them, as it includes records finished
        // out of order.
        if (tick && !open.empty()) {
            outbox.push_back(std::move(open));
            open = RecordBatch();
            open.reserve(std::min(batchSize, items.size() - nextEmit));
        }
        for (RecordBatch& batch : outbox) buffer.send(std::move(batch));
        outbox.clear();
        if (tick) {
            reportedProcessed = processed;
            ScanProgress p;
            p.phase = ScanProgress::Phase::reading;
            p.examined = request.examined;
            p.matched = matched;
            p.processed = processed;
            p.currentPath = items[state->lastFinished.load()].path.text();
            double elapsed = TimePoint::now().secondsSince(start);
            // With 200 of 1000 records done in 4 seconds, the rate so far gives 800 * 4 / 200 = 16
            // seconds. Early on no estimate is given.
            if (processed > 0 && processed < matched && elapsed > kEstimateAfterSeconds)
                p.estimatedSecondsRemaining =
                    static_cast<double>(matched - processed) * elapsed / processed;
            p.unreadableFolders = request.unreadableFolders;
            p.mediaTimeouts = state->mediaTimeouts.load();
            p.metadataTimeouts = state->metadataTimeouts.load();
            buffer.offer(std::move(p));
        }
        rethrowIfStopped();
    }

    if (!open.empty()) buffer.send(std::move(open));
    cancellation.throwIfCancelled();
    // Needs no stop(): each index has been claimed by now, so the workers leave claim() by
    // themselves. The timeout counters are final once they are joined.
    workers.join();
    return ExtractionTotals{state->mediaTimeouts.load(), state->metadataTimeouts.load()};
}

}  // namespace kel

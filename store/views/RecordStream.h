// A stream of record batches, produced on a thread of its own and pulled by
// one consumer. Exports and record sources read a list's records this way
// without holding more than a few batches: at most four wait between the
// producer and the consumer. A batch offered while four wait is refused and
// stays with the producer, which offers it again every 2 ms, so nothing is
// lost or reordered when the consumer lags.
//
// The producer first obtains the row ids (given up front, or read from a
// view), then reads the records chunk by chunk, each chunk one read of its
// own. It ends the stream normally after the last chunk, with its error on
// the first failure (batches already delivered stay delivered), or with the
// cancellation error once the consumer went away. Ending the consumption
// (cancel(), a cancelled consumer token, or destroying the stream) cancels
// the producer; it looks for that before every chunk and before every
// renewed offer, and the destructor waits for it to end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "model/Cancellation.h"
#include "model/FileRecord.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class RecordStream {
  public:
    using Batch = std::vector<FileRecord>;
    // Runs on the producer's thread; may fail.
    using IDSource = std::function<std::vector<RowID>()>;
    // The same, handed the producer's token, which is cancelled when the
    // consumption ends: a long read of the ids can stop at once.
    using CancellableIDSource = std::function<std::vector<RowID>(const CancellationToken&)>;
    // The records of one chunk of ids, in the order of the ids; may fail.
    using ChunkReader = std::function<Batch(const std::vector<RowID>&)>;

    static constexpr size_t kCapacity = 4;
    static constexpr std::chrono::milliseconds kRetryInterval{2};

    // Starts the producer at once. Chunks hold `batchSize` ids (1 when it is
    // below 1); the last one may be shorter.
    static std::unique_ptr<RecordStream> start(IDSource ids, int64_t batchSize, ChunkReader read);
    static std::unique_ptr<RecordStream> start(CancellableIDSource ids, int64_t batchSize,
                                               ChunkReader read);

    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // The oldest waiting batch, waiting for one when none is there; nothing
    // at the normal end. After a failure the waiting batches come first,
    // then one pull throws the producer's error, then the end. A pull with
    // a cancelled token (or whose token is cancelled while it waits) ends
    // the consumption: it cancels the producer and returns the end.
    std::optional<Batch> next(const CancellationToken& consumer = {});

    // Ends the consumption: drops the waiting batches and cancels the
    // producer. Later pulls return the end.
    void cancel();

    // Waits until the producer has ended (tests, callers that must know
    // no read is running any more).
    void waitForProducer();

    // Inspection for tests.
    size_t waitingBatches() const;
    bool producerHasEnded() const;

  private:
    struct Shared;
    explicit RecordStream(std::shared_ptr<Shared> shared);
    static void produce(Shared& shared, const CancellableIDSource& ids, size_t batchSize,
                        const ChunkReader& read);

    std::shared_ptr<Shared> shared_;
    std::thread producer_;
};

}  // namespace kel

// The pulled stream of one scan. The scan runs on its own thread, started
// before the stream is returned; the stream owns that thread. Ending the
// stream early (cancel(), a cancelled consumer token, or destroying the
// stream) cancels the scan: queued events are dropped and the consumer sees
// a normal end, never an error. Destroying the stream waits for the scan's
// thread, which notices the cancellation at its next check.
//
// Only one thread at a time may pull.
#pragma once

#include <memory>
#include <optional>
#include <thread>

#include "model/Cancellation.h"
#include "scanner/EventBuffer.h"
#include "scanner/ScanEvents.h"

namespace kel {

class ScanTreeStream {
  public:
    ScanTreeStream(std::shared_ptr<EventBuffer> buffer, std::thread task);
    ScanTreeStream(ScanTreeStream&&) noexcept = default;
    ScanTreeStream& operator=(ScanTreeStream&& other) noexcept;
    ~ScanTreeStream();

    // The next event; nothing at the end. Throws the scan's failure once.
    std::optional<ScanTreeEvent> next(const CancellationToken& consumer = {});
    // The next event when it is a record batch already waiting; nothing
    // otherwise. Never waits.
    std::optional<RecordBatch> nextQueuedBatch();
    // Ends the scan from any thread; a waiting pull returns the end.
    void cancel();

  private:
    void release();

    std::shared_ptr<EventBuffer> buffer_;
    std::thread task_;
};

// The same stream without the structure event.
class ScanEventStream {
  public:
    explicit ScanEventStream(ScanTreeStream stream) : stream_(std::move(stream)) {}

    std::optional<ScanEvent> next(const CancellationToken& consumer = {});
    void cancel() { stream_.cancel(); }

  private:
    ScanTreeStream stream_;
};

}  // namespace kel

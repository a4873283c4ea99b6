/*
 * Joins the consumer's pulls to the scan's thread through the shared buffer, and ties that
 * thread's lifetime to the stream.
 */
#include "scanner/ScanStream.h"

namespace kel {

ScanTreeStream::ScanTreeStream(std::shared_ptr<EventBuffer> buffer, std::thread task)
    : buffer_(std::move(buffer)), task_(std::move(task)) {}

ScanTreeStream& ScanTreeStream::operator=(ScanTreeStream&& other) noexcept {
    if (this != &other) {
        // Assigning to a thread that is still joinable terminates the process, so the old scan is
        // ended and joined first.
        release();
        buffer_ = std::move(other.buffer_);
        task_ = std::move(other.task_);
    }
    return *this;
}

ScanTreeStream::~ScanTreeStream() {
    release();
}

// Cancelling comes before joining, or the join would wait for a scan nobody pulls from. A
// moved-from stream has neither buffer nor thread, so this does nothing there.
void ScanTreeStream::release() {
    if (buffer_) buffer_->cancel();
    if (task_.joinable()) task_.join();
    buffer_.reset();
}

std::optional<ScanTreeEvent> ScanTreeStream::next(const CancellationToken& consumer) {
    if (!buffer_) return std::nullopt;
    return buffer_->next(consumer);
}

std::optional<RecordBatch> ScanTreeStream::nextQueuedBatch() {
    if (!buffer_) return std::nullopt;
    return buffer_->takeQueuedBatch();
}

void ScanTreeStream::cancel() {
    if (buffer_) buffer_->cancel();
}

std::optional<ScanEvent> ScanEventStream::next(const CancellationToken& consumer) {
    while (std::optional<ScanTreeEvent> event = stream_.next(consumer)) {
        if (auto* progress = std::get_if<ScanProgress>(&*event))
            return ScanEvent(std::move(*progress));
        if (auto* records = std::get_if<RecordBatch>(&*event))
            return ScanEvent(std::move(*records));
        // A structure event: wait for the next one.
    }
    return std::nullopt;
}

}  // namespace kel

#include "export/CompleteRecordSource.h"

#include "export/ExportError.h"

namespace kel {
namespace {

class CountingStream : public ExportBatchStream {
  public:
    CountingStream(const ExportRecordSource& source, std::unique_ptr<ExportBatchStream> stream)
        : source_(source), stream_(std::move(stream)) {}

    std::optional<ExportBatch> next(const CancellationToken& token) override {
        std::optional<ExportBatch> batch = stream_->next(token);
        if (batch) {
            delivered_ += int64_t(batch->size());
            return batch;
        }
        // Asked at the end, so a source that counts by reading pays only
        // when its stream is done.
        const int64_t counted = source_.count(token);
        if (delivered_ < counted) throw ExportError::sourceEndedEarly(counted, delivered_);
        return std::nullopt;
    }

  private:
    const ExportRecordSource& source_;
    std::unique_ptr<ExportBatchStream> stream_;
    int64_t delivered_ = 0;
};

}  // namespace

std::unique_ptr<ExportBatchStream> CompleteRecordSource::batches() const {
    return std::make_unique<CountingStream>(source_, source_.batches());
}

}  // namespace kel

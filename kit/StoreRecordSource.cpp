#include "kit/StoreRecordSource.h"

#include "store/views/RecordStream.h"

namespace kel {
namespace {

// Holds the store's current batch until the next pull.
class StoreBatchStream : public ExportBatchStream {
  public:
    explicit StoreBatchStream(std::unique_ptr<RecordStream> stream) : stream_(std::move(stream)) {}

    std::optional<ExportBatch> next(const CancellationToken& token) override {
        token.throwIfCancelled();
        current_ = stream_->next(token);
        if (!current_) {
            // A cancelled pull ends the record stream; report it as what it is.
            token.throwIfCancelled();
            return std::nullopt;
        }
        return ExportBatch(*current_);
    }

  private:
    std::unique_ptr<RecordStream> stream_;
    std::optional<RecordStream::Batch> current_;
};

}  // namespace

StoreRecordSource::StoreRecordSource(std::shared_ptr<FileStore> store, std::vector<RowID> ids,
                                     int64_t batchSize)
    : store_(std::move(store)),
      ids_(std::make_shared<const std::vector<RowID>>(std::move(ids))),
      batchSize_(std::max<int64_t>(batchSize, 1)) {}

StoreRecordSource StoreRecordSource::forView(std::shared_ptr<FileStore> store, const ViewSpec& view,
                                             int64_t batchSize, const CancellationToken& cancel) {
    std::vector<RowID> ids = store->viewIDs(view, cancel);
    return StoreRecordSource(std::move(store), std::move(ids), batchSize);
}

int64_t StoreRecordSource::count(const CancellationToken&) const {
    return int64_t(ids_->size());
}

ExportKindCounts StoreRecordSource::kindCounts(const CancellationToken& token) const {
    token.throwIfCancelled();
    ExportKindCounts counts;
    store_->forEachRecordByID(*ids_, {}, [&](FileRecord&& record) {
        ++counts[record.kind];
        return !token.isCancelled();
    });
    token.throwIfCancelled();
    return counts;
}

std::unique_ptr<ExportBatchStream> StoreRecordSource::batches() const {
    return std::make_unique<StoreBatchStream>(store_->recordStream(*ids_, batchSize_));
}

}  // namespace kel

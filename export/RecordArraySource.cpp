/*
 * Serves records in memory as consecutive slices of one span, without copying them per batch. The
 * source and its streams share `owned_`, which is null when the records belong to the caller. Each
 * stream keeps its own position, so passes don't affect each other.
 */
#include "export/RecordArraySource.h"

#include <algorithm>

namespace kel {
namespace {

// The cursor of one pass: the position of the next record.
class ArrayStream : public ExportBatchStream {
  public:
    ArrayStream(std::shared_ptr<const std::vector<FileRecord>> owned,
                std::span<const FileRecord> records, size_t batchSize)
        : owned_(std::move(owned)), records_(records), batchSize_(batchSize) {}

    std::optional<ExportBatch> next(const CancellationToken&) override {
        if (position_ >= records_.size()) return std::nullopt;
        // With 2500 records and a batch size of 1000 the slices are 0 to 1000, 1000 to 2000 and
        // 2000 to 2500. The inner min keeps a huge batch size from overflowing the sum.
        const size_t end =
            std::min(records_.size(), position_ + std::min(batchSize_, records_.size()));
        ExportBatch batch = records_.subspan(position_, end - position_);
        position_ = end;
        return batch;
    }

  private:
    std::shared_ptr<const std::vector<FileRecord>> owned_;  // keeps owned records alive
    std::span<const FileRecord> records_;
    size_t batchSize_;
    size_t position_ = 0;
};

}  // namespace

// `records_` is made from `*owned_`, so `owned_` must stay declared first. The vector sits behind
// the pointer, so copying the source leaves the span valid. A batch size below 1 becomes 1, since
// a stream with size 0 would never advance.
RecordArraySource::RecordArraySource(std::vector<FileRecord> records, int64_t batchSize)
    : owned_(std::make_shared<const std::vector<FileRecord>>(std::move(records))),
      records_(*owned_),
      batchSize_(std::max<int64_t>(batchSize, 1)) {}

RecordArraySource::RecordArraySource(std::shared_ptr<const std::vector<FileRecord>> owned,
                                     std::span<const FileRecord> records, int64_t batchSize)
    : owned_(std::move(owned)), records_(records), batchSize_(std::max<int64_t>(batchSize, 1)) {}

RecordArraySource RecordArraySource::viewing(std::span<const FileRecord> records,
                                             int64_t batchSize) {
    return RecordArraySource(nullptr, records, batchSize);
}

int64_t RecordArraySource::count(const CancellationToken&) const {
    return int64_t(records_.size());
}

ExportKindCounts RecordArraySource::kindCounts(const CancellationToken&) const {
    ExportKindCounts counts;
    // The whole list counts as one batch, with no stream needed.
    addKinds(counts, records_);
    return counts;
}

std::unique_ptr<ExportBatchStream> RecordArraySource::batches() const {
    return std::make_unique<ArrayStream>(owned_, records_, size_t(batchSize_));
}

}  // namespace kel

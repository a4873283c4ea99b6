// The record source over records already in memory, in batches of a fixed
// size (at least 1; every batch but the last holds exactly that many). A
// list that fits one batch is handed on as it is, without copying.
//
// The source either owns its records (made from a vector) or views records
// the caller keeps alive for as long as the source and its streams are used
// (made from a span). Immutable once made; may be shared between threads,
// each stream being pulled by one thread.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "export/ExportRecordSource.h"

namespace kel {

class RecordArraySource : public ExportRecordSource {
  public:
    static constexpr int64_t kDefaultBatchSize = 1000;

    // Owns the records.
    explicit RecordArraySource(std::vector<FileRecord> records,
                               int64_t batchSize = kDefaultBatchSize);
    // Views the caller's records, which must outlive the source's use.
    static RecordArraySource viewing(std::span<const FileRecord> records,
                                     int64_t batchSize = kDefaultBatchSize);

    std::span<const FileRecord> records() const { return records_; }
    int64_t batchSize() const { return batchSize_; }

    int64_t count(const CancellationToken& token = {}) const override;
    ExportKindCounts kindCounts(const CancellationToken& token = {}) const override;
    std::unique_ptr<ExportBatchStream> batches() const override;

  private:
    RecordArraySource(std::shared_ptr<const std::vector<FileRecord>> owned,
                      std::span<const FileRecord> records, int64_t batchSize);

    std::shared_ptr<const std::vector<FileRecord>> owned_;
    std::span<const FileRecord> records_;
    int64_t batchSize_;
};

}  // namespace kel

// The export record source over stored rows: the given row ids (rows of one
// or several lists, in the given order) or the rows of a view in the view's
// order. The ids are fixed when the source is made; a row removed since then
// is counted by count() but not delivered (count() is the number of ids), so
// an export of it fails as incomplete.
//
// Streams read the records on a thread of their own, batch by batch (each
// batch one read of the store), so a whole list is never in memory. The
// source may be shared between threads; each stream is pulled by one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "export/ExportRecordSource.h"
#include "store/types/StoreTypes.h"
#include "store/views/ViewSpec.h"

namespace kel {

class FileStore;

class StoreRecordSource : public ExportRecordSource {
  public:
    static constexpr int64_t kDefaultBatchSize = 1000;

    StoreRecordSource(std::shared_ptr<FileStore> store, std::vector<RowID> ids,
                      int64_t batchSize = kDefaultBatchSize);
    // The view's row ids, read now (FileStore::viewIDs); the read ends with
    // CancellationError soon after `cancel` is cancelled.
    static StoreRecordSource forView(std::shared_ptr<FileStore> store, const ViewSpec& view,
                                     int64_t batchSize = kDefaultBatchSize,
                                     const CancellationToken& cancel = {});

    const std::vector<RowID>& ids() const { return *ids_; }

    int64_t count(const CancellationToken& token = {}) const override;
    // One read of the rows' kinds (no value columns).
    ExportKindCounts kindCounts(const CancellationToken& token = {}) const override;
    std::unique_ptr<ExportBatchStream> batches() const override;

  private:
    std::shared_ptr<FileStore> store_;
    std::shared_ptr<const std::vector<RowID>> ids_;
    int64_t batchSize_;
};

}  // namespace kel

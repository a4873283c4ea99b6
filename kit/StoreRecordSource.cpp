#include "kit/StoreRecordSource.h"

#include <algorithm>

#include "export/ExportError.h"
#include "store/FileStore.h"
#include "store/types/FileStoreError.h"
#include "store/views/RecordStream.h"

namespace kel {
namespace {

// The lists the rows belong to, each once.
std::vector<ListID> storeSourceLists(const std::vector<RowID>& ids) {
    std::vector<ListID> lists;
    for (RowID id : ids)
        if (std::find(lists.begin(), lists.end(), id.list()) == lists.end())
            lists.push_back(id.list());
    return lists;
}

// Holds the store's current batch until the next pull. With each batch it
// makes sure the rows' lists still exist: a list deleted while it is read
// may still deliver its rows until the purge reaches them, and an export of
// it must fail at once rather than end as a success.
class StoreBatchStream : public ExportBatchStream {
  public:
    StoreBatchStream(std::shared_ptr<FileStore> store,
                     const std::shared_ptr<const std::vector<RowID>>& ids,
                     std::unique_ptr<RecordStream> stream)
        : store_(std::move(store)), lists_(storeSourceLists(*ids)), stream_(std::move(stream)) {}

    std::optional<ExportBatch> next(const CancellationToken& token) override {
        token.throwIfCancelled();
        current_ = stream_->next(token);
        // A cancelled pull ends the record stream; report it as what it is.
        if (!current_) token.throwIfCancelled();
        requireLists();
        if (!current_) return std::nullopt;
        return ExportBatch(*current_);
    }

  private:
    void requireLists() const {
        for (ListID list : lists_) {
            try {
                store_->lists().info(list);
            } catch (const FileStoreError& e) {
                if (e.kind() == FileStoreError::Kind::listNotFound)
                    throw ExportError::listDeleted();
                throw;
            }
        }
    }

    std::shared_ptr<FileStore> store_;
    std::vector<ListID> lists_;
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
    std::vector<RowID> ids = store->views().viewIDs(view, cancel);
    return StoreRecordSource(std::move(store), std::move(ids), batchSize);
}

int64_t StoreRecordSource::count(const CancellationToken&) const {
    return int64_t(ids_->size());
}

ExportKindCounts StoreRecordSource::kindCounts(const CancellationToken& token) const {
    token.throwIfCancelled();
    ExportKindCounts counts;
    store_->views().forEachRecordByID(*ids_, {}, [&](FileRecord&& record) {
        ++counts[record.kind];
        return !token.isCancelled();
    });
    token.throwIfCancelled();
    return counts;
}

std::unique_ptr<ExportBatchStream> StoreRecordSource::batches() const {
    return std::make_unique<StoreBatchStream>(store_, ids_,
                                              store_->views().recordStream(*ids_, batchSize_));
}

}  // namespace kel

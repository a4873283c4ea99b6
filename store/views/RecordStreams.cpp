// The store's record streams: the producer reads each chunk of ids as one
// read of its own, through the store's cache of list roots. It keeps the
// store alive until it ends.
#include "store/views/RecordStream.h"
#include "store/views/ViewSQL.h"

namespace kel {

namespace {

RecordStream::ChunkReader chunkReader(std::shared_ptr<FileStore> store) {
    return [store = std::move(store)](const std::vector<RowID>& chunk) {
        return store->performRead([&](db::Connection& c) {
            return FileStore::fetchRecords(c, chunk, store->rootsCache());
        });
    };
}

}  // namespace

std::unique_ptr<RecordStream> FileStore::recordStream(std::vector<RowID> ids, int64_t batchSize) {
    return RecordStream::start([ids = std::move(ids)]() mutable { return std::move(ids); },
                               batchSize, chunkReader(shared_from_this()));
}

std::unique_ptr<RecordStream> FileStore::viewRecordStream(const ViewSpec& view, int64_t batchSize) {
    std::shared_ptr<FileStore> store = shared_from_this();
    return RecordStream::start(
        RecordStream::CancellableIDSource([store, view](const CancellationToken& cancel) {
            return store->viewIDs(view, cancel);
        }),
        batchSize, chunkReader(store));
}

}  // namespace kel

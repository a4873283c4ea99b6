// The store's record streams: the producer reads each chunk of ids as one
// read of its own, through the library's cache of list roots. It keeps the
// library alive until it ends.
#include "store/views/RecordStream.h"
#include "store/views/ViewSQL.h"

namespace kel {

namespace {

RecordStream::ChunkReader chunkReader(std::shared_ptr<Library> library) {
    return [library = std::move(library)](const std::vector<RowID>& chunk) {
        return library->performRead([&](db::Connection& c) {
            return Views::fetchRecords(c, chunk, library->rootsCache());
        });
    };
}

}  // namespace

std::unique_ptr<RecordStream> Views::recordStream(std::vector<RowID> ids, int64_t batchSize) {
    return RecordStream::start([ids = std::move(ids)]() mutable { return std::move(ids); },
                               batchSize, chunkReader(library_.shared_from_this()));
}

std::unique_ptr<RecordStream> Views::viewRecordStream(const ViewSpec& view, int64_t batchSize) {
    std::shared_ptr<Library> library = library_.shared_from_this();
    return RecordStream::start(
        RecordStream::CancellableIDSource([library, view](const CancellationToken& cancel) {
            return Views(*library).viewIDs(view, cancel);
        }),
        batchSize, chunkReader(library));
}

}  // namespace kel

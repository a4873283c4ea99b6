// The page reader: its own read-only connection for pages of records.
#include "store/views/PageReader.h"
#include "store/types/StoredBytes.h"

namespace kel {

std::shared_ptr<PageReader> FileStore::makePageReader() {
    db::ConnectionOptions options = pool_->readerOptions();
    const int cacheSize = options_.cacheSizeMB;
    const int64_t mapBytes = std::max<int64_t>(0, options_.mapBytes);
    auto queue = std::make_unique<db::DatabaseQueue>(
        url_, options, [cacheSize, mapBytes](db::Connection& c) {
            c.execute("PRAGMA cache_size = -" + std::to_string(int64_t(cacheSize) * 1024));
            c.execute("PRAGMA mmap_size = " + std::to_string(mapBytes));
        });
    return std::shared_ptr<PageReader>(new PageReader(shared_from_this(), std::move(queue)));
}

std::vector<FileRecord> PageReader::records(std::span<const RowID> ids) {
    if (ids.empty()) return {};
    std::vector<RowID> ordered(ids.begin(), ids.end());
    return queue_->read([&](db::Connection& c) {
        return FileStore::fetchRecords(c, ordered, store_->rootsCache());
    });
}

}  // namespace kel

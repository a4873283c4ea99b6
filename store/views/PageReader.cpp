// The page reader: its own read-only connection for pages of records.
#include "store/views/PageReader.h"
#include "store/types/StoredBytes.h"

namespace kel {

std::shared_ptr<PageReader> Views::makePageReader() {
    db::ConnectionOptions options = library_.pool().readerOptions();
    const int cacheSize = library_.options().cacheSizeMB;
    // SQLite takes a negative mmap_size as a return to its default limit, so negative settings
    // become 0, which turns mapping off.
    const int64_t mapBytes = std::max<int64_t>(0, library_.options().mapBytes);
    auto queue = std::make_unique<db::DatabaseQueue>(
        library_.url(), options, [cacheSize, mapBytes](db::Connection& c) {
            // A negative cache_size counts KiB instead of pages: 64 MB gives -65536. Widening
            // before the multiplication keeps large settings from overflowing int.
            c.execute("PRAGMA cache_size = -" + std::to_string(int64_t(cacheSize) * 1024));
            c.execute("PRAGMA mmap_size = " + std::to_string(mapBytes));
        });
    // The constructor is private, open to Views as a friend, so std::make_shared could not call
    // it.
    return std::shared_ptr<PageReader>(
        new PageReader(library_.shared_from_this(), std::move(queue)));
}

std::vector<FileRecord> PageReader::records(std::span<const RowID> ids) {
    // An empty request returns without waiting for the queue.
    if (ids.empty()) return {};
    std::vector<RowID> ordered(ids.begin(), ids.end());
    return queue_->read(
        [&](db::Connection& c) { return Views::fetchRecords(c, ordered, library_->rootsCache()); });
}

}  // namespace kel

// The page reader, and the store's other reads of whole records by
// identifier: one record, several, and every record of one list.
#include "store/PageReader.h"

#include "store/ListStates.h"

namespace kel {

// Gives the reader a read-only connection and queue of its own, apart from the store's pool. The
// store must already be owned by a shared_ptr, or shared_from_this throws.
std::shared_ptr<PageReader> FileStore::makePageReader() {
    db::ConnectionOptions options;
    options.readOnly = true;
    options.create = false;
    options.busyTimeout = options_.busyTimeout;
    const int cacheSize = options_.cacheSizeMB;
    auto queue = std::make_unique<db::DatabaseQueue>(url_, options, [cacheSize](db::Connection& c) {
        // A negative cache_size is a size in KiB rather than a number of pages, so 8 MB becomes
        // -8192. The product is taken in 64 bits to keep a large setting from overflowing int.
        c.execute("PRAGMA cache_size = -" + std::to_string(int64_t(cacheSize) * 1024));
    });
    return std::shared_ptr<PageReader>(new PageReader(shared_from_this(), std::move(queue)));
}

// No identifiers means no visit to the queue. The roots cache is the store's own, shared with its
// other reads.
std::vector<FileRecord> PageReader::records(std::span<const RowID> ids) {
    if (ids.empty()) return {};
    std::vector<RowID> ordered(ids.begin(), ids.end());
    return queue_->read([&](db::Connection& c) {
        return FileStore::fetchRecords(c, ordered, store_->rootsCache());
    });
}

std::vector<FileRecord> FileStore::records(std::span<const RowID> ids) {
    if (ids.empty()) return {};
    std::vector<RowID> ordered(ids.begin(), ids.end());
    return performRead([&](db::Connection& c) { return fetchRecords(c, ordered, roots_); });
}

// Views the parameter as a span of one; an identifier without a row gives nothing rather than an
// error.
std::optional<FileRecord> FileStore::record(RowID id) {
    std::vector<FileRecord> found = records(std::span<const RowID>(&id, 1));
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<FileRecord> FileStore::fetchListRecords(db::Connection& c, ListID list,
                                                    RootsCache& roots) {
    listInfo(c, list);
    return selectRecords(c, listRangeCondition(list), "id", {}, roots);
}

std::vector<FileRecord> FileStore::allRecords(ListID list) {
    return performRead([&](db::Connection& c) { return fetchListRecords(c, list, roots_); });
}

}  // namespace kel

// The records of a table's rows, read page by page into a bounded cache.
//
// The view is an ordered array of row ids (setIDs); row index i shows the
// i-th id. Records are read in pages of 50 rows into a use-ordered cache
// keyed by row id (RowCache: 3000 records kept, trimmed in bulk once more
// than 3750 are held), so the cache stays valid when the same list is
// sorted, filtered or scoped again.
//
// The main thread never reads: record() answers from the cache, or returns
// nothing, remembers the row as a placeholder and queues its page. The
// pages on screen read first, through the source's own PageReader (its own
// connection on its own thread, so a refresh or a scan holding the store's
// pool can't hold them up); pages ahead of the visible rows in the
// direction of scrolling read on the store's pool, at most 4 at a time,
// nearest first. When a page arrives its placeholder rows that are still
// on screen are handed to refillRows. A failed read leaves its rows as
// placeholders, unreported; they are asked for again when shown again.
//
// `generation` grows with every setIDs: a page read for an earlier view
// still fills the cache (records don't depend on the view) but touches
// neither the bookkeeping nor the table.
//
// Threading: a QObject of the main thread; the reads run on pool threads
// with copies of the ids and come back through the posting helper.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "app/table/StampedCache.h"
#include "model/FileRecord.h"
#include "store/types/StoreTypes.h"

namespace kel {

class FileStore;

class PageReader;

using RowCache = StampedCache<FileRecord, RowID>;

// One read the source asks for. `deliver` runs on the main thread with the
// records read (in any order; ids without a row give none), or with nothing
// after an error.
struct RowRead {
    enum class Path : uint8_t {
        // A page on screen: the source's own reader.
        visible,
        // A page ahead of the visible rows: the store's pool.
        lookahead,
        // A chunk of readRecords or recordForID: the store's pool.
        direct,
    };
    Path path = Path::visible;
    std::vector<RowID> ids;
    std::function<void(std::vector<FileRecord>)> deliver;
};

class RowSource : public QObject {
    Q_OBJECT

  public:
    static constexpr int kPageSize = 50;
    static constexpr int kMaxInFlight = 4;
    static constexpr size_t kCacheCapacity = 3000;
    static constexpr size_t kCacheLimit = kCacheCapacity + kCacheCapacity / 4;
    static constexpr size_t kChunkSize = 500;

    // Starts a read; the default runs it on a pool and posts the result.
    using Reads = std::function<void(RowRead)>;
    using Ids = std::shared_ptr<const std::vector<RowID>>;

    // Reads through `store`: a PageReader made now (without one, on-screen
    // pages read through the store as well) and the store's pool.
    RowSource(std::shared_ptr<FileStore> store, ListID list, QObject* parent = nullptr);
    // Reads through `reads` (tests deliver them when they choose).
    RowSource(ListID list, Reads reads, QObject* parent = nullptr);
    ~RowSource() override;

    ListID list() const { return list_; }
    const std::vector<RowID>& ids() const { return *ids_; }
    const Ids& sharedIDs() const { return ids_; }
    int count() const { return int(ids_->size()); }
    int64_t generation() const { return generation_; }

    // The view's rows; the cache is kept.
    void setIDs(Ids ids);
    void setIDs(std::vector<RowID> ids);

    // The record at a row index from the cache (valid until the cache next
    // changes), else nothing: the row becomes a placeholder and its page is
    // read. Nothing outside the ids.
    const FileRecord* record(int index);
    // The cached record of an id without reading or marking it used.
    const FileRecord* cachedRecord(RowID id) const { return cache_.peek(id); }

    // The vertical scroll position in pixels, after every change, and the
    // height of one row; reads ahead in the direction of scrolling.
    void didScroll(double y, double rowHeight);

    // The records of `ids` in the given order, ids without a record left
    // out: cached ones at once, the rest read on the pool in chunks of 500.
    // `done` runs on the main thread, possibly before this returns.
    void readRecords(const std::vector<RowID>& ids,
                     std::function<void(std::vector<FileRecord>)> done);
    // One record, read with the page of `siblings` around `position` (the
    // tree passes the row's folder and its place in it) on a miss.
    void recordForID(RowID id, std::vector<RowID> siblings, int position,
                     std::function<void(std::optional<FileRecord>)> done);

    RowCache& cache() { return cache_; }
    void removeFromCache(std::span<const RowID> ids);

    // Set by the owner once it has a table. The visible row indexes
    // [lower, upper); whether a row is on screen now; the rows to fill
    // again after their records arrived (ascending).
    std::function<std::pair<int, int>()> visibleRange;
    std::function<bool(int row)> isRowShown;
    std::function<void(const std::vector<int>& rows)> refillRows;

    // Bookkeeping, read by tests.
    const std::set<int>& placeholderRows() const { return placeholderRows_; }
    const std::set<int>& inFlight() const { return inFlight_; }
    const std::set<int>& visibleInFlight() const { return visibleInFlight_; }
    const std::set<int>& wanted() const { return wanted_; }
    double direction() const { return direction_; }
    double lastScrollY() const { return lastScrollY_; }
    int lookaheadRows() const { return lookaheadRows_; }
    bool isPageLoaded(int page) const;

  private:
    void startDefaultRead(RowRead read);
    void requestVisiblePage(int page);
    void pump();
    void fetchPage(int page);
    void applyPage(int page, std::vector<FileRecord> records, int64_t generation, bool visible);
    std::vector<RowID> pageIDs(int page) const;
    std::pair<int, int> currentVisibleRange() const;
    void insert(std::vector<FileRecord>& records);

    ListID list_;
    std::shared_ptr<FileStore> store_;
    std::shared_ptr<PageReader> reader_;
    Reads reads_;
    Ids ids_;
    RowCache cache_{kCacheLimit, kCacheCapacity};
    std::set<int> placeholderRows_;
    std::set<int> inFlight_;
    std::set<int> visibleInFlight_;
    std::set<int> wanted_;
    int64_t generation_ = 0;
    double lastScrollY_ = 0;
    double direction_ = 1.0;
    int lookaheadRows_ = 0;
};

}  // namespace kel

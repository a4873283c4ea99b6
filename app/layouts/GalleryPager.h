// The gallery's records: the view's ordered row ids and a cache of the
// records read so far, keyed by row id, filled in pages of 60 items.
//
// The main thread never waits on the library. `record` answers from the
// cache only; a miss queues the item's page as a background read and says
// the item is pending, and when the page arrives `recordsArrived` names the
// positions it filled so the owner can draw them again. `prefetch` reads
// the pages of items about to be shown; `readRecords` reads the records of
// a selection in chunks of 500 and hands them to a completion.
//
// Background reads run on the pool given (the gallery passes
// ListViewModel::backgroundPool(), which the application drains before
// the store closes), at
// most four at once, since the store has six readers and the table and
// counts need theirs; further pages wait their turn, on-demand pages before
// prefetched ones. A read carries the generation it started in: one that
// arrives after `replaceIDs` is dropped, and one that arrives after the
// pager is gone applies nothing. Records are stored under their own row
// id, never the asked-for one.
//
// Rows a successful read did not return (removed meanwhile) are remembered
// as absent until the ids change or they are evicted, so an item without a
// record is shown empty instead of being read again and again.
//
// Threading: a QObject of the main thread; the reads run on pool threads
// with copies of what they need.
#pragma once

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/FileRecord.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class FileStore;

class GalleryPager : public QObject {
    Q_OBJECT
  public:
    using Read = std::function<std::vector<FileRecord>(std::span<const RowID>)>;
    // Where records come from; both run on pool threads and may throw.
    struct Reads {
        Read page;   // on-demand pages: the page reader (may be empty)
        Read store;  // prefetched pages, selections and the page reader's fallback
    };

    enum class ItemState : uint8_t {
        outside,  // no item at that position
        ready,    // the record is cached
        pending,  // its page is being read; `recordsArrived` follows
        absent,   // the library has no record for the row
    };
    struct Item {
        ItemState state = ItemState::outside;
        const FileRecord* record = nullptr;  // valid until the cache next changes
    };

    static constexpr int64_t kPageSize = 60;
    static constexpr size_t kChunkSize = 500;
    static constexpr size_t kTrimAbove = 6000;
    static constexpr int64_t kTrimMargin = 1500;
    static constexpr int kMaxReads = 4;

    // Reads through `store`: on-demand pages through a page reader of its
    // own, opened on the first read (on a pool thread), else the store.
    GalleryPager(std::shared_ptr<FileStore> store, ListID list, QThreadPool* pool,
                 QObject* parent = nullptr);
    GalleryPager(Reads reads, ListID list, QThreadPool* pool, QObject* parent = nullptr);
    ~GalleryPager() override;

    const std::vector<RowID>& ids() const { return *ids_; }
    // The same ids, for work on the pool; replaceIDs never changes them.
    const std::shared_ptr<const std::vector<RowID>>& sharedIDs() const { return ids_; }
    int64_t generation() const { return generation_; }
    const std::unordered_set<int64_t>& inFlight() const { return inFlight_; }
    size_t cachedCount() const { return cache_.size(); }
    const FileRecord* cached(RowID row) const;
    // Reads started and not yet finished (running or waiting for a slot).
    int runningReads() const { return running_; }
    size_t waitingReads() const { return demandWaiting_.size() + prefetchWaiting_.size(); }

    // New ids: raises the generation and forgets the pages in flight (their
    // results will be dropped). The cache stays.
    void replaceIDs(std::vector<RowID> ids);
    // The item at `position`, from the cache; a miss queues its page.
    Item record(int64_t position);
    // Background reads of the pages of these positions that are not in
    // flight, not past the end, and whose first or last record is missing.
    void prefetch(std::span<const int64_t> positions);
    // Drops these rows' records (rows removed from the list).
    void evict(std::span<const RowID> rows);
    // Above 6000 records, keeps only those of the items in
    // first − 1500 ..< last + 1500.
    void trim(int64_t first, int64_t last);
    // Stores each record under its own row id.
    void insert(std::vector<FileRecord> records);

    using RecordsCompletion = std::function<void(std::vector<FileRecord>)>;
    // The records of `rows` in their order, the uncached ones read in
    // chunks of 500 (a failed chunk gives none); rows without a record are
    // left out. `completion` runs on the main thread, only while the pager
    // lives.
    void readRecords(std::vector<RowID> rows, RecordsCompletion completion);

  signals:
    // A page of the current ids arrived; these positions may be drawn again.
    void recordsArrived(const QList<qint64>& positions);

  private:
    // A read waiting for a slot; a page's read is skipped when the ids
    // changed before its turn (generation −1: always runs).
    struct Job {
        int64_t generation = -1;
        std::function<void()> start;
    };
    struct PageResult {
        bool failed = false;
        std::vector<FileRecord> records;
    };

    void startPage(int64_t page, bool onDemand);
    void enqueue(Job job, bool onDemand);
    void startWaiting();
    void readFinished();
    void applyPage(int64_t page, int64_t generation, const std::vector<RowID>& rows,
                   PageResult result);

    Reads reads_;
    ListID list_;
    QThreadPool* pool_;
    std::shared_ptr<const std::vector<RowID>> ids_ = std::make_shared<const std::vector<RowID>>();
    std::unordered_map<RowID, FileRecord> cache_;
    std::unordered_set<RowID> absent_;
    std::unordered_set<int64_t> inFlight_;
    int64_t generation_ = 0;
    int running_ = 0;
    std::deque<Job> demandWaiting_;
    std::deque<Job> prefetchWaiting_;
};

}  // namespace kel

/*
 * Reads file records on pool threads, a page of positions at a time, and caches them by row.
 * `record` answers at once and starts a page it lacks; the result returns through `applyPage`,
 * which fills the cache and emits `recordsArrived`. Reads wait in two queues, with those on demand
 * ahead of prefetches, and at most `kMaxReads` run together. `replaceIDs` begins a new generation,
 * and page results of an older one are dropped. Every job that was started must end in
 * `readFinished`, or its place stays taken.
 */
#include "app/layouts/GalleryPager.h"

#include <QPointer>

#include <algorithm>
#include <mutex>
#include <set>

#include "app/model/Posting.h"
#include "store/FileStore.h"
#include "store/views/PageReader.h"

namespace kel {

namespace {

// The page reader is a connection of its own; opening it touches the disk,
// so the first read opens it on its pool thread, once.
struct GalleryReaderSlot {
    // Held while the reader is opened, so other first reads wait for it instead of opening a
    // second one.
    std::mutex mutex;
    // Set before the attempt, so a failed opening is not tried again.
    bool tried = false;
    std::shared_ptr<PageReader> reader;
};

GalleryPager::Reads galleryStoreReads(const std::shared_ptr<FileStore>& store) {
    // Both the store and the slot are shared with the function below, so copies of it running on
    // the pool keep them alive.
    auto slot = std::make_shared<GalleryReaderSlot>();
    GalleryPager::Reads reads;
    reads.store = [store](std::span<const RowID> rows) { return store->views().records(rows); };
    reads.page = [store, slot](std::span<const RowID> rows) {
        std::shared_ptr<PageReader> reader;
        {
            std::lock_guard lock(slot->mutex);
            if (!slot->tried) {
                slot->tried = true;
                try {
                    slot->reader = store->views().makePageReader();
                } catch (...) {
                    // Without a reader of its own the gallery reads through the store.
                }
            }
            // Only the pointer is copied under the lock; the read itself runs outside it, so this
            // lock does not make pages wait for one another.
            reader = slot->reader;
        }
        return reader ? reader->records(rows) : store->views().records(rows);
    };
    return reads;
}

}  // namespace

GalleryPager::GalleryPager(std::shared_ptr<FileStore> store, ListID list, QThreadPool* pool,
                           QObject* parent)
    : GalleryPager(galleryStoreReads(store), list, pool, parent) {}

GalleryPager::GalleryPager(Reads reads, ListID list, QThreadPool* pool, QObject* parent)
    : QObject(parent), reads_(std::move(reads)), list_(list), pool_(pool) {}

GalleryPager::~GalleryPager() = default;

// The pointer leads into the cache. It outlasts the insertion of other rows, but not an `evict` of
// its row or a `trim` that rebuilds the cache.
const FileRecord* GalleryPager::cached(RowID row) const {
    auto found = cache_.find(row);
    return found == cache_.end() ? nullptr : &found->second;
}

// Cached records stay, being keyed by row and not by position. The in-flight marks are page
// numbers of the old ids and must go: `applyPage` drops old results without clearing their marks,
// so a page left marked would never be read for the new ids.
void GalleryPager::replaceIDs(std::vector<RowID> ids) {
    ids_ = std::make_shared<const std::vector<RowID>>(std::move(ids));
    ++generation_;
    inFlight_.clear();
    absent_.clear();
}

GalleryPager::Item GalleryPager::record(int64_t position) {
    if (position < 0 || position >= int64_t(ids_->size())) return {};
    const RowID row = (*ids_)[size_t(position)];
    if (const FileRecord* found = cached(row)) return {ItemState::ready, found};
    // Absent rows start no read, otherwise each redraw would read a missing row again.
    if (absent_.count(row)) return {ItemState::absent, nullptr};
    const int64_t page = position / kPageSize;
    if (!inFlight_.count(page)) startPage(page, true);
    return {ItemState::pending, nullptr};
}

void GalleryPager::prefetch(std::span<const int64_t> positions) {
    // The set reduces positions on the same page to one read.
    std::set<int64_t> pages;
    for (int64_t position : positions)
        if (position >= 0) pages.insert(position / kPageSize);
    const int64_t count = int64_t(ids_->size());
    for (int64_t page : pages) {
        if (inFlight_.count(page)) continue;
        const int64_t start = page * kPageSize;
        const int64_t end = std::min(start + kPageSize, count);
        if (start >= end) continue;
        // Only the two ends of the page are checked, as a cheap sign that it is cached. A gap
        // between them is left to `record`, which reads the page when such an item is asked for.
        if (cached((*ids_)[size_t(start)]) && cached((*ids_)[size_t(end - 1)])) continue;
        startPage(page, false);
    }
}

// The absent mark goes too, so the next `record` can read the row again.
void GalleryPager::evict(std::span<const RowID> rows) {
    for (RowID row : rows) {
        cache_.erase(row);
        absent_.erase(row);
    }
}

void GalleryPager::trim(int64_t first, int64_t last) {
    if (cache_.size() <= kTrimAbove) return;
    const int64_t low = std::max<int64_t>(0, first - kTrimMargin);
    const int64_t high = std::min<int64_t>(last + kTrimMargin, int64_t(ids_->size()));
    std::unordered_map<RowID, FileRecord> kept;
    std::unordered_set<RowID> keptAbsent;
    // Walks the window around the given positions and moves what is kept into new maps, so the
    // walk is bounded by the window and not by the size of the cache. Absent marks outside it are
    // forgotten as well.
    for (int64_t position = low; position < high; ++position) {
        const RowID row = (*ids_)[size_t(position)];
        auto found = cache_.find(row);
        if (found != cache_.end())
            kept.emplace(row, std::move(found->second));
        else if (absent_.count(row))
            keptAbsent.insert(row);
    }
    cache_ = std::move(kept);
    absent_ = std::move(keptAbsent);
}

void GalleryPager::insert(std::vector<FileRecord> records) {
    for (FileRecord& record : records) {
        const RowID row(list_, static_cast<uint32_t>(record.id));
        absent_.erase(row);
        cache_.insert_or_assign(row, std::move(record));
    }
}

// The page must start within the ids; `record` and `prefetch` check that first. It is marked as in
// flight while still queued, so further items of the page do not queue it again.
void GalleryPager::startPage(int64_t page, bool onDemand) {
    inFlight_.insert(page);
    const size_t start = size_t(page * kPageSize);
    const size_t end = std::min(start + size_t(kPageSize), ids_->size());
    std::vector<RowID> rows(ids_->begin() + ptrdiff_t(start), ids_->begin() + ptrdiff_t(end));
    const int64_t generation = generation_;
    QPointer<QObject> weak(this);
    Job job;
    job.generation = generation;
    // The outer function runs from `startWaiting` and may use the pager; the inner one runs on the
    // pool with copies and a weak pointer only.
    job.start = [this, weak, page, generation, onDemand, rows = std::move(rows)] {
        pool_->start([weak, reads = reads_, page, generation, onDemand, rows] {
            PageResult result;
            try {
                // A read on demand tries `reads.page` first and falls back to the store when it
                // throws. Prefetches go straight to the store.
                if (onDemand && reads.page) {
                    try {
                        result.records = reads.page(rows);
                    } catch (...) {
                        result.records = reads.store(rows);
                    }
                } else {
                    result.records = reads.store(rows);
                }
            } catch (...) {
                result.failed = true;
                result.records.clear();
            }
            postTo(weak, [weak, page, generation, rows, result = std::move(result)]() mutable {
                auto* self = static_cast<GalleryPager*>(weak.data());
                // Called before the result is looked at, so that an outdated page frees its place
                // too.
                self->readFinished();
                self->applyPage(page, generation, rows, std::move(result));
            });
        });
    };
    enqueue(std::move(job), onDemand);
}

void GalleryPager::enqueue(Job job, bool onDemand) {
    (onDemand ? demandWaiting_ : prefetchWaiting_).push_back(std::move(job));
    startWaiting();
}

// The demand queue is looked at again for every free place, so a prefetch starts only when no
// demand waits. Skipped jobs take no place, and a negative generation exempts a job from the
// check.
void GalleryPager::startWaiting() {
    while (running_ < kMaxReads && (!demandWaiting_.empty() || !prefetchWaiting_.empty())) {
        std::deque<Job>& queue = demandWaiting_.empty() ? prefetchWaiting_ : demandWaiting_;
        Job job = std::move(queue.front());
        queue.pop_front();
        // A page of ids that were replaced meanwhile is not worth reading.
        if (job.generation >= 0 && job.generation != generation_) continue;
        ++running_;
        job.start();
    }
}

void GalleryPager::readFinished() {
    --running_;
    startWaiting();
}

void GalleryPager::applyPage(int64_t page, int64_t generation, const std::vector<RowID>& rows,
                             PageResult result) {
    // The same page number may be in flight again for the new ids, so an old result must not clear
    // that mark.
    if (generation != generation_) return;
    inFlight_.erase(page);
    insert(std::move(result.records));
    // Rows the read did not bring (removed meanwhile, or a failed read)
    // show empty until the ids change or a prefetch reads the page again.
    for (RowID row : rows)
        if (!cached(row)) absent_.insert(row);
    QList<qint64> positions;
    const int64_t start = page * kPageSize;
    positions.reserve(qsizetype(rows.size()));
    // Every position of the page is reported, absent ones too, so that their items stop showing as
    // pending.
    for (int64_t i = 0; i < int64_t(rows.size()); ++i) positions.push_back(start + i);
    emit recordsArrived(positions);
}

// The completion gets records in the order of `rows`, leaving out those not found, so the two
// lists need not match by position.
void GalleryPager::readRecords(std::vector<RowID> rows, RecordsCompletion completion) {
    std::vector<RowID> missing;
    for (RowID row : rows)
        if (!cached(row)) missing.push_back(row);
    QPointer<QObject> weak(this);
    auto finish = [weak, rows, completion](std::vector<FileRecord> read) {
        auto* self = static_cast<GalleryPager*>(weak.data());
        self->insert(std::move(read));
        std::vector<FileRecord> result;
        result.reserve(rows.size());
        for (RowID row : rows)
            if (const FileRecord* found = self->cached(row)) result.push_back(*found);
        if (completion) completion(std::move(result));
    };
    if (missing.empty()) {
        // Queued even with nothing to read, so the completion does not run inside the call. No job
        // was started, hence no `readFinished`.
        QMetaObject::invokeMethod(
            this, [finish] { finish({}); }, Qt::QueuedConnection);
        return;
    }
    Job job;
    job.start = [this, weak, missing = std::move(missing), finish] {
        pool_->start([weak, store = reads_.store, missing, finish] {
            std::vector<FileRecord> read;
            for (size_t first = 0; first < missing.size(); first += kChunkSize) {
                const size_t count = std::min(kChunkSize, missing.size() - first);
                try {
                    std::vector<FileRecord> chunk =
                        store(std::span<const RowID>(missing.data() + first, count));
                    std::move(chunk.begin(), chunk.end(), std::back_inserter(read));
                } catch (...) {
                    // A failed chunk gives no records; the others still count.
                }
            }
            postTo(weak, [weak, finish, read = std::move(read)]() mutable {
                static_cast<GalleryPager*>(weak.data())->readFinished();
                finish(std::move(read));
            });
        });
    };
    // Queued as demand, ahead of waiting prefetches.
    enqueue(std::move(job), true);
}

}  // namespace kel

/*
 * Serves a list's rows by index from a record cache and reads the missing ones a page at a time.
 * record() answers at once, with null if the row's page has yet to be read; applyPage() later
 * caches the page and reports the waiting rows through refillRows. didScroll() queues pages ahead
 * of the movement in wanted_, and pump() starts them nearest first within kMaxInFlight. Every read
 * goes through reads_, and setIDs() begins a new generation so that late pages of the old ids
 * can't disturb the new state. readRecords() and recordForID() skip the page bookkeeping but share
 * the cache.
 */
#include "app/table/RowSource.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "app/list/ListViewModel.h"
#include "app/model/Posting.h"
#include "store/FileStore.h"
#include "store/views/PageReader.h"

namespace kel {

namespace {

// The thread the pages on screen are read on: one, so a busy store pool
// never delays them, and reads through the one PageReader connection
// never wait for each other.
QThreadPool& rowSourceVisiblePool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    (void)configured;
    return pool;
}

int rowSourcePageOf(int index) {
    return index / RowSource::kPageSize;
}

}  // namespace

RowSource::RowSource(std::shared_ptr<FileStore> store, ListID list, QObject* parent)
    : QObject(parent),
      list_(list),
      store_(std::move(store)),
      ids_(std::make_shared<const std::vector<RowID>>()) {
    try {
        reader_ = store_->views().makePageReader();
    } catch (...) {
        // On-screen pages then read through the store's pool as well.
    }
    reads_ = [this](RowRead read) { startDefaultRead(std::move(read)); };
}

// Leaves store_ and reader_ null, so `reads` has to serve all three paths itself.
RowSource::RowSource(ListID list, Reads reads, QObject* parent)
    : QObject(parent),
      list_(list),
      reads_(std::move(reads)),
      ids_(std::make_shared<const std::vector<RowID>>()) {}

RowSource::~RowSource() = default;

// Only visible reads use the one-thread pool and the page reader; lookahead and direct reads, or
// visible ones without a reader, share the background pool and the store's own reads.
void RowSource::startDefaultRead(RowRead read) {
    // The job holds copies: the ids, the reader or the store.
    const bool own = read.path == RowRead::Path::visible && reader_;
    QThreadPool& pool = own ? rowSourceVisiblePool() : ListViewModel::backgroundPool();
    std::shared_ptr<PageReader> reader = own ? reader_ : nullptr;
    std::shared_ptr<FileStore> store = store_;
    runInBackground(
        pool, this,
        [reader, store, ids = std::move(read.ids)] {
            return reader ? reader->records(ids) : store->views().records(ids);
        },
        [deliver = std::move(read.deliver)](BackgroundResult<std::vector<FileRecord>> result) {
            // A failed read delivers an empty vector instead of nothing, so the page's in-flight
            // mark is cleared and readRecords() still counts the chunk as finished.
            deliver(result.value ? std::move(*result.value) : std::vector<FileRecord>{});
        });
}

void RowSource::setIDs(std::vector<RowID> ids) {
    setIDs(std::make_shared<const std::vector<RowID>>(std::move(ids)));
}

// Null counts as an empty list. The cache is kept, because records are keyed by row id and not by
// index; everything keyed by page or index is dropped, since those numbers now mean other rows.
void RowSource::setIDs(Ids ids) {
    ids_ = ids ? std::move(ids) : std::make_shared<const std::vector<RowID>>();
    ++generation_;
    wanted_.clear();
    inFlight_.clear();
    visibleInFlight_.clear();
    placeholderRows_.clear();
}

// The last page may be short and a page outside the list is empty. If kPageSize were 100, 250 ids
// would give page 2 the indexes 200 to 249 and page 3 none.
std::vector<RowID> RowSource::pageIDs(int page) const {
    const int start = page * kPageSize;
    const int end = std::min(start + kPageSize, count());
    if (start < 0 || start >= end) return {};
    return std::vector<RowID>(ids_->begin() + start, ids_->begin() + end);
}

// Moves the records out of the vector, so a caller that needs them has to copy them before this
// call.
void RowSource::insert(std::vector<FileRecord>& records) {
    for (FileRecord& record : records) {
        const RowID key(list_, uint32_t(record.id));
        cache_.store(key, std::move(record));
    }
}

const FileRecord* RowSource::record(int index) {
    if (index < 0 || index >= count()) return nullptr;
    if (const FileRecord* hit = cache_.find((*ids_)[size_t(index)])) return hit;
    // Remembered so that applyPage() can report this row once its record is cached.
    placeholderRows_.insert(index);
    requestVisiblePage(rowSourcePageOf(index));
    return nullptr;
}

void RowSource::requestVisiblePage(int page) {
    // A lookahead read already under way also serves the visible row, because applyPage() checks
    // the placeholder rows on both paths.
    if (visibleInFlight_.count(page) || inFlight_.count(page)) return;
    if (page * kPageSize >= count()) return;
    wanted_.erase(page);
    // Marked before the read starts, so a `reads_` that delivers at once finds the mark and clears
    // it.
    visibleInFlight_.insert(page);
    const int64_t generation = generation_;
    reads_(RowRead{RowRead::Path::visible, pageIDs(page),
                   [this, page, generation](std::vector<FileRecord> records) {
                       applyPage(page, std::move(records), generation, true);
                   }});
}

// Looks at the page's first and last ids only, which keeps it cheap during scrolling. A record
// missing in between goes unnoticed here, but record() still requests the page when that row is
// asked for. A page past the end counts as loaded, so it is never queued.
bool RowSource::isPageLoaded(int page) const {
    const int start = page * kPageSize;
    if (start >= count()) return true;
    const int last = std::min(start + kPageSize, count()) - 1;
    return cache_.contains((*ids_)[size_t(start)]) && cache_.contains((*ids_)[size_t(last)]);
}

// The range is half open, and clamped because the view may still report rows of a longer list than
// the current one.
std::pair<int, int> RowSource::currentVisibleRange() const {
    if (!visibleRange) return {0, 0};
    auto [lower, upper] = visibleRange();
    lower = std::clamp(lower, 0, count());
    upper = std::clamp(upper, lower, count());
    return {lower, upper};
}

void RowSource::didScroll(double y, double rowHeight) {
    const double delta = y - lastScrollY_;
    lastScrollY_ = y;
    // A call without movement keeps the last direction.
    if (delta != 0) direction_ = delta > 0 ? 1.0 : -1.0;
    if (!visibleRange || count() == 0) return;
    const int rowsScrolled = int(std::abs(delta) / std::max(rowHeight, 1.0));
    auto [lower, upper] = currentVisibleRange();
    const int visible = upper - lower;
    // Looks ahead three times the rows just scrolled, at least one screen and at most twelve. With
    // 40 rows visible, a move of 5 rows gives 40, one of 50 gives 150, and one of 1,000 is held to
    // 480.
    lookaheadRows_ = std::min(12 * std::max(visible, 1), std::max(visible, 3 * rowsScrolled));
    if (direction_ > 0)
        upper = std::min(upper + lookaheadRows_, count());
    else
        lower = std::max(lower - lookaheadRows_, 0);
    if (lower >= upper) return;
    // All the pages first, then one pump: with reads to spare it still
    // starts the nearest first.
    for (int page = rowSourcePageOf(lower); page <= rowSourcePageOf(upper - 1); ++page) {
        if (isPageLoaded(page) || inFlight_.count(page) || visibleInFlight_.count(page)) continue;
        wanted_.insert(page);
    }
    pump();
}

// Runs after each scroll and after each page that arrives for the current ids, so a finished read
// makes room for the next.
void RowSource::pump() {
    if (int(inFlight_.size()) >= kMaxInFlight || wanted_.empty()) return;
    const auto [lower, upper] = currentVisibleRange();
    const int first = rowSourcePageOf(lower);
    const int last = std::max(first, rowSourcePageOf(std::max(upper, 1) - 1));
    // Rounds up to whole pages; with no lookahead computed yet it allows one.
    const int ahead = lookaheadRows_ <= 0 ? 1 : (lookaheadRows_ + kPageSize - 1) / kPageSize;
    const int from = direction_ > 0 ? first - 1 : first - ahead - 1;
    const int to = direction_ > 0 ? last + ahead + 1 : last + 1;
    // Drops pages the view has since moved away from. The window is the visible pages, the
    // lookahead on the side of the movement, and one page of slack at each end.
    for (auto it = wanted_.begin(); it != wanted_.end();) {
        if (*it < from || *it > to)
            it = wanted_.erase(it);
        else
            ++it;
    }
    while (int(inFlight_.size()) < kMaxInFlight && !wanted_.empty()) {
        // Visible pages come first, then those ahead by distance, then those behind. Going down
        // with pages 5 and 6 visible, page 7 scores 1, page 9 scores 3, and page 4, two before the
        // last, scores 1002.
        auto distance = [&](int page) {
            if (page >= first && page <= last) return 0;
            const int d = direction_ > 0 ? page - last : first - page;
            return d <= 0 ? 1000 - d : d;
        };
        auto chosen = wanted_.begin();
        int best = distance(*chosen);
        for (auto it = std::next(wanted_.begin()); it != wanted_.end(); ++it) {
            const int d = distance(*it);
            if (d < best) {
                best = d;
                chosen = it;
            }
        }
        const int page = *chosen;
        // Erased before the fetch: a `reads_` that delivers at once re-enters pump() through
        // applyPage(), so no iterator may be in use by then.
        wanted_.erase(chosen);
        if (!isPageLoaded(page) && !visibleInFlight_.count(page)) fetchPage(page);
    }
}

void RowSource::fetchPage(int page) {
    inFlight_.insert(page);
    const int64_t generation = generation_;
    reads_(RowRead{RowRead::Path::lookahead, pageIDs(page),
                   [this, page, generation](std::vector<FileRecord> records) {
                       applyPage(page, std::move(records), generation, false);
                   }});
}

void RowSource::applyPage(int page, std::vector<FileRecord> records, int64_t generation,
                          bool visible) {
    // Even a page of an older generation is worth caching, as its records are found by id. The
    // check that follows must come before the erase, or a late page would clear the mark of a new
    // read with the same page number.
    insert(records);
    if (generation != generation_) return;
    (visible ? visibleInFlight_ : inFlight_).erase(page);
    if (!placeholderRows_.empty()) {
        std::vector<int> ready;
        for (auto it = placeholderRows_.begin(); it != placeholderRows_.end();) {
            const int row = *it;
            if (row >= count() || (isRowShown && !isRowShown(row))) {
                // Filled as usual when it is shown again.
                it = placeholderRows_.erase(it);
            } else if (cache_.contains((*ids_)[size_t(row)])) {
                ready.push_back(row);
                it = placeholderRows_.erase(it);
            } else {
                ++it;
            }
        }
        // Called after the loop, because refilling a row may lead back to record(), which inserts
        // into placeholderRows_.
        if (!ready.empty() && refillRows) refillRows(ready);
    }
    pump();
}

void RowSource::removeFromCache(std::span<const RowID> ids) {
    for (RowID id : ids) cache_.erase(id);
}

// Hands over the records in the order of `ids`, leaving out those not found or whose read failed.
// `done` runs before the call returns if everything is cached, otherwise when the last chunk
// arrives.
void RowSource::readRecords(const std::vector<RowID>& ids,
                            std::function<void(std::vector<FileRecord>)> done) {
    struct Gather {
        std::vector<RowID> ids;
        std::unordered_map<int64_t, FileRecord> found;
        size_t pending = 0;
        std::function<void(std::vector<FileRecord>)> done;
    };
    auto gather = std::make_shared<Gather>();
    gather->ids = ids;
    gather->done = std::move(done);
    std::vector<RowID> missing;
    for (RowID id : ids) {
        // Copied, so the result doesn't depend on what the cache still holds when the reads
        // finish.
        if (const FileRecord* hit = cache_.find(id))
            gather->found.emplace(id.rawValue, *hit);
        else
            missing.push_back(id);
    }
    auto finish = [gather] {
        std::vector<FileRecord> result;
        result.reserve(gather->ids.size());
        for (RowID id : gather->ids) {
            auto it = gather->found.find(id.rawValue);
            if (it != gather->found.end()) result.push_back(it->second);
        }
        gather->done(std::move(result));
    };
    if (missing.empty()) {
        finish();
        return;
    }
    std::vector<std::vector<RowID>> chunks;
    for (size_t start = 0; start < missing.size(); start += kChunkSize)
        chunks.emplace_back(missing.begin() + long(start),
                            missing.begin() + long(std::min(start + kChunkSize, missing.size())));
    // Set in full before the first read, so one that delivers at once can't bring the count to
    // zero early.
    gather->pending = chunks.size();
    const ListID list = list_;
    for (std::vector<RowID>& chunk : chunks) {
        reads_(RowRead{RowRead::Path::direct, std::move(chunk),
                       [this, gather, finish, list](std::vector<FileRecord> records) {
                           // These copies must be made before insert() moves the records away.
                           for (const FileRecord& record : records)
                               gather->found.emplace(RowID(list, uint32_t(record.id)).rawValue,
                                                     record);
                           insert(records);
                           if (--gather->pending == 0) finish();
                       }});
    }
}

// Reads the whole page of `siblings` around `position`, so the neighbours are cached along with
// the row. If kPageSize were 100, position 250 among 280 siblings would read 200 to 279. `done`
// gets nothing if the row wasn't found or the read failed.
void RowSource::recordForID(RowID id, std::vector<RowID> siblings, int position,
                            std::function<void(std::optional<FileRecord>)> done) {
    if (const FileRecord* hit = cache_.find(id)) {
        done(*hit);
        return;
    }
    std::vector<RowID> page;
    if (!siblings.empty()) {
        const int at = std::min(int(siblings.size()) - 1, std::max(position, 0));
        const int start = rowSourcePageOf(at) * kPageSize;
        const int end = std::min(start + kPageSize, int(siblings.size()));
        page.assign(siblings.begin() + start, siblings.begin() + end);
    }
    // The position may be out of date, so the wanted id is added if the page lacks it.
    if (std::find(page.begin(), page.end(), id) == page.end()) page.push_back(id);
    const ListID list = list_;
    reads_(RowRead{RowRead::Path::direct, std::move(page),
                   [this, id, list, done = std::move(done)](std::vector<FileRecord> records) {
                       std::optional<FileRecord> found;
                       for (const FileRecord& record : records)
                           if (RowID(list, uint32_t(record.id)) == id) found = record;
                       insert(records);
                       done(std::move(found));
                   }});
}

}  // namespace kel

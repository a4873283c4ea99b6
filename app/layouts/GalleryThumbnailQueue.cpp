/*
 * Turns requests into calls of startLoad_ through pump(), which runs after each request and each
 * finished load. pending_ decides whether a row still wants a picture, while order_ only says when
 * its turn comes; the two may disagree, and pump() settles it. A started key holds its slot until
 * the owner calls finished() with that same key.
 */
#include "app/layouts/GalleryThumbnailQueue.h"

#include <algorithm>

namespace kel {

GalleryThumbnailQueue::GalleryThumbnailQueue(StartLoad startLoad, IsCached isCached)
    : startLoad_(std::move(startLoad)), isCached_(std::move(isCached)) {}

int GalleryThumbnailQueue::bucket(double pixels) {
    for (int size : kBuckets)
        if (double(size) >= pixels) return size;
    return kBuckets.back();
}

std::string GalleryThumbnailQueue::cacheKey(RowID row, int bucket) {
    return std::to_string(row.rawValue) + "@" + std::to_string(bucket);
}

const GalleryThumbnailRequest* GalleryThumbnailQueue::pendingRequest(RowID row) const {
    auto found = pending_.find(row);
    return found == pending_.end() ? nullptr : &found->second;
}

void GalleryThumbnailQueue::request(RowID row, GalleryThumbnailRequest request) {
    const bool inserted = pending_.insert_or_assign(row, std::move(request)).second;
    if (inserted) order_.push_back(row);
    pump();
}

void GalleryThumbnailQueue::cancel(RowID row) {
    pending_.erase(row);
}

void GalleryThumbnailQueue::reset() {
    pending_.clear();
    order_.clear();
}

void GalleryThumbnailQueue::finished(const std::string& key) {
    inFlight_.erase(key);
    pump();
}

void GalleryThumbnailQueue::pump() {
    while (inFlight_.size() < kMaxInFlight && !order_.empty()) {
        const RowID row = order_.back();
        order_.pop_back();
        auto found = pending_.find(row);
        if (found == pending_.end()) continue;  // cancelled or already taken
        GalleryThumbnailRequest request = std::move(found->second);
        pending_.erase(found);
        std::string key = cacheKey(row, request.bucket);
        if (inFlight_.count(key)) continue;  // the running load delivers it
        if (isCached_ && isCached_(key)) continue;
        // Registered before the call, so that an owner reporting the end from inside startLoad_
        // finds its key to erase; inserted afterwards, it would hold the slot for good.
        inFlight_.insert(key);
        startLoad_(row, request, key);
    }
    // With 300 rows pending the rebuild waits for more than 1200 entries, with none for more than
    // 1024.
    if (order_.size() > 4 * std::max(kCompactFloor, pending_.size())) {
        // A row cancelled and asked for again stands twice; its upper
        // (newer) place is the one that counts.
        std::vector<RowID> live;
        live.reserve(pending_.size());
        std::unordered_set<RowID> seen;
        for (auto it = order_.rbegin(); it != order_.rend(); ++it)
            if (pending_.count(*it) && seen.insert(*it).second) live.push_back(*it);
        // Collected from the top down, so it is turned round to put the newest row at the back,
        // where pump() takes it.
        std::reverse(live.begin(), live.end());
        order_ = std::move(live);
    }
}

}  // namespace kel

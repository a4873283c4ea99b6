// The gallery's thumbnail scheduler: which row's picture to load next.
//
// Requests wait in `pending` (one per row, the latest wins) and their rows
// on `order`, a stack: the row asked for last is loaded first, so the items
// the user scrolled to last appear first. At most six loads run at once,
// counted by distinct cache keys in flight. A request whose key is already
// loading or cached is dropped. Cancelling forgets a queued request (a
// started load runs on); its row stays on `order` as a stale entry that is
// skipped, and the stack is compacted when stale entries pile up.
//
// The pictures themselves are the owner's: it says whether a key is cached
// and starts a load when told to, and reports each load's end through
// `finished` (GalleryThumbnails, widgets/, does both).
//
// Threading: main thread only; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/FilePath.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

struct GalleryThumbnailRequest {
    FilePath url;
    int bucket = 128;
};

class GalleryThumbnailQueue {
  public:
    // Square sizes in pixels at which pictures are loaded and cached.
    static constexpr std::array<int, 6> kBuckets{128, 192, 256, 384, 512, 768};
    static constexpr size_t kMaxInFlight = 6;
    static constexpr size_t kCompactFloor = 256;

    using StartLoad = std::function<void(RowID row, const GalleryThumbnailRequest& request,
                                         const std::string& key)>;
    using IsCached = std::function<bool(const std::string& key)>;

    GalleryThumbnailQueue(StartLoad startLoad, IsCached isCached);

    // The smallest bucket of at least `pixels`; 768 above that or for a
    // value that is not a number.
    static int bucket(double pixels);
    // "<row id>@<bucket>", e.g. "4294967303@256".
    static std::string cacheKey(RowID row, int bucket);

    // Queues the row's picture; a row already queued keeps its place and
    // takes the new request. Then starts what may start.
    void request(RowID row, GalleryThumbnailRequest request);
    // Forgets the row's queued request, if any.
    void cancel(RowID row);
    // Forgets every queued request; loads in flight run on.
    void reset();
    // A load started by this queue has ended (with or without a picture):
    // its key leaves the flight and the next requests start.
    void finished(const std::string& key);

    size_t pendingCount() const { return pending_.size(); }
    size_t orderSize() const { return order_.size(); }
    size_t inFlightCount() const { return inFlight_.size(); }
    bool isInFlight(const std::string& key) const { return inFlight_.count(key) != 0; }
    bool isPending(RowID row) const { return pending_.count(row) != 0; }
    const GalleryThumbnailRequest* pendingRequest(RowID row) const;

  private:
    void pump();

    StartLoad startLoad_;
    IsCached isCached_;
    std::unordered_map<RowID, GalleryThumbnailRequest> pending_;
    std::vector<RowID> order_;  // a stack: the last row is served first
    std::unordered_set<std::string> inFlight_;
};

}  // namespace kel

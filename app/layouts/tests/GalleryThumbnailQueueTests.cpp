/*
 * Checks the order in which the thumbnail queue starts loads, and which entries a cache limited by
 * count and cost drops. No threads or pictures are involved: a request may call the start callback
 * at once, the harness notes the call, and the test ends that load by passing its key to
 * finished(), which can start the next one. Many queue tests first fill the six slots, so that
 * later requests have to wait and their order can be seen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/layouts/CostLimitedCache.h"
#include "app/layouts/GalleryThumbnailQueue.h"

namespace kel {
namespace {

// One call of the start callback; key is what finished() needs to end that load.
struct Started {
    RowID row;
    int bucket;
    std::string key;
};

// A queue whose loads are only recorded; the test finishes them.
struct QueueHarness {
    // Both containers come before the queue because its callbacks reach them through this. For the
    // same reason a harness must not be copied or moved.
    std::vector<Started> started;
    std::set<std::string> cached;
    GalleryThumbnailQueue queue{
        [this](RowID row, const GalleryThumbnailRequest& r, const std::string& key) {
            started.push_back({row, r.bucket, key});
        },
        [this](const std::string& key) { return cached.count(key) != 0; }};

    void request(int64_t row, int bucket) {
        queue.request(RowID(row), {FilePath("/p/" + std::to_string(row) + ".jpg"), bucket});
    }
};

TEST(GalleryThumbnailQueue, BucketsAndKeys) {
    // Sizes round up to the next bucket, so 128.5 gives 192, and are held between 128 and 768.
    // NaN, which compares false with every number, gets the largest.
    const struct {
        double pixels;
        int bucket;
    } cases[] = {{0, 128},   {-5, 128},  {128, 128}, {128.5, 192}, {500, 512},
                 {767, 768}, {768, 768}, {769, 768}, {1000, 768},  {std::nan(""), 768}};
    for (const auto& c : cases)
        EXPECT_EQ(GalleryThumbnailQueue::bucket(c.pixels), c.bucket) << c.pixels;
    // The key starts with the row's 64-bit value, list in the upper half and record in the lower:
    // 1 * 2^32 + 7 = 4294967303.
    EXPECT_EQ(GalleryThumbnailQueue::cacheKey(RowID(ListID(1), 7), 256), "4294967303@256");
}

TEST(GalleryThumbnailQueue, TheNewestRequestStartsFirst) {
    QueueHarness h;
    for (int64_t row = 100; row < 106; ++row) h.request(row, 256);  // fills the six slots
    ASSERT_EQ(h.started.size(), 6u);
    h.request(1, 256);  // A
    h.request(2, 256);  // B
    h.request(3, 256);  // C
    EXPECT_EQ(h.started.size(), 6u);
    // Ending a load frees a slot, and the next one starts inside this call.
    h.queue.finished(h.started[0].key);
    ASSERT_EQ(h.started.size(), 7u);
    EXPECT_EQ(h.started[6].row, RowID(3));
}

TEST(GalleryThumbnailQueue, ARequestAgainKeepsItsPlaceAtTheNewBucket) {
    QueueHarness h;
    for (int64_t row = 100; row < 106; ++row) h.request(row, 256);
    h.request(1, 256);  // A
    h.request(2, 256);  // B
    h.request(1, 384);  // A again: still below B
    EXPECT_EQ(h.queue.pendingCount(), 2u);
    // The repeated request replaced the waiting one, so two rows are pending and not three.
    EXPECT_EQ(h.queue.pendingRequest(RowID(1))->bucket, 384);
    h.queue.finished(h.started[0].key);
    h.queue.finished(h.started[1].key);
    ASSERT_EQ(h.started.size(), 8u);
    EXPECT_EQ(h.started[6].row, RowID(2));
    EXPECT_EQ(h.started[7].row, RowID(1));
    EXPECT_EQ(h.started[7].bucket, 384);
}

TEST(GalleryThumbnailQueue, ACancelledRequestNeverStarts) {
    QueueHarness h;
    for (int64_t row = 100; row < 106; ++row) h.request(row, 256);
    h.request(1, 256);
    h.queue.cancel(RowID(1));
    // cancel() drops the request but not its place in the order; the next free slot finds that
    // place empty and discards it.
    EXPECT_EQ(h.queue.orderSize(), 1u);  // the stale entry stays until reached
    h.queue.finished(h.started[0].key);
    EXPECT_EQ(h.started.size(), 6u);
    EXPECT_EQ(h.queue.orderSize(), 0u);
}

TEST(GalleryThumbnailQueue, SevenRequestsStartSixLoads) {
    QueueHarness h;
    for (int64_t row = 0; row < 7; ++row) h.request(row, 128);
    EXPECT_EQ(h.started.size(), 6u);
    EXPECT_EQ(h.queue.inFlightCount(), 6u);
    // Loads may end in any order; this is the third one started.
    h.queue.finished(h.started[2].key);
    EXPECT_EQ(h.started.size(), 7u);
}

TEST(GalleryThumbnailQueue, KeysInFlightOrCachedAreNotLoadedAgain) {
    QueueHarness h;
    h.request(1, 256);
    // The first request is in flight under this key, so nothing is queued for it.
    h.request(1, 256);  // taken already: a second request of the same key
    EXPECT_EQ(h.started.size(), 1u);
    h.cached.insert(GalleryThumbnailQueue::cacheKey(RowID(2), 256));
    h.request(2, 256);
    EXPECT_EQ(h.started.size(), 1u);
    // A failed load leaves the flight without a picture: asking again loads again.
    h.queue.finished(h.started[0].key);
    h.request(1, 256);
    EXPECT_EQ(h.started.size(), 2u);
}

TEST(GalleryThumbnailQueue, ResetForgetsTheQueueNotTheLoads) {
    QueueHarness h;
    for (int64_t row = 0; row < 9; ++row) h.request(row, 128);
    // Three of the nine requests were waiting and are dropped. The six loads keep their slots
    // until finished() is called for each.
    h.queue.reset();
    EXPECT_EQ(h.queue.pendingCount(), 0u);
    EXPECT_EQ(h.queue.inFlightCount(), 6u);
    h.queue.finished(h.started[0].key);
    EXPECT_EQ(h.started.size(), 6u);
}

TEST(GalleryThumbnailQueue, StaleEntriesAreCompacted) {
    // The live request adds one entry to the stale ones: 1023 + 1 = 1024 is left alone, while 1024
    // + 1 = 1025 is over the limit and shrinks to the single live entry.
    const struct {
        int stale;
        size_t orderAfter;
    } cases[] = {{1024 - 1, 1024}, {1025 - 1, 1}};
    for (const auto& c : cases) {
        QueueHarness h;
        for (int64_t row = 0; row < 6; ++row) h.request(row, 128);  // slots full
        for (int64_t row = 0; row < c.stale; ++row) {
            h.request(1000 + row, 128);
            h.queue.cancel(RowID(1000 + row));
        }
        h.request(99999, 128);  // one live request; the pump runs
        EXPECT_EQ(h.queue.orderSize(), c.orderAfter) << c.stale;
        EXPECT_EQ(h.queue.pendingCount(), 1u);
    }
}

TEST(CostLimitedCache, BothLimitsDropTheLeastRecentlyUsed) {
    CostLimitedCache<std::string, int> cache(3, 100);
    cache.insert("a", 1, 10);
    cache.insert("b", 2, 10);
    cache.insert("c", 3, 10);
    ASSERT_NE(cache.find("a"), nullptr);  // a is now the most recent
    cache.insert("d", 4, 10);             // count: b goes
    EXPECT_FALSE(cache.contains("b"));
    // contains() must not count as a use. If it did, a would become newer than d and would survive
    // the insert of e.
    EXPECT_TRUE(cache.contains("a"));
    // 30 + 85 = 115; dropping c leaves 105, still above 100, and dropping a leaves 95.
    cache.insert("e", 5, 85);  // cost: c, then a, the least recently used, go
    EXPECT_FALSE(cache.contains("c"));
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("d"));
    EXPECT_EQ(cache.totalCost(), 95);
    // An entry dearer than the whole limit is refused before anything is dropped for it.
    EXPECT_FALSE(cache.insert("huge", 6, 101));
    EXPECT_EQ(cache.totalCost(), 95);
    // 95 + 50 = 145 is too much; d goes (135), then e (50), which leaves a alone.
    cache.insert("a", 7, 50);  // replacing counts the new cost only
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(*cache.find("a"), 7);
    EXPECT_LE(cache.totalCost(), 100);
}

}  // namespace
}  // namespace kel

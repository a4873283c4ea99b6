// The read pool: every index of a batch runs once, on at most the pool's
// threads at a time, each thread with its own buffer; batches follow one
// another. Also the progress phases' raw values.
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "analysis/duplicates/DuplicateFinder.h"
#include "analysis/duplicates/ReadPool.h"

namespace kel {
namespace {

// Jobs started with start() note from inside how often their index ran, how many overlapped and
// which buffer they were handed. The locals are captured by reference, so they may be read or
// destroyed after wait() and no sooner. One pool serves batches of 0, 1, 2 and 50 indexes, so an
// empty batch must neither hang wait() nor spoil the next start(). The last test maps phases to
// their texts and back.
TEST(DuplicateReadPoolTest, EveryIndexOnceWithinTheBound) {
    ReadPool pool(3);
    EXPECT_EQ(pool.threadCount(), 3);
    for (size_t count : {0u, 1u, 2u, 50u}) {
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> running{0}, most{0};
        std::mutex lock;
        std::set<const std::vector<unsigned char>*> buffers;
        pool.start(count, [&](size_t i, std::vector<unsigned char>& buffer) {
            int now = ++running;
            int seen = most.load();
            // A failed exchange reloads seen, so the loop ends once this count is stored or
            // another job has stored one at least as large.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            ++runs[i];
            {
                std::lock_guard guard(lock);
                buffers.insert(&buffer);
            }
            --running;
        });
        pool.wait();
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
        EXPECT_LE(most.load(), 3);
        EXPECT_LE(buffers.size(), 3u);
    }
}

TEST(DuplicateReadPoolTest, AtLeastOneThread) {
    ReadPool pool(0);
    EXPECT_EQ(pool.threadCount(), 1);
    // A plain int relies on the single thread: the four jobs cannot overlap.
    int ran = 0;
    pool.start(4, [&](size_t, std::vector<unsigned char>&) { ++ran; });
    pool.wait();
    EXPECT_EQ(ran, 4);
}

TEST(DuplicateProgressTest, PhaseRawValues) {
    using Phase = DuplicateProgress::Phase;
    const std::pair<Phase, const char*> table[] = {{Phase::partialHash, "partialHash"},
                                                   {Phase::fullHash, "fullHash"},
                                                   {Phase::finished, "finished"}};
    for (auto [phase, text] : table) {
        EXPECT_EQ(DuplicateProgress::rawValue(phase), text);
        EXPECT_EQ(DuplicateProgress::phaseFromRawValue(text), phase);
    }
    // The lookup heeds case.
    EXPECT_FALSE(DuplicateProgress::phaseFromRawValue("Finished"));
    EXPECT_FALSE(DuplicateProgress::phaseFromRawValue(""));
}

}  // namespace
}  // namespace kel

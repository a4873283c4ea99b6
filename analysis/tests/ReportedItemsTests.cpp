// The items of a run's jobs: each joins the compact list the moment it is
// reported, whichever worker reports it, and the order finish gives puts
// it in job order.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "analysis/tests/ManifestTestSupport.h"
#include "analysis/verify/ReportedItems.h"

namespace kel {
namespace {

using testing::hexOf;
using Status = VerifyStatus;

// A checked file as a worker reports it: ok, with both hashes.
VerifyItem checkedItem(size_t job) {
    VerifyItem item;
    item.path = "folder/photo " + std::to_string(job) + ".jpg";
    item.expected = hexOf(64, char('a' + job % 6));
    item.actual = item.expected;
    item.size = int64_t(job) * 100;
    return item;
}

TEST(ReportedItems, EachItemIsInTheListOnceReportedAndTheListEndsInJobOrder) {
    VerifyItem gone;
    gone.path = "gone.jpg";
    gone.status = Status::missing;
    gone.expected = hexOf(64, 'f');
    VerifyItems items;
    items.add(gone);
    ReportedItems reported(items, 5);
    // Jobs 1 and 2 never report, as in a stopped run.
    const std::vector<size_t> order{3, 0, 4};
    for (size_t i = 0; i < order.size(); ++i) {
        reported.add(order[i], checkedItem(order[i]));
        ASSERT_EQ(items.size(), 2 + i);
        EXPECT_EQ(items[items.size() - 1], checkedItem(order[i]));
    }
    ReportedItems::Finished finished = reported.finish();
    EXPECT_EQ(finished.reported, 3u);
    EXPECT_EQ(finished.from, (std::vector<uint32_t>{0, 2, 1, 3}));
    items.reorder(finished.from);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], gone);
    EXPECT_EQ(items[1], checkedItem(0));
    EXPECT_EQ(items[2], checkedItem(3));
    EXPECT_EQ(items[3], checkedItem(4));
}

TEST(ReportedItems, WorkersReportingAtOnceLoseNothing) {
    constexpr size_t kJobs = 2000;
    constexpr size_t kWorkers = 4;
    VerifyItems items;
    ReportedItems reported(items, kJobs);
    std::vector<std::thread> workers;
    // Each worker takes every fourth job, from the end, so the reports
    // interleave out of job order.
    for (size_t w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (size_t job = kJobs - 1 - w; job < kJobs; job -= kWorkers)
                reported.add(job, checkedItem(job));
        });
    for (std::thread& worker : workers) worker.join();
    ReportedItems::Finished finished = reported.finish();
    EXPECT_EQ(finished.reported, kJobs);
    items.reorder(finished.from);
    ASSERT_EQ(items.size(), kJobs);
    for (size_t job = 0; job < kJobs; ++job) ASSERT_EQ(items[job], checkedItem(job)) << job;
}

}  // namespace
}  // namespace kel

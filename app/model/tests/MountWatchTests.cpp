/*
 * Checks that a mount-table watch counts itself as watching and stays silent while nothing is
 * mounted, and that one pointed at a path that does not exist says it is not watching and makes no
 * call.
 */
#include <gtest/gtest.h>

#include "app/model/tests/support/AppHarness.h"
#include "platform/MountWatch.h"

namespace kel {
namespace {

using namespace kel::testing;

TEST(MountWatch, WatchesTheMountTableQuietlyUntilItChanges) {
    int changes = 0;
    MountWatch watch([&] { ++changes; });
    EXPECT_TRUE(watch.isWatching());
    // Nothing is mounted meanwhile: the first read re-armed the table.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(changes, 0);
}

TEST(MountWatch, AMissingTableNeverCalls) {
    int changes = 0;
    MountWatch watch([&] { ++changes; }, FilePath("/nonexistent/mountinfo"));
    EXPECT_FALSE(watch.isWatching());
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace kel

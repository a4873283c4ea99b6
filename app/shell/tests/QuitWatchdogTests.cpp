// The watchdog started once Quit has ended the event loop: a process that
// a stuck job would keep alive ends with Quit's code all the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/shell/QuitWatchdog.h"

namespace kel {
namespace {

using namespace std::chrono_literals;

TEST(QuitWatchdogDeathTest, EndsAProcessThatAStuckJobKeepsAlive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            endProcessWithin(100ms, 0);
            for (;;) ::pause();  // a job that never ends
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            endProcessWithin(50ms, 3);
            for (;;) ::pause();
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace kel

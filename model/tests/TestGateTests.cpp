// The test gates that end-to-end paths hold long jobs at: a gate named in
// the environment marks each pass and waits for the path to open it; a gate
// not named lets the job through at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "model/TestGate.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

bool gateFileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

bool waitForGateFile(const std::string& path) {
    for (int i = 0; i < 1000 && !gateFileExists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return gateFileExists(path);
}

TEST(TestGate, ANamedGateMarksEachPassAndWaitsUntilItIsOpened) {
    testing::TemporaryFolder folder("kel-gate");
    ::setenv("KEL_TEST_GATE_UNITPASS", folder.path().bytes().c_str(), 1);
    for (const char* pass : {"1", "2"}) {
        auto job = std::async(std::launch::async, [] { passTestGate("unitpass"); });
        ASSERT_TRUE(waitForGateFile(folder / (std::string("reached-") + pass))) << pass;
        // Held until the path opens it.
        EXPECT_EQ(job.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
            << pass;
        std::ofstream(folder / (std::string("open-") + pass)).put('\n');
        EXPECT_EQ(job.wait_for(std::chrono::seconds(30)), std::future_status::ready) << pass;
    }
    ::unsetenv("KEL_TEST_GATE_UNITPASS");
}

TEST(TestGate, AGateNotNamedLetsTheJobThrough) {
    ::unsetenv("KEL_TEST_GATE_UNITFREE");
    auto job = std::async(std::launch::async, [] { passTestGate("unitfree"); });
    EXPECT_EQ(job.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace
}  // namespace kel

/*
 * Checks, in a program with its own main, that LogindActivity still hands out a handle that can be
 * destroyed when the system bus cannot be reached.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

#include "platform/dbus/LogindActivity.h"

namespace kel {
namespace {

TEST(LogindActivity, WithoutASystemBusNothingIsHeld) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kelvane-test-bus", 1);
    LogindActivity service;
    std::unique_ptr<ActivityInhibitor::Activity> activity = service.begin("Scanning folders");
    EXPECT_NE(activity, nullptr);
    activity.reset();
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

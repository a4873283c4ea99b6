#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

#include "platform/dbus/FileManagerReveal.h"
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

TEST(FileManagerReveal, FileURIs) {
    EXPECT_EQ(fileURI(FilePath("/home/me/Photos")), "file:///home/me/Photos");
    EXPECT_EQ(fileURI(FilePath("/a b/\xe9t\xc3\xa9%")), "file:///a%20b/%E9t%C3%A9%25");
}

TEST(FileManagerReveal, WithoutASessionBusNothingIsShown) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvane-test-bus", 1);
    EXPECT_FALSE(showInFileManager(FilePath("/tmp")));
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

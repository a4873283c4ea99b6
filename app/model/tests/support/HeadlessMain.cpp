// App model tests run headless under a QCoreApplication (queued calls,
// timers, signals), with the store's main thread designated, and need no
// display: DISPLAY and WAYLAND_DISPLAY are cleared before anything starts.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

#include "store/FileStore.h"

int main(int argc, char** argv) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    QCoreApplication app(argc, argv);
    kel::FileStore::designateMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

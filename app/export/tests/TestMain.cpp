// Export jobs come back as queued calls, so the tests run under a
// QCoreApplication and turn its event loop themselves.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "store/FileStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kel::FileStore::designateMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The insights model's results and the stores' saves come back through the
// event loop, so the tests run under a QCoreApplication and turn it
// themselves; the store's main thread is designated for the open list's
// scope folder reads.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "store/FileStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kel::FileStore::designateMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The shell's widget tests run headless on the offscreen platform, with the
// store's main thread designated for the models they make.
#include <gtest/gtest.h>

#include <QApplication>

#include "store/FileStore.h"

// Under the leak checker: the font and platform libraries keep caches for
// the life of the process, which are not leaks of this program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libglib-2.0\nleak:libdbus-1\nleak:libQt6Gui\n";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvane");
    QApplication::setApplicationVersion("4.0.0");
    QApplication::setQuitOnLastWindowClosed(false);
    kel::FileStore::designateMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The settings window's widget tests run headless: the offscreen platform
// is chosen before the application exists, the store's main thread is
// designated, and Fusion draws every grab the same way on every machine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

#include <unicode/locid.h>

#include "store/FileStore.h"

// Under the leak checker: the font and platform libraries keep caches for
// the life of the process, which are not leaks of this program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libglib-2.0\nleak:libdbus-1\nleak:libQt6Gui\n";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Counts and sizes read as in English, whatever the machine's locale.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    kel::FileStore::designateMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

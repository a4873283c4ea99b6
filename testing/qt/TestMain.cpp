// The one main of the test programs that run under Qt (the application's
// folders' tests; cmake/KelModule.cmake adds it, kel_test_main() sets its
// options). Every program designates
// its main thread as the store's. What its build defines chooses the rest:
//
//   KEL_TEST_MAIN_WIDGETS  a widget test program: a QApplication on the
//                          offscreen platform (chosen before the application
//                          exists), so no display is needed, with Fusion
//                          drawing every grab the same way on every machine.
//                          Without it, a QCoreApplication (queued calls,
//                          timers, signals) with DISPLAY and WAYLAND_DISPLAY
//                          cleared, so that nothing can reach a display.
//   KEL_TEST_MAIN_ENGLISH  counts and sizes read as in English, whatever the
//                          machine's locale (ICU's default locale en_US).
//   KEL_TEST_MAIN_PROGRAM  (the project's version) the application is named
//                          and versioned as kelvane-app is, and keeps running
//                          when its last window closes, as kelvane-app does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "store/FileStore.h"

#ifdef KEL_TEST_MAIN_WIDGETS
#include <QApplication>
#include <QStyleFactory>
#else
#include <QCoreApplication>
#endif

#ifdef KEL_TEST_MAIN_ENGLISH
#include <unicode/locid.h>
#endif

#ifdef KEL_TEST_MAIN_WIDGETS
// Under the leak checker: the font and platform libraries keep caches for
// the life of the process, which are not leaks of this program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libglib-2.0\nleak:libdbus-1\nleak:libQt6Gui\n";
}
#endif

int main(int argc, char** argv) {
#ifdef KEL_TEST_MAIN_ENGLISH
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
#endif
#ifdef KEL_TEST_MAIN_WIDGETS
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
#else
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    QCoreApplication app(argc, argv);
#endif
#ifdef KEL_TEST_MAIN_PROGRAM
    QCoreApplication::setApplicationName("Kelvane");
    QCoreApplication::setApplicationVersion(KEL_TEST_MAIN_PROGRAM);
#ifdef KEL_TEST_MAIN_WIDGETS
    QApplication::setQuitOnLastWindowClosed(false);
#endif
#endif
    kel::FileStore::designateMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The start the window's benchmarks share: `--json` asks for one JSON
// object as the last line of output; Qt draws offscreen unless the caller
// chose a platform; the thread that opens the library is the main one.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

#include "store/FileStore.h"

namespace kel::bench {

// Runs `run(json)` inside an `Application` (QApplication for benchmarks
// that make widgets, QCoreApplication for the rest) and returns its result.
template <typename Application>
int benchMain(int argc, char** argv, int (*run)(bool json)) {
    bool json = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--json") == 0) json = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    FileStore::designateMainThread();
    return run(json);
}

}  // namespace kel::bench

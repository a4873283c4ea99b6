// Where the rest of the window and the benchmarks find the file table on
// screen: `grid` is the active file table (set when it is made, cleared
// when it goes), and `onGridApplied`, when set, hears after each apply of
// a list version the version, the row count and the seconds the apply
// took. Nothing in the application sets onGridApplied. `tree` is the tree
// layout's model on screen (a TreeModel; its `reloaded` signal reports
// each reload's rows and seconds).
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

namespace kel {

struct DebugProbe {
    QPointer<QObject> grid;
    QPointer<QObject> tree;
    std::function<void(int64_t version, int64_t rows, double seconds)> onGridApplied;

    // Made on first use; lives until the process ends.
    static DebugProbe& shared() {
        static DebugProbe probe;
        return probe;
    }
};

}  // namespace kel

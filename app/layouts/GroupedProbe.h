// Where the rest of the window and the benchmark find the grouped layout on
// screen: `current` is the model of the grouped table shown (set when its
// table is made, cleared when it goes). Its `built` signal tells each
// applied build's groups, rows and seconds.
//
// Threading: main thread.
#pragma once

#include <QPointer>

#include "app/layouts/GroupedModel.h"

namespace kel {

struct GroupedProbe {
    QPointer<GroupedModel> current;

    // Made on first use; lives until the process ends.
    static GroupedProbe& shared() {
        static GroupedProbe probe;
        return probe;
    }
};

}  // namespace kel

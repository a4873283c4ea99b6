// Whether a file table shows its first page filled: the rows in its
// viewport all have their records read. The window benchmarks stop their
// first-paint clocks on the first paint for which this holds.
#pragma once

#include "app/table/widgets/FileGridView.h"
#include "app/table/widgets/GridTableView.h"

namespace kel::bench {

inline bool visibleRowsRead(FileGridView& view) {
    GridTableView* table = view.table();
    RowSource& source = view.model().source();
    const int first = table->rowAt(0);
    int last = table->rowAt(table->viewport()->height() - 1);
    if (first < 0) return false;
    if (last < 0) last = source.count() - 1;
    for (int row = first; row <= last; ++row)
        if (!source.cachedRecord(source.ids()[size_t(row)])) return false;
    return true;
}

}  // namespace kel::bench

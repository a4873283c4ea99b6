// The process-wide state of a drag of the open list's own rows: the table,
// tree, grouped and gallery layouts set it when such a drag begins and
// clear it when it ends; drop targets that scan what is dropped refuse
// while it is set, and the sidebar's list rows use it to add the rows to
// another list. A folder row stands for the list's rows inside it.
//
// Threading: main thread (drags happen there).
#pragma once

#include <optional>
#include <vector>

#include "store/types/StoreTypes.h"

namespace kel {

struct RowDrag {
    ListID sourceList;
    std::vector<RowID> rows;
};

// Whether a row drag runs (rowDragInProgress).
bool rowDragInProgress();
// The list whose rows are dragged (rowDragSourceList), none without a drag.
std::optional<ListID> rowDragSourceList();
// The dragged rows (rowDragRows), empty without a drag.
const std::vector<RowID>& rowDragRows();

void beginRowDrag(RowDrag drag);
void endRowDrag();

}  // namespace kel

/*
 * Keeps the single current drag in a function-local static that the functions here share;
 * beginning a drag replaces one still set.
 */
#include "app/window/RowDrag.h"

namespace kel {

namespace {

std::optional<RowDrag>& current() {
    static std::optional<RowDrag> drag;
    return drag;
}

const std::vector<RowID> kNoRows;

}  // namespace

bool rowDragInProgress() {
    return current().has_value();
}

std::optional<ListID> rowDragSourceList() {
    if (!current()) return std::nullopt;
    return current()->sourceList;
}

const std::vector<RowID>& rowDragRows() {
    // The reference is good only until the drag is ended or replaced, so copy the rows to keep
    // them longer.
    return current() ? current()->rows : kNoRows;
}

void beginRowDrag(RowDrag drag) {
    current() = std::move(drag);
}

void endRowDrag() {
    current().reset();
}

}  // namespace kel

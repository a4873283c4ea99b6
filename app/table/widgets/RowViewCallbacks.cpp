/*
 * Reads a selection as sorted, merged runs of rows, and expands such runs into single rows for a
 * drag.
 */
#include "app/table/widgets/RowViewCallbacks.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QWidget>

#include <algorithm>

namespace kel {

std::vector<std::pair<int, int>> selectedRowRuns(const QItemSelectionModel* selection) {
    std::vector<std::pair<int, int>> ranges;
    if (!selection) return ranges;
    for (const QItemSelectionRange& range : selection->selection())
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& range : ranges) {
        // The + 1 joins neighbours as well as overlaps: {2,4} and {5,5} become {2,5}, while {2,4}
        // and {7,8} stay apart. Sorting first means that only the last run needs checking.
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

void dragRows(QWidget* source, const std::vector<std::pair<int, int>>& runs,
              const RowViewCallbacks& callbacks) {
    if (!callbacks.beginDrag) return;
    std::vector<int> rows;
    for (const auto& [first, last] : runs)
        for (int row = first; row <= last; ++row) rows.push_back(row);
    if (QMimeData* data = callbacks.beginDrag(rows)) {
        auto* drag = new QDrag(source);
        drag->setMimeData(data);
        // exec returns once the drag is over, so endDrag below can't release anything too early.
        // The drag owns the mime data.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }
    if (callbacks.endDrag) callbacks.endDrag();
}

}  // namespace kel

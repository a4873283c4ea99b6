/*
 * Orders breakdown rows in three steps: set the two reserved groups aside, sort the rest, fold the
 * tail into one row.
 */
#include "app/insights/BreakdownRows.h"

#include <algorithm>

namespace kel {

std::vector<BreakdownRow> orderedRows(std::vector<BreakdownRow> rows, InsightsMeasure measure,
                                      std::optional<int64_t> limit) {
    std::vector<BreakdownRow> sorted, setAside;
    for (BreakdownRow& row : rows)
        (row.id == kOtherRowID || row.id == kNoValueRowID ? setAside : sorted)
            .push_back(std::move(row));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [measure](const BreakdownRow& a, const BreakdownRow& b) {
                         return a.value(measure) > b.value(measure);
                     });
    // A negative limit counts as none, and 0 folds every sorted row. With five sorted rows, a
    // limit of 2 gives two rows and "3 more"; a limit of 5 folds nothing.
    if (limit && *limit >= 0 && size_t(*limit) < sorted.size()) {
        BreakdownRow more;
        more.id = kMoreRowID;
        more.label = std::to_string(sorted.size() - size_t(*limit)) + " more";
        for (size_t i = size_t(*limit); i < sorted.size(); ++i) {
            more.count += sorted[i].count;
            more.bytes += sorted[i].bytes;
        }
        // Cut only after the loop has summed the tail.
        sorted.resize(size_t(*limit));
        sorted.push_back(std::move(more));
    }
    for (BreakdownRow& row : setAside) sorted.push_back(std::move(row));
    return sorted;
}

}  // namespace kel

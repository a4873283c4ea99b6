/*
 * Reduces a report to totals, a display order and a number-to-row index. One walk over the sets
 * yields a vector of wasted bytes, and both the total and the order come from it, so they agree.
 * The index is sorted by number last, because `rowOf` searches it by halves.
 */
#include "app/duplicates/ReportFigures.h"

#include <algorithm>
#include <numeric>

namespace kel {

namespace {

// Each set's wasted bytes, and the report's distinct files, in one pass.
std::vector<int64_t> wastedBySet(const DuplicateReport& report, int64_t* distinctFiles) {
    std::vector<int64_t> wasted;
    wasted.reserve(report.groups.size());
    int64_t files = 0;
    for (const DuplicateGroup& group : report.groups) {
        const int64_t distinct = group.distinctFiles();
        files += distinct;
        // Three distinct files of 500 bytes waste 2 * 500 = 1000. The test also keeps a count of 0
        // from giving a negative figure.
        wasted.push_back(distinct < 2 ? 0 : group.fileSize * (distinct - 1));
    }
    if (distinctFiles) *distinctFiles = files;
    return wasted;
}

std::vector<uint32_t> orderByWaste(const std::vector<int64_t>& wasted) {
    std::vector<uint32_t> order(wasted.size());
    std::iota(order.begin(), order.end(), 0u);
    // Stability keeps ties in report order: wasted bytes {5, 9, 5} give positions {1, 0, 2}.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return wasted[a] > wasted[b]; });
    return order;
}

}  // namespace

std::vector<uint32_t> orderedGroupPositions(const DuplicateReport& report) {
    return orderByWaste(wastedBySet(report, nullptr));
}

ReportFigures ReportFigures::of(const DuplicateReport& report) {
    ReportFigures figures;
    const std::vector<int64_t> wasted = wastedBySet(report, &figures.duplicateFiles);
    figures.wastedBytes = std::accumulate(wasted.begin(), wasted.end(), int64_t(0));
    figures.order = orderByWaste(wasted);
    figures.rows.reserve(figures.order.size());
    for (uint32_t row = 0; row < figures.order.size(); ++row)
        figures.rows.emplace_back(report.groups[figures.order[row]].number, row);
    // Stable, so a number's first row comes first.
    std::stable_sort(figures.rows.begin(), figures.rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return figures;
}

std::optional<int> ReportFigures::rowOf(int64_t number) const {
    // Lands on the first entry of an equal run, which is the number's topmost row.
    auto it = std::lower_bound(rows.begin(), rows.end(), number,
                               [](const auto& entry, int64_t n) { return entry.first < n; });
    if (it == rows.end() || it->first != number) return std::nullopt;
    return int(it->second);
}

}  // namespace kel

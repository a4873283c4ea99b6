// What the duplicates screen shows of a report beyond its sets, worked out
// in one pass: the wasted bytes and duplicate files of the results header
// (hard links to one file counted once) and the set list's order with the
// row of each set number. A search or read-back makes them on its pool
// thread, so a report of 100,000 sets reaches the main thread ready.
//
// Threading: a plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/duplicates/DuplicateReport.h"

namespace kel {

// Positions of the report's sets in display order: larger wasted bytes
// first, equal wasted bytes by position in the report.
std::vector<uint32_t> orderedGroupPositions(const DuplicateReport& report);

struct ReportFigures {
    int64_t wastedBytes = 0;
    int64_t duplicateFiles = 0;
    // Report positions in display order (orderedGroupPositions).
    std::vector<uint32_t> order;
    // (number, row) by number; a number's first row when several sets share it.
    std::vector<std::pair<int64_t, uint32_t>> rows;

    static ReportFigures of(const DuplicateReport& report);

    // The display row of a set number; none when no set has it.
    std::optional<int> rowOf(int64_t number) const;
};

}  // namespace kel

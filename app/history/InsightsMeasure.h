// What the Insights screen ranks and draws its breakdowns by: the total
// size of the files or their number. The screen keeps one measure for
// itself and lets sections choose their own; the scan history panel draws
// its growth by the same measure. Raw values are the case names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kel {

enum class InsightsMeasure : uint8_t { bytes, count };

inline constexpr std::array<InsightsMeasure, 2> kAllInsightsMeasures{InsightsMeasure::bytes,
                                                                     InsightsMeasure::count};

std::string_view rawValue(InsightsMeasure measure);
// Exactly "bytes" or "count", else nothing.
std::optional<InsightsMeasure> insightsMeasureFromRawValue(std::string_view text);

// The figure a measure reads of a group of files.
inline int64_t measuredValue(InsightsMeasure measure, int64_t count, int64_t bytes) {
    return measure == InsightsMeasure::count ? count : bytes;
}

}  // namespace kel

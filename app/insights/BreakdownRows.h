// The lines of a breakdown on the Insights screen (kinds, extensions,
// folders, cameras, lenses, codecs, any column) and the order they are
// shown in. Rows are made anew from the statistics at every redraw.
//
// Reserved ids: "(other)" and "(none)", the analyses' groups of values
// beyond their limit and of files without a value, and "(more)", the row
// orderedRows() folds a long tail into.
//
// Plain values; the actions run on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/history/InsightsMeasure.h"
#include "model/FileKind.h"

namespace kel {

inline constexpr std::string_view kOtherRowID = "(other)";
inline constexpr std::string_view kNoValueRowID = "(none)";
inline constexpr std::string_view kMoreRowID = "(more)";

struct BreakdownRow {
    std::string id;     // identity within its list: a bucket key, a folder path
    std::string label;  // shown at the line's leading edge
    int64_t count = 0;  // files
    int64_t bytes = 0;  // their total size
    // The bar's colour: that of a file kind (the kinds section's bars);
    // none, the accent colour.
    std::optional<FileKind> color;
    // What a click on the line does; none, the line can't be clicked.
    std::function<void()> action;

    int64_t value(InsightsMeasure measure) const { return measuredValue(measure, count, bytes); }
};

// `rows` in the order they are shown: the rows but "(other)" and "(none)"
// by their value under `measure`, largest first (equal values keep their
// order), then those two in their given order. With a `limit` smaller than
// the number of sorted rows, the rows after the first `limit` become one
// row "(more)" labelled with their number and " more" ("3 more", no
// grouping), their counts and bytes summed, without colour or action,
// placed before "(other)" and "(none)".
std::vector<BreakdownRow> orderedRows(std::vector<BreakdownRow> rows, InsightsMeasure measure,
                                      std::optional<int64_t> limit = std::nullopt);

}  // namespace kel

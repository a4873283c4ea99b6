// The filter bar's one-click filters of the open list: one file kind, a
// minimum size, a modification cut-off and duplicates only. A plain value,
// equal when all four parts are equal; a relative cut-off never equals a
// fixed one, and the start-of-unit switch counts. The list combines its
// query form with its extra filter.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "model/FileKind.h"
#include "model/FileQuery.h"
#include "model/RelativeDate.h"
#include "model/TimePoint.h"

namespace kel {

struct QuickFilter {
    // A cut-off relative to the view's reference time, or a fixed instant.
    struct Modified {
        std::variant<RelativeDate, TimePoint> value;

        static Modified relative(RelativeDate date) { return Modified{date}; }
        static Modified date(TimePoint instant) { return Modified{instant}; }
        const RelativeDate* relativeDate() const { return std::get_if<RelativeDate>(&value); }
        const TimePoint* fixedDate() const { return std::get_if<TimePoint>(&value); }

        bool operator==(const Modified&) const = default;
    };

    std::optional<FileKind> kind;
    std::optional<int64_t> largerThan;  // bytes; a file of exactly this size fails
    std::optional<Modified> modifiedBefore;
    bool duplicatesOnly = false;

    bool operator==(const QuickFilter&) const = default;

    bool isEmpty() const { return !kind && !largerThan && !modifiedBefore && !duplicatesOnly; }

    // The active parts as one filter, in the order kind, size, date,
    // duplicates (one part: itself; several: an `and`); nothing when every
    // part is off. Relative cut-offs stay unresolved.
    std::optional<QueryFilter> queryFilter() const;
};

}  // namespace kel

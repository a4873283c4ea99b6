// The filter bar's one-click filters of the open list: one file kind, a
// minimum size, a modification cut-off and duplicates only. A plain value,
// equal when all four parts are equal; a relative cut-off never equals a
// fixed one, and the start-of-unit switch counts. The list combines its
// query form with its extra filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

    // One label of the filter bar per active part; the bar knows a token by
    // its part.
    struct Token {
        enum class Part : uint8_t { kind, size, modified, duplicates };
        Part part;
        std::string label;
        bool operator==(const Token&) const = default;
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

    // "Kind: Images", "Larger than 10 MB", "Modified before 1 month ago" or
    // "Modified before " and the locale's abbreviated date, "Duplicates
    // only": the active parts in that order.
    std::vector<Token> tokens() const;

    // "3 months ago", "1 year ago", "0 days ago": the amount without its
    // sign, in plain digits; the unit singular only for 1.
    // A byte count as the application writes sizes on screen, in decimal
    // units: "1 MB", "10 MB", "1.5 GB".
    static std::string sizeText(int64_t bytes);

    static std::string agoText(int64_t amount, RelativeDate::Unit unit);
};

}  // namespace kel

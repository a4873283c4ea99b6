// A filter compiled once for evaluation against many records: relative
// dates resolved against a reference time, operands turned into cells,
// needles prepared, regular expressions compiled, kind and extension lists
// turned into sets. Compiling rejects every predicate that cannot run with a
// FileQueryError. A compiled filter is immutable and may be evaluated from
// several threads at once.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "model/Calendar.h"
#include "model/CellValue.h"
#include "model/FileQuery.h"
#include "model/FileRecord.h"
#include "model/TextMatching.h"
#include "model/UserRegex.h"

namespace kel {

struct ColumnTest {
    // A comparison with CellValue::compare.
    struct Compare {
        QueryOperator op;
        CellValue value;
        std::optional<CellValue> upperValue;  // between only
        bool caseSensitive = false;
    };
    // contains, beginsWith or endsWith on the cell's text form.
    struct Text {
        QueryOperator op;
        std::string operand;
        bool caseSensitive = false;
        std::shared_ptr<const TextNeedle> needle;
    };
    // A search with a regular expression in the cell's text form.
    struct Regex {
        std::shared_ptr<const UserRegex> regex;
    };
    // isEmpty (true) or isNotEmpty (false).
    struct Empty {
        bool isEmpty;
    };
    using Test = std::variant<Compare, Text, Regex, Empty>;

    ColumnID column;
    Test test;
};

struct CompiledQueryFilter {
    struct Node;
    struct And {
        std::vector<Node> members;
    };
    struct Or {
        std::vector<Node> members;
    };
    struct Not {
        std::shared_ptr<const Node> inner;
    };
    struct Kinds {
        std::array<bool, kFileKindCount> contains{};
    };
    struct Extensions {
        std::unordered_set<std::string> extensions;  // normalised
    };
    struct DuplicatesOnly {};
    struct Node {
        std::variant<And, Or, Not, Kinds, Extensions, ColumnTest, DuplicatesOnly> value;
    };

    // No root: every record passes.
    std::optional<Node> root;

    CompiledQueryFilter() = default;
    // Throws FileQueryError.
    CompiledQueryFilter(const std::optional<QueryFilter>& filter, TimePoint reference,
                        const Calendar& calendar);

    bool matches(const FileRecord& record) const;
};

// Throws FileQueryError; the first failure in member order ends compiling.
CompiledQueryFilter::Node compileFilter(const QueryFilter& filter, TimePoint reference,
                                        const Calendar& calendar);
bool matchesRecord(const CompiledQueryFilter::Node& node, const FileRecord& record);
// Whether `cell` (nothing for a record without one) passes the test; the
// test's column is not consulted.
bool evaluateColumnTest(const CellValue* cell, const ColumnTest& test);
inline bool evaluateColumnTest(const std::optional<CellValue>& cell, const ColumnTest& test) {
    return evaluateColumnTest(cell ? &*cell : nullptr, test);
}

}  // namespace kel

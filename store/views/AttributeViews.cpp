#include "store/views/AttributeViews.h"

#include <array>

#include "store/format/ExactReal.h"
#include "store/types/ListStates.h"
#include "store/views/StoredAttributes.h"

namespace kel {

namespace {

// One member of the filter's "and", as its SQL decides a row: a set of
// kinds ("kind IN (…)"), or a comparison of the size with integers bound
// as they are ("c_size IS NOT NULL AND c_size > ?" and the like).
struct AttributeTest {
    bool onKinds = false;
    std::array<bool, 256> kinds{};
    QueryOperator op = QueryOperator::equals;
    int64_t value = 0;
    int64_t upper = 0;

    bool holds(const PackedAttributes& row) const {
        if (onKinds) return kinds[row.kind];
        const bool present = row.size != kNoPackedSize;
        switch (op) {
            case QueryOperator::equals:
                return present && row.size == value;
            case QueryOperator::notEquals:
                return !present || row.size != value;
            case QueryOperator::lt:
                return present && row.size < value;
            case QueryOperator::lte:
                return present && row.size <= value;
            case QueryOperator::gt:
                return present && row.size > value;
            case QueryOperator::gte:
                return present && row.size >= value;
            case QueryOperator::between:
                return present && row.size >= value && row.size <= upper;
            default:
                return false;
        }
    }
};

// The integer a comparison binds on the size column, or nothing when its
// SQL binds anything else or leaves the test to the program.
std::optional<int64_t> boundSizeInteger(const CellValue& value, const SQLFilter& filter) {
    std::optional<db::Value> bound = bindableValue(value, ColumnID::size, filter.columnTypes);
    const int64_t* integer = bound ? bound->integerValue() : nullptr;
    if (!integer) return std::nullopt;
    return *integer;
}

std::optional<AttributeTest> attributeTest(const CompiledQueryFilter::Node& node,
                                           const SQLFilter& filter) {
    using F = CompiledQueryFilter;
    AttributeTest out;
    if (const auto* kinds = std::get_if<F::Kinds>(&node.value)) {
        out.onKinds = true;
        for (size_t k = 0; k < kinds->contains.size() && k < out.kinds.size(); ++k)
            out.kinds[k] = kinds->contains[k];
        return out;
    }
    const auto* test = std::get_if<ColumnTest>(&node.value);
    if (!test || test->column != ColumnID::size) return std::nullopt;
    const auto* compare = std::get_if<ColumnTest::Compare>(&test->test);
    if (!compare) return std::nullopt;
    // Only comparisons become SQL: any other operator is a residual test,
    // and a filter with one is not read from here (attributeTests).
    std::optional<int64_t> value = boundSizeInteger(compare->value, filter);
    if (!value) return std::nullopt;
    out.op = compare->op;
    out.value = *value;
    if (compare->op == QueryOperator::between) {
        if (!compare->upperValue) return std::nullopt;
        std::optional<int64_t> upper = boundSizeInteger(*compare->upperValue, filter);
        if (!upper) return std::nullopt;
        out.upper = *upper;
    }
    return out;
}

// The filter's tests when the view is the whole list narrowed by them
// alone (folder rows left out or not); nothing otherwise.
std::optional<std::vector<AttributeTest>> attributeTests(const ViewSpec& view, const ViewSQL& sql) {
    if (view.scope || view.nameSearch || !view.filter) return std::nullopt;
    const SQLFilter& filter = sql.filter;
    if (!filter.root || filter.hasResidualTests() || filter.sql == "0" || filter.sql == "1")
        return std::nullopt;
    std::string expected = listRangeCondition(view.list);
    if (!view.includeFolderRows) expected += " AND flags & 4 = 0";
    if (sql.condition != expected + " AND " + filter.sql) return std::nullopt;
    std::vector<AttributeTest> tests;
    using F = CompiledQueryFilter;
    if (const auto* all = std::get_if<F::And>(&filter.root->value)) {
        if (all->members.empty()) return std::nullopt;
        for (const F::Node& member : all->members) {
            std::optional<AttributeTest> test = attributeTest(member, filter);
            if (!test) return std::nullopt;
            tests.push_back(*test);
        }
    } else {
        std::optional<AttributeTest> test = attributeTest(*filter.root, filter);
        if (!test) return std::nullopt;
        tests.push_back(*test);
    }
    return tests;
}

bool passesAttributeTests(const std::vector<AttributeTest>& tests, const ViewSpec& view,
                          const PackedAttributes& row) {
    if (!view.includeFolderRows && row.folderRow) return false;
    for (const AttributeTest& test : tests)
        if (!test.holds(row)) return false;
    return true;
}

}  // namespace

std::optional<std::vector<RowID>> attributeOrderedIDs(db::Connection& c, const ViewSpec& view,
                                                      const ViewSQL& sql) {
    if (!view.sort.empty() || view.foldersFirst) return std::nullopt;
    std::optional<std::vector<AttributeTest>> tests = attributeTests(view, sql);
    if (!tests) return std::nullopt;
    std::optional<std::vector<PackedAttributes>> rows = storedAttributes(c, view.list);
    if (!rows) return std::nullopt;
    std::vector<RowID> out;
    for (const PackedAttributes& row : *rows)
        if (passesAttributeTests(*tests, view, row)) out.emplace_back(RowID(view.list, row.record));
    return out;
}

std::optional<ViewTotals> attributeTotals(db::Connection& c, const ViewSpec& view,
                                          const ViewSQL& sql) {
    std::optional<std::vector<AttributeTest>> tests = attributeTests(view, sql);
    if (!tests) return std::nullopt;
    std::optional<std::vector<PackedAttributes>> rows = storedAttributes(c, view.list);
    if (!rows) return std::nullopt;
    // Sums the rows' sizes as the counted totals do: exact while every
    // partial sum stays within ±2^53, else the SQL sums decide.
    ViewTotals totals;
    for (const PackedAttributes& row : *rows) {
        if (!passesAttributeTests(*tests, view, row)) continue;
        ++totals.count;
        if (row.folderRow) {
            ++totals.folderRows;
            continue;
        }
        if (row.size == kNoPackedSize) continue;
        if (row.size > kLargestExactReal || row.size < -kLargestExactReal) return std::nullopt;
        totals.bytes += row.size;
        if (totals.bytes > kLargestExactReal || totals.bytes < -kLargestExactReal)
            return std::nullopt;
    }
    return totals;
}

}  // namespace kel

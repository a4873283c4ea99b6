/*
 * Turns a clicked row or year into a query filter. The functions build filters out of predicates
 * and run no query. Those that test for something missing also exclude folders, and the camera and
 * codec filters restrict the file kind.
 */
#include "app/insights/InsightFilters.h"

#include <charconv>
#include <vector>

#include "analysis/breakdown/ColumnBreakdown.h"
#include "model/QueryValue.h"

namespace kel {

namespace {

QueryFilter textTest(ColumnID column, QueryOperator op, const std::string& text) {
    return QueryFilter::predicate(column, op, QueryValue::text(text));
}

// A folder can match a test for an empty column or a missing extension too, so it is excluded
// explicitly.
QueryFilter filesOnly(QueryFilter filter) {
    return QueryFilter::andOf(
        {QueryFilter::notOf(QueryFilter::kind({FileKind::folder})), std::move(filter)});
}

}  // namespace

QueryFilter columnValueFilter(ColumnID column, const std::string& value) {
    // A list-valued column holds several values in one, so equality with a single value would miss
    // files that have others as well.
    if (ColumnBreakdown::multiValueColumns().contains(column))
        return textTest(column, QueryOperator::contains, value);
    QueryValue typed = QueryValue::text(value);
    try {
        // If this throws, `typed` keeps the text it was given above.
        typed = coerceQueryValue(JSONScalar::string(value), column, false);
    } catch (const CoercionError&) {
        // A value the column's type can't read is matched as text.
    }
    return QueryFilter::predicate(column, QueryOperator::equals, std::move(typed));
}

QueryFilter columnEmptyFilter(ColumnID column) {
    return filesOnly(QueryFilter::predicate(column, QueryOperator::isEmpty));
}

QueryFilter extensionFilter(const std::string& extension) {
    if (extension.empty()) return filesOnly(QueryFilter::extensions({""}));
    return QueryFilter::extensions({extension});
}

QueryFilter kindFilter(FileKind kind) {
    return QueryFilter::kind({kind});
}

QueryFilter cameraFilter(const std::string& label) {
    // A label doesn't say where the make ends and the model begins, so every reading of it becomes
    // an alternative.
    std::vector<QueryFilter> alternatives{
        textTest(ColumnID::cameraModelName, QueryOperator::equals, label),
        QueryFilter::andOf(
            {textTest(ColumnID::cameraMake, QueryOperator::equals, label),
             QueryFilter::predicate(ColumnID::cameraModelName, QueryOperator::isEmpty)})};
    // "Acme One X" adds make "Acme" with model "One X", then make "Acme One" with model "X".
    for (size_t space = label.find(' '); space != std::string::npos;
         space = label.find(' ', space + 1))
        alternatives.push_back(QueryFilter::andOf(
            {textTest(ColumnID::cameraMake, QueryOperator::equals, label.substr(0, space)),
             textTest(ColumnID::cameraModelName, QueryOperator::equals, label.substr(space + 1))}));
    return QueryFilter::andOf(
        {QueryFilter::kind({FileKind::image}), QueryFilter::orOf(std::move(alternatives))});
}

QueryFilter lensFilter(const std::string& label) {
    return textTest(ColumnID::lensModel, QueryOperator::equals, label);
}

QueryFilter codecFilter(const std::string& label) {
    return QueryFilter::andOf({QueryFilter::kind({FileKind::video}),
                               textTest(ColumnID::codecs, QueryOperator::contains, label)});
}

std::optional<int64_t> yearOfKey(std::string_view key) {
    bool negative = false;
    if (!key.empty() && (key.front() == '+' || key.front() == '-')) {
        negative = key.front() == '-';
        key.remove_prefix(1);
    }
    // A sign on its own ends here. A second sign, as in "+-5", fails the digit test below.
    if (key.empty()) return std::nullopt;
    for (char c : key)
        if (c < '0' || c > '9') return std::nullopt;
    // Read with the sign, so the most negative 64-bit number fits too.
    const std::string text = (negative ? "-" : "") + std::string(key);
    int64_t year = 0;
    // from_chars reads a minus but no plus, so "+2024" is passed as "2024". A number beyond 64
    // bits comes back as an error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), year);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return year;
}

QueryFilter yearFilter(ColumnID column, int64_t year, const Calendar& calendar, TimePoint now) {
    const TimePoint start = calendar.date(year, 1, 1).value_or(now);
    std::optional<TimePoint> next;
    // Guards year + 1, which would overflow at the largest year.
    if (year < INT64_MAX) next = calendar.date(year + 1, 1, 1);
    // The millisecond keeps the first moment of the next year out: 2024 ends on 31 December at
    // 23:59:59.999. It is also taken off when `now` stands in for the end.
    const TimePoint end = next.value_or(now).advanced(-0.001);
    return QueryFilter::predicate(column, QueryOperator::between, QueryValue::date(start),
                                  QueryValue::date(end));
}

}  // namespace kel

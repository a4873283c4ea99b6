/*
 * Translates the parts that are set into query predicates and joins them, so a file must pass each
 * of them.
 */
#include "app/filters/QuickFilter.h"

namespace kel {

std::optional<QueryFilter> QuickFilter::queryFilter() const {
    std::vector<std::optional<QueryFilter>> parts;
    if (kind) parts.push_back(QueryFilter::kind({*kind}));
    if (largerThan)
        parts.push_back(QueryFilter::predicate(ColumnID::size, QueryOperator::gt,
                                               QueryValue::integer(*largerThan)));
    if (modifiedBefore) {
        // The variant holds either a relative date or a fixed one, so when the first pointer is
        // null the second can be dereferenced.
        QueryValue cutOff = modifiedBefore->relativeDate()
                                ? QueryValue::relativeDate(*modifiedBefore->relativeDate())
                                : QueryValue::date(*modifiedBefore->fixedDate());
        parts.push_back(
            QueryFilter::predicate(ColumnID::date, QueryOperator::lt, std::move(cutOff)));
    }
    if (duplicatesOnly) parts.push_back(QueryFilter::duplicatesOnly());
    return QueryFilter::allOf(std::move(parts));
}

}  // namespace kel

/*
 * Reads the same four filter parts in two ways: as one query for the list and as labels for the
 * bar. queryFilter() and tokens() test the parts in the same order, so a new part needs a branch
 * in both, and in isEmpty() too. Text helpers write the size and the relative date.
 */
#include "app/values/QuickFilter.h"

#include <cstdlib>

#include "app/values/KindTitles.h"
#include "model/ByteCountText.h"
#include "model/Calendar.h"
#include "model/rules/RuleSummary.h"

namespace kel {

std::optional<QueryFilter> QuickFilter::queryFilter() const {
    std::vector<std::optional<QueryFilter>> parts;
    if (kind) parts.push_back(QueryFilter::kind({*kind}));
    if (largerThan)
        parts.push_back(QueryFilter::predicate(ColumnID::size, QueryOperator::gt,
                                               QueryValue::integer(*largerThan)));
    if (modifiedBefore) {
        // Modified holds one of two alternatives, so when relativeDate() is null fixedDate()
        // points to a value. The comparison below is strict: a file dated exactly at the cut-off
        // doesn't match.
        QueryValue cutOff = modifiedBefore->relativeDate()
                                ? QueryValue::relativeDate(*modifiedBefore->relativeDate())
                                : QueryValue::date(*modifiedBefore->fixedDate());
        parts.push_back(
            QueryFilter::predicate(ColumnID::date, QueryOperator::lt, std::move(cutOff)));
    }
    if (duplicatesOnly) parts.push_back(QueryFilter::duplicatesOnly());
    return QueryFilter::allOf(std::move(parts));
}

std::vector<QuickFilter::Token> QuickFilter::tokens() const {
    std::vector<Token> out;
    if (kind) out.push_back({Token::Part::kind, "Kind: " + kindTitle(*kind)});
    if (largerThan) out.push_back({Token::Part::size, "Larger than " + sizeText(*largerThan)});
    if (modifiedBefore) {
        std::string when;
        if (const RelativeDate* relative = modifiedBefore->relativeDate()) {
            when = agoText(relative->amount, relative->unit);
        } else {
            const Calendar calendar = Calendar::current();
            when = summaryValueText(QueryValue::date(*modifiedBefore->fixedDate()),
                                    RuleField::ValueKind::date, SummaryContext{calendar, ""});
        }
        out.push_back({Token::Part::modified, "Modified before " + when});
    }
    if (duplicatesOnly) out.push_back({Token::Part::duplicates, "Duplicates only"});
    return out;
}

std::string QuickFilter::sizeText(int64_t bytes) {
    // Built anew with the automatic unit on each call, so a unit chosen in a ValueFormatter
    // doesn't change these labels.
    ByteCountText text = ByteCountText::forLocale(SizeUnit::automatic, "");
    text.zeroInWords = false;
    return text.string(bytes);
}

// The subtraction runs in unsigned arithmetic, which wraps: -3 gives 3, and the lowest int64_t
// gives 9223372036854775808.
std::string QuickFilter::agoText(int64_t amount, RelativeDate::Unit unit) {
    // The magnitude of the most negative amount does not fit a signed count.
    const uint64_t magnitude =
        amount < 0 ? uint64_t(0) - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
    return std::to_string(magnitude) + " " + std::string(noun(unit, magnitude != 1)) + " ago";
}

}  // namespace kel

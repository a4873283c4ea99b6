/*
 * Checks how a quick filter's parts turn into one query filter, and when two quick filters are
 * equal. Nothing set compiles to no filter, one part to its own condition, and several to an And
 * whose members keep a fixed order. The tests build plain values and compare them, so they need no
 * list or application model.
 */
#include <gtest/gtest.h>

#include "app/filters/QuickFilter.h"

namespace kel {
namespace {

TEST(QuickFilter, TheEmptyFilterCompilesToNothing) {
    QuickFilter empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.queryFilter());
}

TEST(QuickFilter, OnePartIsItselfAndSeveralAreAnAndInOrder) {
    QuickFilter duplicates;
    duplicates.duplicatesOnly = true;
    EXPECT_FALSE(duplicates.isEmpty());
    // A single part must not be wrapped in an And of one member, since this comparison would then
    // fail.
    EXPECT_EQ(duplicates.queryFilter(), QueryFilter::duplicatesOnly());

    QuickFilter two;
    two.kind = FileKind::image;
    two.largerThan = 100000000;
    EXPECT_EQ(two.queryFilter(),
              QueryFilter::andOf({QueryFilter::kind({FileKind::image}),
                                  QueryFilter::predicate(ColumnID::size, QueryOperator::gt,
                                                         QueryValue::integer(100000000))}));

    // Adding the date and duplicates to the kind and size gives four members: kind, size, date,
    // duplicates. The date therefore sits at index 2, before the duplicates.
    QuickFilter all = two;
    RelativeDate monthAgo{-1, RelativeDate::Unit::month, false};
    all.modifiedBefore = QuickFilter::Modified::relative(monthAgo);
    all.duplicatesOnly = true;
    const std::optional<QueryFilter> compiled = all.queryFilter();
    ASSERT_TRUE(compiled);
    const auto* members = compiled->as<QueryFilter::And>();
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->members.size(), 4u);
    // The relative date is passed on as it is, not resolved to a point in time when compiling.
    EXPECT_EQ(members->members[2], QueryFilter::predicate(ColumnID::date, QueryOperator::lt,
                                                          QueryValue::relativeDate(monthAgo)));
    EXPECT_EQ(members->members[3], QueryFilter::duplicatesOnly());
}

TEST(QuickFilter, ZeroBytesIsStillAFilter) {
    QuickFilter f;
    // Zero is a set value, different from no value, so emptiness must be judged by whether a size
    // is present and not by its amount.
    f.largerThan = 0;
    EXPECT_FALSE(f.isEmpty());
    EXPECT_TRUE(f.queryFilter());
}

TEST(QuickFilter, EqualityCoversEveryPart) {
    const TimePoint instant = TimePoint::fromReferenceSeconds(700000000);
    RelativeDate weeks{-3, RelativeDate::Unit::week, false};
    RelativeDate weeksStart = weeks;
    // Differs from `weeks` in this flag alone, so equality has to look inside the relative date.
    weeksStart.startOfUnit = true;
    struct Row {
        QuickFilter a, b;
        bool equal;
    };
    // Builds a filter with a single change, so that each unequal row differs in one part only.
    auto with = [](auto set) {
        QuickFilter f;
        set(f);
        return f;
    };
    const std::vector<Row> rows = {
        {QuickFilter{}, QuickFilter{}, true},
        {with([](QuickFilter& f) { f.kind = FileKind::pdf; }), QuickFilter{}, false},
        {with([](QuickFilter& f) { f.largerThan = 5; }),
         with([](QuickFilter& f) { f.largerThan = 6; }), false},
        {with([&](QuickFilter& f) { f.modifiedBefore = QuickFilter::Modified::relative(weeks); }),
         with([&](QuickFilter& f) { f.modifiedBefore = QuickFilter::Modified::relative(weeks); }),
         true},
        {with([&](QuickFilter& f) { f.modifiedBefore = QuickFilter::Modified::relative(weeks); }),
         with([&](QuickFilter& f) {
             f.modifiedBefore = QuickFilter::Modified::relative(weeksStart);
         }),
         false},
        {with([&](QuickFilter& f) { f.modifiedBefore = QuickFilter::Modified::date(instant); }),
         with([&](QuickFilter& f) { f.modifiedBefore = QuickFilter::Modified::relative(weeks); }),
         false},
        {with([](QuickFilter& f) { f.duplicatesOnly = true; }), QuickFilter{}, false},
    };
    // The row index is printed on failure, because the comparison itself only shows two booleans.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].a == rows[i].b, rows[i].equal) << i;
}

}  // namespace
}  // namespace kel

/*
 * Checks a filter made of optional parts and the forms it is turned into. With no part set it
 * compiles to no query, with one part to that part's query, and with several to an And whose
 * members keep a fixed order. The same parts give the labelled tokens, again in a fixed order
 * however they were set. Equality and the texts for sizes, ages and kinds are checked from tables.
 */
#include <gtest/gtest.h>

#include "app/values/KindTitles.h"
#include "app/values/QuickFilter.h"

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
    EXPECT_EQ(duplicates.queryFilter(), QueryFilter::duplicatesOnly());

    QuickFilter two;
    two.kind = FileKind::image;
    // The size limit is strict: it compiles to a greater-than, so a file of exactly 100000000
    // bytes doesn't match.
    two.largerThan = 100000000;
    EXPECT_EQ(two.queryFilter(),
              QueryFilter::andOf({QueryFilter::kind({FileKind::image}),
                                  QueryFilter::predicate(ColumnID::size, QueryOperator::gt,
                                                         QueryValue::integer(100000000))}));

    // The copy keeps the kind and size of two, so the date and the duplicates part land at indexes
    // 2 and 3 of four members.
    QuickFilter all = two;
    RelativeDate monthAgo{-1, RelativeDate::Unit::month, false};
    all.modifiedBefore = QuickFilter::Modified::relative(monthAgo);
    all.duplicatesOnly = true;
    const std::optional<QueryFilter> compiled = all.queryFilter();
    ASSERT_TRUE(compiled);
    const auto* members = compiled->as<QueryFilter::And>();
    // The pointer is null when the compiled filter isn't an And. Both this check and the size
    // check guard the accesses below, so they stop the test instead of going on.
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->members.size(), 4u);
    EXPECT_EQ(members->members[2], QueryFilter::predicate(ColumnID::date, QueryOperator::lt,
                                                          QueryValue::relativeDate(monthAgo)));
    EXPECT_EQ(members->members[3], QueryFilter::duplicatesOnly());
}

TEST(QuickFilter, ZeroBytesIsStillAFilter) {
    QuickFilter f;
    // Zero is a set value and not the same as none: larger than 0 bytes still leaves out empty
    // files, so it has to compile to a query.
    f.largerThan = 0;
    EXPECT_FALSE(f.isEmpty());
    EXPECT_TRUE(f.queryFilter());
}

TEST(QuickFilter, EqualityCoversEveryPart) {
    const TimePoint instant = TimePoint::fromReferenceSeconds(700000000);
    RelativeDate weeks{-3, RelativeDate::Unit::week, false};
    // Differs from weeks in startOfUnit alone, so the row that pairs the two shows that this flag
    // counts in equality.
    RelativeDate weeksStart = weeks;
    weeksStart.startOfUnit = true;
    struct Row {
        QuickFilter a, b;
        bool equal;
    };
    // Builds a filter from a function that sets one part, so the two sides of a row differ in
    // nothing but what the row spells out.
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
    // The rows have no names, so the index is printed to tell which one failed.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].a == rows[i].b, rows[i].equal) << i;
}

TEST(QuickFilter, TokensNameTheActivePartsInOrder) {
    using Part = QuickFilter::Token::Part;
    QuickFilter f;
    EXPECT_TRUE(f.tokens().empty());
    // The parts are set in the reverse of the expected order, which shows that tokens() decides
    // the order and not the sequence of assignments.
    f.duplicatesOnly = true;
    // The amount is positive here, yet the label says 2 weeks ago, because the text uses the
    // magnitude only.
    f.modifiedBefore = QuickFilter::Modified::relative({2, RelativeDate::Unit::week, false});
    f.largerThan = 100000000;
    f.kind = FileKind::image;
    const std::vector<QuickFilter::Token> expected{{Part::kind, "Kind: Images"},
                                                   {Part::size, "Larger than 100 MB"},
                                                   {Part::modified, "Modified before 2 weeks ago"},
                                                   {Part::duplicates, "Duplicates only"}};
    EXPECT_EQ(f.tokens(), expected);

    QuickFilter fixed;
    // Just the prefix, the year and the lack of a colon are checked, so the test doesn't hang on
    // how the day and month are written.
    fixed.modifiedBefore = QuickFilter::Modified::date(TimePoint::fromReferenceSeconds(7e8));
    ASSERT_EQ(fixed.tokens().size(), 1u);
    const std::string label = fixed.tokens()[0].label;
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(label.rfind("Modified before ", 0), 0u);
    EXPECT_NE(label.find("2023"), std::string::npos) << label;
    EXPECT_EQ(label.find(':'), std::string::npos) << "no time of day: " << label;
}

TEST(QuickFilter, SizeTextsAreTheScreensFileStyle) {
    // The units are decimal: 1500000000 bytes are 1.5 GB. Zero reads "0 bytes" here, while
    // ValueFormatter's automatic unit writes "0 KB" for it.
    const std::pair<int64_t, const char*> cases[] = {{1000000, "1 MB"},      {10000000, "10 MB"},
                                                     {100000000, "100 MB"},  {1000000000, "1 GB"},
                                                     {1500000000, "1.5 GB"}, {0, "0 bytes"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(QuickFilter::sizeText(bytes), text);
}

TEST(QuickFilter, AgoTextDropsTheSignAndIsSingularOnlyForOne) {
    using Unit = RelativeDate::Unit;
    // Only a magnitude of 1 is singular, so zero takes the plural. INT64_MIN + 1 is the lowest
    // amount whose sign can be dropped within int64_t: its magnitude is 9223372036854775807, the
    // largest value the type holds.
    const std::tuple<int64_t, Unit, const char*> cases[] = {
        {-1, Unit::month, "1 month ago"},
        {2, Unit::week, "2 weeks ago"},
        {-3, Unit::year, "3 years ago"},
        {0, Unit::day, "0 days ago"},
        {-1, Unit::hour, "1 hour ago"},
        {-12000, Unit::day, "12000 days ago"},
        {INT64_MIN + 1, Unit::day, "9223372036854775807 days ago"}};
    for (const auto& [amount, unit, text] : cases)
        EXPECT_EQ(QuickFilter::agoText(amount, unit), text);
}

TEST(QuickFilter, KindTitlesArePluralAndKindNamesSingular) {
    // The two texts differ only for the kinds whose word has a plural here; Other, Audio, Text and
    // PDF read the same in both columns.
    const std::tuple<FileKind, const char*, const char*> rows[] = {
        {FileKind::other, "Other", "Other"},
        {FileKind::image, "Images", "Image"},
        {FileKind::video, "Videos", "Video"},
        {FileKind::audio, "Audio", "Audio"},
        {FileKind::text, "Text", "Text"},
        {FileKind::application, "Applications", "Application"},
        {FileKind::pdf, "PDF", "PDF"},
        {FileKind::folder, "Folders", "Folder"}};
    for (const auto& [kind, title, name] : rows) {
        EXPECT_EQ(kindTitle(kind), title);
        EXPECT_EQ(kindName(kind), name);
    }
}

}  // namespace
}  // namespace kel

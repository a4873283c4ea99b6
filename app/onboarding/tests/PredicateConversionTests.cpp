/*
 * Checks how predicate format strings are turned into a QueryFilter. One table pairs each text
 * with a filter built by hand, and another lists texts that must give no filter at all. Expected
 * and actual filters are compared as JSON text, so a row fails when their serialised forms differ
 * in anything. The remaining tests call the quote and bracket check directly and drive the
 * conversion with very deep nesting.
 */
#include <gtest/gtest.h>

#include "app/onboarding/PredicateConversion.h"

namespace kel {
namespace {

using LegacyMigration::convertPredicate;
using LegacyMigration::precheckFormat;
using O = QueryOperator;
using V = QueryValue;

// Case sensitivity defaults to off, so the expected filter for a text comparison without [c] has
// to pass true.
QueryFilter test(ColumnID column, O op, V value, bool caseSensitive = false) {
    return QueryFilter::predicate(column, op, std::move(value), std::nullopt, caseSensitive);
}

// The bare word none is not valid JSON, so a missing filter can't be mistaken for a converted one,
// and a failed comparison prints both sides readably.
std::string shown(const std::optional<QueryFilter>& filter) {
    return filter ? filter->toJson().dump() : "none";
}

TEST(PredicateConversion, ConvertsTheFormsWithAnEquivalent) {
    const QueryFilter sizeOver = test(ColumnID::size, O::gt, V::integer(1000000));
    const QueryFilter nameHas = test(ColumnID::name, O::contains, V::text("report"), true);
    struct Row {
        const char* text;
        std::optional<QueryFilter> expected;
    };
    // A chain of one connective becomes one flat list: a AND (b OR c) AND NOT d gives a single
    // andOf with three children. Numbers follow the column: 2.7 for size is cut to 2, 2.5 for
    // level stays real, and a bare 86400 for a date counts seconds from the reference date. A [d]
    // alone leaves the comparison case-sensitive, while [c] and [cd] turn that off. NOT and !
    // negate the whole comparison after them, not just its left side.
    const Row rows[] = {
        {"name CONTAINS[c] \"report\"", test(ColumnID::name, O::contains, V::text("report"))},
        {"name CONTAINS 'report'", nameHas},
        {"name contains[cd] \"report\"", test(ColumnID::name, O::contains, V::text("report"))},
        {"name ==[d] \"a\"", test(ColumnID::name, O::equals, V::text("a"), true)},
        {"path BEGINSWITH \"/a\"", test(ColumnID::path, O::beginsWith, V::text("/a"), true)},
        {"md5 ENDSWITH \"ff\"", test(ColumnID::md5, O::endsWith, V::text("ff"), true)},
        {"tags <> \"x\"", test(ColumnID::tags, O::notEquals, V::text("x"), true)},
        {"name == \"say \\\"hi\\\"\"",
         test(ColumnID::name, O::equals, V::text("say \"hi\""), true)},
        {"comments = \"a\\nb\\u00e9\"",
         test(ColumnID::comments, O::equals, V::text("a\nb\xc3\xa9"), true)},
        {"size > 1000000", sizeOver},
        {"SIZE > 1000000", sizeOver},
        {"#size > 1000000", sizeOver},
        {"size == 2.7", test(ColumnID::size, O::equals, V::integer(2))},
        {"size >= -3", test(ColumnID::size, O::gte, V::integer(-3))},
        {"level == 2.5", test(ColumnID::level, O::equals, V::real(2.5))},
        {"pixelWidth == 3.0", test(ColumnID::pixelWidth, O::equals, V::integer(3))},
        {"pixelHeight =< 1e3", test(ColumnID::pixelHeight, O::lte, V::integer(1000))},
        {"pixelHeight => 0x10", test(ColumnID::pixelHeight, O::gte, V::integer(16))},
        {"dateCreated < 86400",
         test(ColumnID::dateCreated, O::lt, V::date(TimePoint::fromReferenceSeconds(86400)))},
        {"date >= CAST(100.5, \"NSDate\")",
         test(ColumnID::date, O::gte, V::date(TimePoint::fromReferenceSeconds(100.5)))},
        {"duplicateGroup != nil", QueryFilter::duplicatesOnly()},
        {"duplicateGroup == NULL", QueryFilter::notOf(QueryFilter::duplicatesOnly())},
        {"fileType == 1", QueryFilter::kind({FileKind::image})},
        {"fileType != 7", QueryFilter::notOf(QueryFilter::kind({FileKind::folder}))},
        {"size > 10 AND name CONTAINS 'report'",
         QueryFilter::andOf({test(ColumnID::size, O::gt, V::integer(10)), nameHas})},
        {"size > 10 && (fileType == 1 || fileType == 2) and not name contains 'report'",
         QueryFilter::andOf({test(ColumnID::size, O::gt, V::integer(10)),
                             QueryFilter::orOf({QueryFilter::kind({FileKind::image}),
                                                QueryFilter::kind({FileKind::video})}),
                             QueryFilter::notOf(nameHas)})},
        {"NOT (size > 1000000)", QueryFilter::notOf(sizeOver)},
        {"!size > 1000000", QueryFilter::notOf(sizeOver)},
        {"((size > 1000000))", sizeOver},
        {"TRUEPREDICATE AND size > 1000000",
         QueryFilter::andOf({QueryFilter::andOf({}), sizeOver})},
        {"  size > 1000000\n", sizeOver},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shown(convertPredicate(row.text)), shown(row.expected)) << row.text;
}

TEST(PredicateConversion, GivesNoneForWhatHasNoEquivalent) {
    // One part without an equivalent rejects the whole text: size > 10 AND FALSEPREDICATE gives
    // none, not the half that could be converted. TRUEPREDICATE is refused alone, though it
    // converts as part of an AND. For fileType, the numbers 8 and -1 and the operator > all fail.
    const char* rows[] = {
        "",
        " \n\t",
        "TRUEPREDICATE",
        "  TRUEPREDICATE\n",
        "FALSEPREDICATE",
        "size > 10 AND FALSEPREDICATE",
        "name MATCHES 'a.*'",
        "size > 10 AND name LIKE 'a*'",
        "name IN {'a', 'b'}",
        "size BETWEEN {1, 2}",
        "name < 'a'",
        "size CONTAINS 3",
        "size == 'big'",
        "name == 3",
        "name == nil",
        "dateCreated < 'yesterday'",
        "date > nil",
        "date CONTAINS 3",
        "duplicateGroup == 3",
        "duplicateGroup > nil",
        "fileType == 8",
        "fileType == -1",
        "fileType > 1",
        "fileType == 'image'",
        "kind == 'Folder'",
        "ANY tags == x",
        "ANY tags == 'x'",
        "ALL tags == 'x'",
        "SOME tags == 'x'",
        "NONE tags == 'x'",
        "name == $name",
        "name == title",
        "SELF == 'a'",
        "1 < size",
        "size > 1e30",
        "date == CAST('x', 'NSDate')",
        "name == 'a%'",
        "name == %@",
        ")name == 'a'(",
        "(name == 'a'",
        "name == 'a",
        "name == 'it\\'s",
        "name == 'a' extra",
        "name == 'a' AND",
        "name 'a'",
        "size > 10 AND size > 10 OR",
        "a.size > 3",
        "AND == 'a'",
        "name ==[x] 'a'",
        "size > 12abc",
    };
    for (const char* text : rows) EXPECT_FALSE(convertPredicate(text)) << text;
}

TEST(PredicateConversion, AnEscapedQuoteDoesNotCloseTheQuote) {
    EXPECT_TRUE(precheckFormat("name == 'it\\'s'"));
    EXPECT_TRUE(precheckFormat("name == \"(\" AND size > 1"));
    // The text ends in two backslashes and a quote: the first backslash escapes the second, so the
    // quote does close.
    EXPECT_TRUE(precheckFormat("name == \"a\\\\\""));
    EXPECT_FALSE(precheckFormat("name == 'it\\'s"));
    // The counts match here, but a bracket closes before one is open.
    EXPECT_FALSE(precheckFormat(")("));
    EXPECT_FALSE(precheckFormat("(("));
    // A percent sign is refused even inside quotes.
    EXPECT_FALSE(precheckFormat("name == '100%'"));
    EXPECT_EQ(shown(convertPredicate("name == 'it\\'s'")),
              shown(test(ColumnID::name, O::equals, V::text("it's"), true)));
}

TEST(PredicateConversion, NestingIsBoundedSoNoTextExhaustsTheStack) {
    // With depth 2 and round brackets this gives ((size > 1)). An empty close suits prefix
    // operators.
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open;
        text += "size > 1";
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    // The depth limit has to lie between these accepted depths and 100000.
    EXPECT_TRUE(convertPredicate(nested(200, "(", ")")));
    EXPECT_FALSE(convertPredicate(nested(100000, "(", ")")));
    EXPECT_TRUE(convertPredicate(nested(100, "NOT ", "")));
    EXPECT_FALSE(convertPredicate(nested(100000, "!", "")));
    // IN has no equivalent at any depth, so what counts here is that the call returns at all.
    EXPECT_FALSE(convertPredicate("name IN " + nested(100000, "{", "}")));
}

}  // namespace
}  // namespace kel

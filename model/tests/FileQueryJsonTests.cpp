/*
 * Checks how filters, sorts and whole queries are read from JSON and written back. Reading is
 * lenient in places, with operator aliases, comma lists and sizes such as "10MB", while writing
 * gives one canonical form, so most tests compare a loose input with a filter built in code or
 * with the exact text written. Refused input must end in a DecodingError, whose message and kind
 * are checked too. The last tests feed randomly damaged queries through the same path.
 */
#include <gtest/gtest.h>

#include <random>

#include "model/FileQuery.h"

namespace kel {
namespace {

// Dates without an offset and week starts depend on the calendar, so the tests share this fixed
// one, with Berlin time and Monday as first weekday. It is built once, on first use.
const Calendar& jsonCalendar() {
    static const Calendar calendar = *Calendar::gregorian("Europe/Berlin", 2);
    return calendar;
}

// Json::parse reports malformed text with an exception of its own library, so the error helpers
// below, which catch DecodingError, need well-formed JSON.
QueryFilter readFilter(const char* text) {
    return QueryFilter::fromJson(Json::parse(text), jsonCalendar());
}
FileQuery readQuery(const char* text) {
    return FileQuery::fromJson(Json::parse(text), jsonCalendar());
}

// Returns the message of the refusal. When nothing is thrown, the placeholder fails the caller's
// comparison and shows what happened.
std::string filterError(const char* text) {
    try {
        readFilter(text);
    } catch (const DecodingError& e) {
        return e.what();
    }
    return "(no error)";
}

DecodingError::Kind filterErrorKind(const char* text) {
    try {
        readFilter(text);
    } catch (const DecodingError& e) {
        return e.kind();
    }
    // The value returned next may equal the kind the caller expects, so the failure has to be
    // recorded here.
    ADD_FAILURE() << "no error for " << text;
    return DecodingError::Kind::dataCorrupted;
}

// Writing then reading gives an equal filter, and writing again the same JSON.
void expectRoundTrip(const QueryFilter& filter) {
    Json written = filter.toJson();
    // Goes through the dumped text and not the Json object, so number forms and string escapes are
    // tested as they would be stored.
    QueryFilter reread = QueryFilter::fromJson(Json::parse(written.dump()), jsonCalendar());
    EXPECT_EQ(reread, filter) << written.dump();
    // Equal filters must have equal hashes, or a hashed lookup with a reread filter would miss.
    EXPECT_EQ(reread.hash(), filter.hash()) << written.dump();
    EXPECT_EQ(reread.toJson(), written);
}

TEST(QueryOperatorTest, LenientReading) {
    // Full names are matched in any case, but the short comparison names only in lower case: "lt"
    // reads and "LT" does not. Blanks are not trimmed, so " eq" is refused.
    const std::pair<const char*, std::optional<QueryOperator>> cases[] = {
        {"Contains", QueryOperator::contains},
        {">=", QueryOperator::gte},
        {"in-range", QueryOperator::between},
        {"startswith", QueryOperator::beginsWith},
        {"notequals", QueryOperator::notEquals},
        {"NotEquals", QueryOperator::notEquals},
        {"BEGINSWITH", QueryOperator::beginsWith},
        {"IsEmpty", QueryOperator::isEmpty},
        {"lt", QueryOperator::lt},
        {"=", QueryOperator::equals},
        {"<>", QueryOperator::notEquals},
        {"~", QueryOperator::regex},
        {"missing", QueryOperator::isEmpty},
        {"suffix", QueryOperator::endsWith},
        {"isnotempty", QueryOperator::isNotEmpty},
        {"before", QueryOperator::lt},
        {"LT", std::nullopt},
        {"Lte", std::nullopt},
        {"GT", std::nullopt},
        {"GTE", std::nullopt},
        {"Gte", std::nullopt},
        {" eq", std::nullopt},
        {"", std::nullopt},
        {"like", std::nullopt},
    };
    for (const auto& [text, op] : cases) EXPECT_EQ(parseQueryOperator(text), op) << text;
    // The raw value and JSON readers are the strict counterpart. They must take back what is
    // written, yet they refuse spellings such as "Contains" and "eq".
    for (QueryOperator op : kAllQueryOperators) {
        EXPECT_EQ(queryOperatorFromRawValue(rawValue(op)), op);
        EXPECT_EQ(queryOperatorFromJson(toJson(op)), op);
    }
    EXPECT_EQ(queryOperatorFromRawValue("Contains"), std::nullopt);
    EXPECT_THROW(queryOperatorFromJson(Json("eq")), DecodingError);
    EXPECT_TRUE(isTextOperator(QueryOperator::regex));
    EXPECT_FALSE(isTextOperator(QueryOperator::equals));
    EXPECT_FALSE(needsValue(QueryOperator::isNotEmpty));
    EXPECT_TRUE(needsValue(QueryOperator::between));
}

TEST(QueryFilterJsonTest, NodeChoiceFollowsTheKeyOrder) {
    // A false flag sets no condition, so it reads as an "and" without children instead of failing
    // or becoming a negated node.
    EXPECT_EQ(readFilter(R"({"duplicatesOnly":false})"), QueryFilter::andOf({}));
    EXPECT_EQ(readFilter(R"({"duplicatesOnly":true})"), QueryFilter::duplicatesOnly());
    EXPECT_EQ(QueryFilter::duplicatesOnly().toJson().dump(), R"({"duplicatesOnly":true})");
    // When several node keys are present, a fixed order decides and not their place in the text:
    // "and" wins here although "or" comes first. In the next check "kind" wins over "column".
    EXPECT_EQ(readFilter(R"({"or":[],"and":[{"kind":"pdf"}]})"),
              QueryFilter::andOf({QueryFilter::kind({FileKind::pdf})}));
    EXPECT_EQ(readFilter(R"({"column":"name","op":"eq","value":"a","kind":["image"]})"),
              QueryFilter::kind({FileKind::image}));
    // An empty "or" stays a node of its own and is not folded into an empty "and".
    EXPECT_EQ(readFilter(R"({"not":{"or":[]}})"), QueryFilter::notOf(QueryFilter::orOf({})));
}

TEST(QueryFilterJsonTest, NamesAndExtensions) {
    // The string form is split at commas, empty pieces are dropped, and each remaining piece loses
    // its outer blanks and one leading dot and is put in lower case.
    EXPECT_EQ(readFilter(R"({"extension":".JPG, png,,  .Heic "})"),
              QueryFilter::extensions({"jpg", "png", "heic"}));
    // Only one dot is removed, so ".tar" keeps the second. Reading that result again would strip
    // it too, which matters to the round trips in the fuzz test.
    EXPECT_EQ(readFilter(R"({"extension":"..tar"})"), QueryFilter::extensions({".tar"}));
    EXPECT_EQ(readFilter(R"({"extension":["JPG"," .Png"]})"),
              QueryFilter::extensions({"jpg", "png"}));
    // Empty pieces are dropped before trimming. An empty string therefore gives no entry, while a
    // single blank survives the drop and becomes one empty extension in the next check.
    EXPECT_EQ(readFilter(R"({"extension":""})"), QueryFilter::extensions({}));
    EXPECT_EQ(readFilter(R"({"extension":" "})"), QueryFilter::extensions({""}));
    // A no-break space counts as a blank here but a newline does not, so the newline stays in the
    // extension.
    EXPECT_EQ(readFilter("{\"extension\":\"\xC2\xA0JPG\\n\"}"), QueryFilter::extensions({"jpg\n"}));
    EXPECT_EQ(readFilter(R"({"kind":"image, video"})"),
              readFilter(R"({"kind":["image","video"]})"));
    // Whatever form was read, kinds are written as an array.
    EXPECT_EQ(readFilter(R"({"kind":"image, video"})").toJson().dump(),
              R"({"kind":["image","video"]})");
    // Kinds also have aliases, matched in any case, and a number is accepted too: 3 reads as
    // audio.
    EXPECT_EQ(readFilter(R"({"kind":" Pictures,docs,3"})"),
              QueryFilter::kind({FileKind::image, FileKind::text, FileKind::audio}));
    EXPECT_EQ(readFilter(R"({"kind":""})"), QueryFilter::kind({}));
    EXPECT_EQ(readFilter(R"({"kind":[]})"), QueryFilter::kind({}));
    // The list keeps its order, and equality compares it in that order.
    EXPECT_NE(QueryFilter::kind({FileKind::image, FileKind::video}),
              QueryFilter::kind({FileKind::video, FileKind::image}));
    EXPECT_EQ(QueryFilter::normalizedExtension("..JPG "), ".jpg");
    // Lower-casing reaches beyond ASCII: the capital E with acute accent becomes the small one.
    EXPECT_EQ(QueryFilter::normalizedExtension("\t.\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
}

TEST(QueryFilterJsonTest, ColumnPredicates) {
    EXPECT_EQ(readFilter(R"({"column":"size","op":"between","value":[10,20]})"),
              QueryFilter::predicate(ColumnID::size, QueryOperator::between,
                                     QueryValue::integer(10), QueryValue::integer(20)));
    // The operator decides how the value is read. A text operator takes it as text even for a
    // numeric column, so the number 10 becomes "10".
    EXPECT_EQ(readFilter(R"({"column":"pixelWidth","op":"contains","value":10})"),
              QueryFilter::predicate(ColumnID::pixelWidth, QueryOperator::contains,
                                     QueryValue::text("10")));
    EXPECT_EQ(
        readFilter(R"({"column":"pixelWidth","op":"gt","value":"10"})"),
        QueryFilter::predicate(ColumnID::pixelWidth, QueryOperator::gt, QueryValue::integer(10)));
    // An operator that needs no value ignores the one given, whatever its shape, and the value is
    // not written back.
    QueryFilter empty = readFilter(R"({"column":"name","op":"isEmpty","value":[1,2,3]})");
    EXPECT_EQ(empty, QueryFilter::predicate(ColumnID::name, QueryOperator::isEmpty));
    EXPECT_EQ(empty.toJson().dump(), R"({"column":"name","op":"isEmpty"})");
    QueryFilter sensitive =
        readFilter(R"({"column":"name","op":"Contains","value":"A","caseSensitive":true})");
    EXPECT_EQ(sensitive.toJson().dump(),
              R"({"column":"name","op":"contains","value":"A","caseSensitive":true})");
    // A null flag counts as absent, and the default is not written.
    EXPECT_EQ(readFilter(R"({"column":"name","op":"contains","value":"A","caseSensitive":null})")
                  .toJson()
                  .dump(),
              R"({"column":"name","op":"contains","value":"A"})");
    EXPECT_EQ(
        readFilter(R"({"column":"date","op":">=","value":"now-7d/d"})"),
        QueryFilter::predicate(ColumnID::date, QueryOperator::gte,
                               QueryValue::relativeDate({-7, RelativeDate::Unit::day, true})));
    // A bare date means midnight in the reader's calendar, here in Berlin.
    EXPECT_EQ(readFilter(R"({"column":"date","op":"lt","value":"2022-01-01"})"),
              QueryFilter::predicate(ColumnID::date, QueryOperator::lt,
                                     QueryValue::date(*jsonCalendar().date(2022, 1, 1))));
}

TEST(QueryFilterJsonTest, BetweenWithAMissingBoundReadsBackAsItself) {
    QueryFilter open =
        QueryFilter::predicate(ColumnID::size, QueryOperator::between, QueryValue::integer(10));
    // The missing bound is written as null so that the array keeps its two places. A one-element
    // array would be refused on reading.
    EXPECT_EQ(open.toJson().dump(), R"({"column":"size","op":"between","value":[10,null]})");
    expectRoundTrip(open);
    expectRoundTrip(QueryFilter::predicate(ColumnID::size, QueryOperator::between));
    // With only the upper bound set, the null has to stand first, or the bound would come back as
    // the lower one.
    expectRoundTrip(
        QueryFilter::predicate(ColumnID::date, QueryOperator::between, std::nullopt,
                               QueryValue::relativeDate({-1, RelativeDate::Unit::week, false})));
}

TEST(QueryFilterJsonTest, Messages) {
    // These texts are compared in full, so rewording a message means editing this table. They name
    // the offending piece after trimming, as in 'vidoe', but show a column or operator exactly as
    // given, blanks included. A kind of " " fails with an empty name for the same reason that the
    // blank extension above gives an empty entry.
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "A filter needs one of: and, or, not, kind, extension, duplicatesOnly, column."},
        {R"({"extensions":["jpg"]})",
         "A filter needs one of: and, or, not, kind, extension, duplicatesOnly, column."},
        {R"({"kind":"image, vidoe"})",
         "Unknown kind 'vidoe'. Use one of: other, image, video, audio, text, application, pdf, "
         "folder."},
        {R"({"kind":" "})",
         "Unknown kind ''. Use one of: other, image, video, audio, text, application, pdf, "
         "folder."},
        {R"({"column":"Name","op":"bogus","value":1})", "Unknown column 'Name'."},
        {R"({"column":"name","op":"LT","value":1})", "Unknown operator 'LT'."},
        {R"({"column":"name","op":"Gte","value":1})", "Unknown operator 'Gte'."},
        {R"({"column":"name","op":" eq","value":1})", "Unknown operator ' eq'."},
        {R"({"column":"size","op":"between","value":[1]})", "'between' needs a [low, high] value."},
        {R"({"column":"size","op":"between","value":[1,2,3]})",
         "'between' needs a [low, high] value."},
        {R"({"column":"alphaChannel","op":"equals","value":null})",
         "Value null is not valid for column 'alphaChannel' (expected true or false)."},
        {R"({"column":"alphaChannel","op":"equals","value":1.5})",
         "Value 1.5 is not valid for column 'alphaChannel' (expected true or false)."},
        {R"({"column":"size","op":"between","value":[1,"lots"]})",
         "Value \"lots\" is not valid for column 'size' (expected a byte count such as 1048576, "
         "10MB or 1.5GB)."},
        {R"({"column":"size","op":"between","value":[[1],2]})", "Expected a JSON scalar"},
        {R"({"column":"name","op":"equals","value":{"a":1}})", "Expected a JSON scalar"},
        {R"({"column":"name","op":"contains","value":null})",
         "Value null is not valid for column 'name' (expected text)."},
    };
    for (const auto& [json, message] : cases) {
        EXPECT_EQ(filterError(json), message) << json;
        // A value that cannot be understood is dataCorrupted. Wrong JSON types and missing keys in
        // the structure get other kinds, as checked below.
        EXPECT_EQ(filterErrorKind(json), DecodingError::Kind::dataCorrupted) << json;
    }
    // Structural problems keep the reader's own errors.
    EXPECT_EQ(filterErrorKind(R"({"column":"size","op":"between","value":5})"),
              DecodingError::Kind::typeMismatch);
    // The value may be left out only for operators that need none, so "gt" without one is a
    // missing key.
    EXPECT_EQ(filterErrorKind(R"({"column":"size","op":"gt"})"), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(filterErrorKind(R"({"column":"size","value":1})"), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(filterErrorKind(R"({"column":5,"op":"gt","value":1})"),
              DecodingError::Kind::typeMismatch);
    EXPECT_EQ(filterErrorKind(R"({"and":{}})"), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(filterErrorKind(R"({"kind":5})"), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(filterErrorKind(R"({"kind":[5]})"), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(filterErrorKind(R"({"duplicatesOnly":"yes"})"), DecodingError::Kind::typeMismatch);
    // The top level has to be an object; an array is a type mismatch and not an empty filter.
    EXPECT_EQ(filterErrorKind(R"([])"), DecodingError::Kind::typeMismatch);
    // A bad column is reported before a bad operator, and both before the value.
    EXPECT_EQ(filterError(R"({"column":"nope","op":"nope","value":null})"),
              "Unknown column 'nope'.");
    // The value is null here as well, yet the operator is what gets reported.
    EXPECT_EQ(filterError(R"({"column":"size","op":"nope","value":null})"),
              "Unknown operator 'nope'.");
}

TEST(QuerySortJsonTest, Forms) {
    // In the short form a leading minus means descending; without it the order is ascending.
    EXPECT_EQ(QuerySort::fromJson(Json("-size")), (QuerySort{ColumnID::size, false}));
    EXPECT_EQ(QuerySort::fromJson(Json("name")), (QuerySort{ColumnID::name, true}));
    EXPECT_EQ(QuerySort::fromJson(Json::parse(R"({"column":"date","ascending":false})")),
              (QuerySort{ColumnID::date, false}));
    // A missing or null "ascending" means true.
    EXPECT_EQ(QuerySort::fromJson(Json::parse(R"({"column":"date"})")),
              (QuerySort{ColumnID::date, true}));
    EXPECT_EQ(QuerySort::fromJson(Json::parse(R"({"column":"date","ascending":null})")),
              (QuerySort{ColumnID::date, true}));
    // Writing uses the object form with both keys, also for a sort that was read from the short
    // form.
    EXPECT_EQ((QuerySort{ColumnID::size, false}.toJson().dump()),
              R"({"column":"size","ascending":false})");
    // The message quotes the whole text including the minus, not the name left after it. Only one
    // minus is a sign, so "--size" asks for a column that does not exist.
    for (const auto& [text, message] :
         {std::pair{"-", "Unknown column '-'"}, std::pair{"Size", "Unknown column 'Size'"},
          std::pair{"--size", "Unknown column '--size'"}}) {
        try {
            QuerySort::fromJson(Json(text));
            ADD_FAILURE() << text;
        } catch (const DecodingError& e) {
            EXPECT_STREQ(e.what(), message);
            EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
        }
    }
    EXPECT_THROW(QuerySort::fromJson(Json::parse(R"({"column":"Size"})")), DecodingError);
    EXPECT_THROW(QuerySort::fromJson(Json::parse(R"({"ascending":true})")), DecodingError);
}

TEST(FileQueryJsonTest, ReadsAndWrites) {
    FileQuery empty = readQuery("{}");
    EXPECT_EQ(empty, FileQuery{});
    EXPECT_EQ(empty.toJson().dump(), "{}");
    // An empty sort and null members count as absent and unknown keys are skipped, so nothing of
    // this input is written back.
    EXPECT_EQ(readQuery(R"({"sort":[],"filter":null,"limit":null,"other":1})").toJson().dump(),
              "{}");

    // Mixes the loose forms on purpose: a single kind as a string, the ">" alias, a size with a
    // unit, and both sort forms in one list.
    FileQuery q = readQuery(
        R"({"filter":{"and":[{"kind":"image"},{"column":"size","op":">","value":"10MB"}]},
            "sort":["-size","name",{"column":"date","ascending":false}],"limit":5,"offset":2})");
    FileQuery expected;
    expected.filter = QueryFilter::andOf(
        {QueryFilter::kind({FileKind::image}),
         QueryFilter::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(10000000))});
    expected.sort = {{ColumnID::size, false}, {ColumnID::name, true}, {ColumnID::date, false}};
    expected.limit = 5;
    expected.offset = 2;
    EXPECT_EQ(q, expected);
    EXPECT_EQ(q.hash(), expected.hash());
    // Compares exact text, so the order of the keys is fixed too: filter, sort, limit, offset. The
    // size is written as the plain number 10000000, not as "10MB".
    EXPECT_EQ(
        q.toJson().dump(),
        R"({"filter":{"and":[{"kind":["image"]},{"column":"size","op":"gt","value":10000000}]},)"
        R"("sort":[{"column":"size","ascending":false},{"column":"name","ascending":true},)"
        R"({"column":"date","ascending":false}],"limit":5,"offset":2})");
    EXPECT_EQ(FileQuery::fromJson(q.toJson(), jsonCalendar()), q);
    // Reading does not validate.
    EXPECT_EQ(readQuery(R"({"limit":-1,"offset":-5})").limit, -1);
    // A numeric string is not converted for the limit, and the sort must be an array even for one
    // column.
    EXPECT_THROW(readQuery(R"({"limit":"5"})"), DecodingError);
    EXPECT_THROW(readQuery(R"({"sort":"name"})"), DecodingError);
    EXPECT_THROW(readQuery(R"([])"), DecodingError);
}

TEST(QueryFilterTest, EqualityIsStructural) {
    auto a = QueryFilter::kind({FileKind::image});
    auto b = QueryFilter::extensions({"jpg"});
    // The same children in another order make a different filter, even where both would select the
    // same files.
    EXPECT_NE(QueryFilter::andOf({a, b}), QueryFilter::andOf({b, a}));
    EXPECT_NE(QueryFilter::andOf({a}), QueryFilter::orOf({a}));
    // The operand is built a second time here, so equality and hash have to compare what is inside
    // the node and not its identity.
    EXPECT_EQ(QueryFilter::notOf(a), QueryFilter::notOf(QueryFilter::kind({FileKind::image})));
    EXPECT_EQ(QueryFilter::notOf(a).hash(),
              QueryFilter::notOf(QueryFilter::kind({FileKind::image})).hash());
    // allOf leaves out the empty entries. With none left there is no filter, a single one is
    // returned without an "and" around it, and two or more are joined in order.
    EXPECT_EQ(QueryFilter::allOf({std::nullopt, std::nullopt}), std::nullopt);
    EXPECT_EQ(QueryFilter::allOf({std::nullopt, a}), a);
    EXPECT_EQ(QueryFilter::allOf({a, std::nullopt, b}), QueryFilter::andOf({a, b}));
}

TEST(QueryFilterJsonTest, EveryKindOfNodeRoundTrips) {
    using Q = QueryFilter;
    // The values are picked for what a trip through text could lose: an empty extension, an
    // escaped backslash, a real number without a fraction such as 3.0, a date with half a second,
    // and relative dates at both ends of a range.
    const QueryFilter filters[] = {
        Q::andOf({}),
        Q::orOf({Q::kind({FileKind::folder, FileKind::other}), Q::duplicatesOnly()}),
        Q::notOf(Q::extensions({"jpg", "", "tar.gz"})),
        Q::predicate(ColumnID::name, QueryOperator::regex, QueryValue::text("^IMG_\\d+"),
                     std::nullopt, true),
        Q::predicate(ColumnID::fNumber, QueryOperator::lte, QueryValue::real(2.8)),
        Q::predicate(ColumnID::fNumber, QueryOperator::lte, QueryValue::real(3.0)),
        Q::predicate(ColumnID::pixelWidth, QueryOperator::equals, QueryValue::real(3.0)),
        Q::predicate(ColumnID::title, QueryOperator::equals, QueryValue::integer(7)),
        Q::predicate(ColumnID::alphaChannel, QueryOperator::equals, QueryValue::boolean(true)),
        Q::predicate(ColumnID::date, QueryOperator::gt,
                     QueryValue::date(TimePoint::fromUnixSeconds(1e9 + 0.5))),
        Q::predicate(ColumnID::date, QueryOperator::between,
                     QueryValue::relativeDate({-1, RelativeDate::Unit::month, true}),
                     QueryValue::relativeDate({0, RelativeDate::Unit::month, true})),
        Q::predicate(ColumnID::size, QueryOperator::isNotEmpty),
        Q::predicate(ColumnID::duration, QueryOperator::gte, QueryValue::real(-1.5)),
    };
    for (const QueryFilter& f : filters) expectRoundTrip(f);
}

// Mutated queries must read or fail with a DecodingError: never crash,
// never throw anything else. The seeds are the forms above; the mutations
// replace, delete and insert characters and splice in JSON fragments.
TEST(QueryJsonFuzzTest, MutatedInputsFailCleanly) {
    const std::string seeds[] = {
        R"({"filter":{"and":[{"kind":"image"},{"column":"size","op":">","value":"10MB"}]},"sort":["-size"],"limit":5})",
        R"({"filter":{"or":[{"extension":".JPG, png"},{"not":{"duplicatesOnly":true}}]}})",
        R"({"filter":{"column":"date","op":"between","value":["now-1m/m","2022-01-01T10:00:00.250Z"]}})",
        R"({"filter":{"column":"alphaChannel","op":"eq","value":"yes","caseSensitive":true}})",
        R"({"sort":[{"column":"name","ascending":false},"-date"],"offset":3})",
    };
    // Each fragment is valid JSON by itself, so a splice in the right place leaves text that
    // parses and reaches the query reader. Among them are 1e999, too large for a double, and
    // 18446744073709551616, one more than a 64-bit integer can hold.
    const std::string fragments[] = {"null",
                                     "[]",
                                     "{}",
                                     "\"\"",
                                     "1e999",
                                     "-0",
                                     "18446744073709551616",
                                     "\"now/x\"",
                                     "[null,null]",
                                     "{\"and\":[]}",
                                     "\"-\"",
                                     "true",
                                     "\"\\u0000\"",
                                     "0.5"};
    // The fixed seed makes a failure repeatable. The numbers are reduced with % because the
    // standard fixes the output of mt19937 but not that of its distributions.
    std::mt19937 random(20261216);
    int decoded = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[random() % std::size(seeds)];
        int edits = 1 + static_cast<int>(random() % 4);
        // Deletions can use up the text, and the remainder by a size of zero taken next would be
        // undefined.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            size_t at = random() % text.size();
            switch (random() % 4) {
                case 0:
                    // Staying below 128 keeps the text plain ASCII, so damage comes from its
                    // characters and not from broken UTF-8.
                    text[at] = static_cast<char>(random() % 128);
                    break;
                case 1:
                    // The length may reach past the end; erase then stops at the end of the
                    // string.
                    text.erase(at, 1 + random() % 6);
                    break;
                case 2:
                    // Inserts one of the nine characters that carry JSON structure or belong to
                    // numbers, so brackets and quotes lose their balance often.
                    text.insert(at, 1, "{}[],:\"-."[random() % 9]);
                    break;
                case 3:
                    text.insert(at, fragments[random() % std::size(fragments)]);
                    break;
            }
        }
        // Declared outside the try so that parsing and decoding can be guarded apart. Text that is
        // not JSON says nothing about the query reader, so it is skipped and enters neither count.
        Json parsed;
        try {
            parsed = Json::parse(text);
        } catch (const nlohmann::json::exception&) {
            continue;
        }
        try {
            FileQuery q = FileQuery::fromJson(parsed, jsonCalendar());
            ++decoded;
            // Whatever reads must write and read back. Extensions are
            // normalised once more on reading (".JPG" stored as read from
            // "..JPG" comes back as "jpg"); after that the form is stable.
            FileQuery again = FileQuery::fromJson(parseJson(q.toJson().dump()), jsonCalendar());
            // Compares the second reading with the third, since extensions may still change
            // between the first and the second.
            EXPECT_EQ(FileQuery::fromJson(parseJson(again.toJson().dump()), jsonCalendar()), again)
                << text;
            // Without extensions there is nothing to normalise twice, so the first trip must
            // already be exact.
            if (text.find("extension") == std::string::npos) EXPECT_EQ(again, q) << text;
        } catch (const DecodingError&) {
            // A refusal is as good a result as a reading; only another exception type counts as a
            // failure.
            ++refused;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected " << e.what() << " for " << text;
        }
    }
    // Guards the test itself: if nearly all mutations stopped being JSON, or all ended the same
    // way, the loop would pass while testing very little. Both counts must exceed 100 out of 20000
    // rounds.
    EXPECT_GT(decoded, 100);
    EXPECT_GT(refused, 100);
}

TEST(QueryJsonFuzzTest, FoundCases) {
    // Inputs the mutation loop above turned up, kept as plain cases.
    EXPECT_THROW(
        FileQuery::fromJson(parseJson(R"({"filter":{"column":"size","op":"gt","value":1e999}})")),
        DecodingError);
    // Null is no substitute for a missing key in a filter node, unlike the null "filter" and
    // "limit" accepted at the top of a query.
    EXPECT_THROW(readFilter(R"({"not":null})"), DecodingError);
    EXPECT_THROW(readFilter(R"({"and":null})"), DecodingError);
    EXPECT_THROW(readFilter(R"({"kind":null})"), DecodingError);
    // The value is 2 to the power of 64. It must be refused and not wrapped to a small limit, just
    // as 0.5 below is not rounded.
    EXPECT_THROW(readQuery(R"({"limit":18446744073709551616})"), DecodingError);
    EXPECT_THROW(readQuery(R"({"limit":0.5})"), DecodingError);
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += R"({"not":)";
    deep += R"({"and":[]})";
    for (int i = 0; i < 100000; ++i) deep += "}";
    // Json::parse is used here and not parseJson, which refuses deep nesting by itself. The 100000
    // levels therefore reach the filter reader, which has to stop with an error before its
    // recursion uses up the stack.
    EXPECT_THROW(QueryFilter::fromJson(Json::parse(deep), jsonCalendar()), DecodingError);
}

}  // namespace
}  // namespace kel

/*
 * Checks how file queries are evaluated: filters, cell comparison, validation, sorting, paging and
 * user-written regular expressions, all on records built in memory. Most filter cases are JSON
 * that read() turns into a QueryFilter; idsPassing() then compiles it and runs it over the four
 * records of fixture(), and the ids that pass are compared with the expected list. Relative dates
 * and calendar steps depend on the fixed time kNow and the UTC calendar, so results don't change
 * with the clock or the machine's time zone. Changing a fixture record can therefore shift the
 * expected ids in several tests.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "model/CompiledQueryFilter.h"
#include "model/DateCoding.h"
#include "model/SortKey.h"

namespace kel {
namespace {

const Calendar& utc() {
    static const Calendar calendar = Calendar::utc();
    return calendar;
}

const TimePoint kNow = TimePoint::fromUnixSeconds(1718445600);  // 2024-06-15T10:00:00Z

// Builds a record holding just the given cells. A column left out stays absent, which differs from
// an empty text or a zero, and for the name it means that the path's last component is used.
FileRecord record(int64_t id, const char* path, FileKind kind,
                  std::vector<std::pair<ColumnID, CellValue>> cells) {
    FileRecord r;
    r.id = id;
    r.url = FilePath(path);
    r.kind = kind;
    for (auto& [column, cell] : cells) r.setValue(column, cell);
    return r;
}

// The records differ in ways the cases rely on. Record 1 has a duplicateGroup of 0 and an empty
// title, so present but "empty-looking" cells are covered. Record 2 has a name cell, "file10",
// that differs from its path, and a title that reads as the number 12. Records 3 and 4 have no
// name cell. The comments spell é as one code point in record 2 and as e plus a combining accent
// in record 3.
std::vector<FileRecord> fixture() {
    TimePoint june2024 = *parseISODate("2024-06-01T12:00:00Z", utc());
    TimePoint march2020 = *parseISODate("2020-03-01T12:00:00Z", utc());
    return {
        record(1, "/photos/IMG_0001.JPG", FileKind::image,
               {{ColumnID::name, CellValue::text("IMG_0001.JPG")},
                {ColumnID::size, CellValue::integer(1048576)},
                {ColumnID::date, CellValue::date(june2024)},
                {ColumnID::fNumber, CellValue::real(2.0)},
                {ColumnID::duplicateGroup, CellValue::integer(0)},
                {ColumnID::alphaChannel, CellValue::boolean(false)},
                {ColumnID::title, CellValue::text("")}}),
        record(2, "/docs/file10.txt", FileKind::text,
               {{ColumnID::name, CellValue::text("file10")},
                {ColumnID::size, CellValue::integer(10)},
                {ColumnID::date, CellValue::date(march2020)},
                {ColumnID::title, CellValue::text(" 12 ")},
                {ColumnID::comments, CellValue::text("Caf\xC3\xA9 cr\xC3\xA8me")}}),
        record(3, "/docs/archive.tar.gz", FileKind::other,
               {{ColumnID::size, CellValue::integer(20)},
                {ColumnID::title, CellValue::text("abc")},
                {ColumnID::comments, CellValue::text("Cafe\xCC\x81 STRASSE")}}),
        record(4, "/my docs/read me", FileKind::folder,
               {{ColumnID::size, CellValue::integer(15)}, {ColumnID::title, CellValue::text(" ")}}),
    };
}

// Compiles the filter once and tests the records in fixture order, so the ids come out ascending
// and can be compared with a plain list. A filter that doesn't compile throws from here.
std::vector<int64_t> idsPassing(const QueryFilter& filter) {
    CompiledQueryFilter compiled(filter, kNow, utc());
    std::vector<int64_t> ids;
    for (const FileRecord& r : fixture())
        if (compiled.matches(r)) ids.push_back(r.id);
    return ids;
}

// The calendar is passed along so that dates in the JSON are read in UTC.
QueryFilter read(const char* json) {
    return QueryFilter::fromJson(Json::parse(json), utc());
}

using Ids = std::vector<int64_t>;

// An absent cell fails contains, equals and regex, even with ".*", but passes isEmpty and
// notEquals, as the genre cases show. A cell that can't be compared with the operand also counts
// as not equal: title notEquals 12 passes "", "abc" and " ", while lt 5 passes none of them.
TEST(QueryEvaluationTest, OperatorTable) {
    // Some expected ids need a reason. duplicatesOnly passes record 1 because its group is
    // present, though 0. An extension of " " is trimmed and means files without one, while "" asks
    // for nothing and passes none. Numbers are searched in their text form, so "1048" is found in
    // 1048576. Text matches canonically equivalent spellings, so "café" finds records 2 and 3, but
    // accents still count and "cafe" finds neither. Paths are searched as plain text, so "%20"
    // finds nothing.
    const std::pair<const char*, Ids> cases[] = {
        // Combinations.
        {R"({"and":[]})", {1, 2, 3, 4}},
        {R"({"or":[]})", {}},
        {R"({"not":{"and":[]}})", {}},
        {R"({"or":[{"kind":"folder"},{"kind":"image"}]})", {1, 4}},
        {R"({"kind":"text, pdf"})", {2}},
        {R"({"kind":[]})", {}},
        // Extensions: last dot, case-insensitive, empty text for none.
        {R"({"extension":"jpg"})", {1}},
        {R"({"extension":"gz"})", {3}},
        {R"({"extension":"tar.gz"})", {}},
        {R"({"extension":" "})", {4}},
        {R"({"extension":""})", {}},
        {R"({"duplicatesOnly":true})", {1}},
        {R"({"duplicatesOnly":false})", {1, 2, 3, 4}},
        // Text tests.
        {R"({"column":"name","op":"contains","value":""})", {}},
        {R"({"column":"name","op":"contains","value":"img"})", {1}},
        {R"({"column":"name","op":"contains","value":"img","caseSensitive":true})", {}},
        {R"({"column":"size","op":"contains","value":"1048"})", {1}},
        {R"({"column":"fNumber","op":"contains","value":"2"})", {1}},
        {R"({"column":"date","op":"beginsWith","value":"2024-"})", {1}},
        {R"({"column":"name","op":"endsWith","value":".GZ"})", {3}},
        {R"({"column":"name","op":"beginsWith","value":"archive"})", {3}},
        {R"({"column":"path","op":"contains","value":"my docs/read"})", {4}},
        {R"({"column":"path","op":"contains","value":"%20"})", {}},
        {R"({"column":"comments","op":"contains","value":"caf\u00e9"})", {2, 3}},
        {R"({"column":"comments","op":"contains","value":"cafe"})", {}},
        {R"({"column":"comments","op":"contains","value":"strasse"})", {3}},
        {R"({"column":"comments","op":"contains","value":"CR\u00c8ME"})", {2}},
        {R"({"column":"comments","op":"contains","value":"CR\u00c8ME","caseSensitive":true})", {}},
        {R"({"column":"comments","op":"endsWith","value":"e\u0300me"})", {2}},
        {R"({"column":"genre","op":"contains","value":"x"})", {}},
        // Regular expressions.
        {R"({"column":"name","op":"regex","value":"^img"})", {1}},
        {R"({"column":"name","op":"regex","value":"^img","caseSensitive":true})", {}},
        {R"({"column":"name","op":"regex","value":"\\d{2}$"})", {2}},
        {R"({"column":"size","op":"regex","value":"^1\\d$"})", {2, 4}},
        {R"({"column":"genre","op":"regex","value":".*"})", {}},
        // Empty tests.
        {R"({"column":"title","op":"isEmpty"})", {1}},
        {R"({"column":"title","op":"isNotEmpty"})", {2, 3, 4}},
        {R"({"column":"genre","op":"isEmpty"})", {1, 2, 3, 4}},
        {R"({"column":"genre","op":"isNotEmpty"})", {}},
        {R"({"column":"duplicateGroup","op":"isEmpty"})", {2, 3, 4}},
        {R"({"column":"name","op":"isEmpty"})", {}},
        // Comparisons.
        {R"({"column":"name","op":"equals","value":"FILE10"})", {2}},
        {R"({"column":"name","op":"equals","value":"FILE10","caseSensitive":true})", {}},
        {R"({"column":"name","op":"lt","value":"file2"})", {3}},
        {R"({"column":"name","op":"gt","value":"file2"})", {1, 2, 4}},
        {R"({"column":"name","op":"gt","value":"file9"})", {1, 2, 4}},
        {R"({"column":"name","op":"lt","value":"file10"})", {3}},
        {R"({"column":"title","op":"equals","value":12})", {2}},
        {R"({"column":"title","op":"notEquals","value":12})", {1, 3, 4}},
        {R"({"column":"title","op":"lt","value":5})", {}},
        {R"({"column":"title","op":"gt","value":5})", {2}},
        {R"({"column":"size","op":"between","value":[10,20]})", {2, 3, 4}},
        {R"({"column":"size","op":"between","value":[20,10]})", {}},
        {R"({"column":"size","op":"gte","value":"1MiB"})", {1}},
        {R"({"column":"size","op":"lte","value":15})", {2, 4}},
        {R"({"column":"genre","op":"notEquals","value":"x"})", {1, 2, 3, 4}},
        {R"({"column":"genre","op":"equals","value":"x"})", {}},
        {R"({"column":"date","op":"gte","value":"now-30d"})", {1}},
        {R"({"column":"date","op":"lt","value":"2021-01-01T00:00:00Z"})", {2}},
        {R"({"column":"date","op":"equals","value":"2024-06-01T12:00:00Z"})", {1}},
        {R"({"column":"date","op":"between","value":["now-1y/y","now/y"]})", {}},
        {R"({"column":"date","op":"between","value":["now-5y","now"]})", {1, 2}},
        {R"({"column":"alphaChannel","op":"equals","value":false})", {1}},
        {R"({"column":"alphaChannel","op":"lt","value":true})", {1}},
        {R"({"column":"fNumber","op":"equals","value":2})", {1}},
        {R"({"column":"fNumber","op":"gt","value":1.5})", {1}},
    };
    // For the date cases kNow is 2024-06-15T10:00Z. now-30d is 2024-05-16, so 1 June passes.
    // now-1y/y to now/y runs from 2023-01-01 to 2024-01-01, which leaves out both June 2024 and
    // March 2020. between includes both ends, so [10,20] passes 10, 15 and 20, but reversed bounds
    // aren't swapped and pass nothing.
    for (const auto& [json, expected] : cases) EXPECT_EQ(idsPassing(read(json)), expected) << json;
}

// compare() gives -1, 0 or 1, and nullopt when two cells have no common ground. The last argument
// asks for case to count.
TEST(QueryEvaluationTest, CellsOfDifferentKindsCannotBeCompared) {
    auto date = CellValue::date(kNow);
    auto number = CellValue::integer(5);
    EXPECT_EQ(CellValue::compare(date, number, false), std::nullopt);
    // A boolean isn't matched with text, even though its own text form is "true".
    EXPECT_EQ(CellValue::compare(CellValue::boolean(true), CellValue::text("true"), false),
              std::nullopt);
    EXPECT_EQ(CellValue::compare(CellValue::text("abc"), number, false), std::nullopt);
    // Text meets a number only if it reads as one: surrounding spaces, an exponent (1.2e1 is 12)
    // and a 0x prefix are accepted, while "abc" and "nan" are not.
    EXPECT_EQ(CellValue::compare(CellValue::text(" 12 "), CellValue::integer(12), false), 0);
    EXPECT_EQ(CellValue::compare(CellValue::integer(12), CellValue::text("1.2e1"), false), 0);
    EXPECT_EQ(CellValue::compare(CellValue::text("0x10"), CellValue::integer(16), false), 0);
    EXPECT_EQ(CellValue::compare(CellValue::text("nan"), CellValue::integer(16), false),
              std::nullopt);
    // NaN can't be compared even with itself, so an equals test on it can't pass.
    EXPECT_EQ(CellValue::compare(CellValue::real(NAN), CellValue::real(NAN), false), std::nullopt);
    EXPECT_EQ(CellValue::compare(CellValue::integer(1), CellValue::real(1.0), false), 0);
    // Exact even where a double cannot hold the integer.
    EXPECT_EQ(CellValue::compare(CellValue::integer(9007199254740993),
                                 CellValue::real(9007199254740992.0), false),
              1);
    // INT64_MAX is 2^63 - 1, which rounds to 2^63 as a double. A comparison by conversion would
    // call the two equal instead of -1.
    EXPECT_EQ(CellValue::compare(CellValue::integer(INT64_MAX),
                                 CellValue::real(9223372036854775808.0), false),
              -1);
    // Runs of digits compare by value, so 2 comes before 10 although the character '1' sorts
    // before '2'.
    EXPECT_EQ(CellValue::compare(CellValue::text("file2"), CellValue::text("file10"), false), -1);
    EXPECT_EQ(CellValue::compare(CellValue::text("File2"), CellValue::text("file2"), false), 0);
    // With case counting, two texts that differ only in case are no longer equal; the upper-case
    // one comes first.
    EXPECT_EQ(CellValue::compare(CellValue::text("File2"), CellValue::text("file2"), true), -1);
    // Asking for case to count doesn't separate canonically equivalent spellings: é as one code
    // point still equals e with a combining accent.
    EXPECT_EQ(CellValue::compare(CellValue::text("\xC3\xA9"), CellValue::text("e\xCC\x81"), true),
              0);
    // Both runs are worth 10, so the leading zero decides: the texts are ordered, not equal, and
    // the one without it comes first.
    EXPECT_EQ(CellValue::compare(CellValue::text("a10b"), CellValue::text("a010b"), false), -1);
    EXPECT_EQ(CellValue::compare(CellValue::boolean(false), CellValue::boolean(true), false), -1);
}

// Contains, beginsWith and regex tests see these forms, so a user's pattern depends on them. A
// whole real number loses its fraction ("2", not "2.0"), and dates are written in UTC with
// milliseconds.
TEST(QueryEvaluationTest, TextForms) {
    EXPECT_EQ(CellValue::integer(-42).textForm(), "-42");
    EXPECT_EQ(CellValue::real(2.0).textForm(), "2");
    EXPECT_EQ(CellValue::real(0.5).textForm(), "0.5");
    EXPECT_EQ(CellValue::date(TimePoint::fromUnixSeconds(1.5)).textForm(),
              "1970-01-01T00:00:01.500Z");
    EXPECT_EQ(CellValue::boolean(true).textForm(), "true");
}

TEST(QueryEvaluationTest, QueryCellsAndExtensions) {
    FileRecord r =
        record(9, "/a b/Photo.JPG", FileKind::image, {{ColumnID::name, CellValue::integer(5)}});
    // A stored name cell wins over the path, even when it isn't text.
    EXPECT_EQ(r.queryCell(ColumnID::name), CellValue::integer(5));
    // Setting nullopt removes the cell, after which the name is taken from the path again.
    r.setValue(ColumnID::name, std::nullopt);
    EXPECT_EQ(r.queryCell(ColumnID::name), CellValue::text("Photo.JPG"));
    EXPECT_EQ(r.queryCell(ColumnID::path), CellValue::text("/a b/Photo.JPG"));
    // The size has no such fallback: without a cell it is absent.
    EXPECT_EQ(r.queryCell(ColumnID::size), std::nullopt);
    EXPECT_EQ(r.lowercasedExtension(), "jpg");
    // A leading dot doesn't start an extension, so .profile has none; neither has a name that ends
    // in its dot.
    EXPECT_EQ(record(1, "/x/.profile", FileKind::other, {}).lowercasedExtension(), "");
    EXPECT_EQ(record(1, "/x/archive.tar.GZ", FileKind::other, {}).lowercasedExtension(), "gz");
    EXPECT_EQ(record(1, "/x/name.", FileKind::other, {}).lowercasedExtension(), "");
    // The given extension is tidied before it is compared: ".JPG " loses its dot, its space and
    // its capitals, and matches record 1.
    EXPECT_EQ(idsPassing(QueryFilter::extensions({".JPG "})), Ids{1});
}

TEST(QueryEvaluationTest, CompileMessages) {
    using Q = QueryFilter;
    // Each filter lacks something its operator needs. In the nested one both parts of the "or" are
    // faulty, and the message names 'year lte', so the first fault from left to right is the one
    // reported.
    const std::pair<QueryFilter, const char*> cases[] = {
        {Q::predicate(ColumnID::size, QueryOperator::gt), "Invalid query: 'size gt' needs a value"},
        {Q::predicate(ColumnID::name, QueryOperator::contains),
         "Invalid query: 'name contains' needs a value"},
        {Q::predicate(ColumnID::name, QueryOperator::notEquals),
         "Invalid query: 'name notEquals' needs a value"},
        {Q::predicate(ColumnID::name, QueryOperator::regex),
         "Invalid query: 'name regex' needs a pattern"},
        {Q::predicate(ColumnID::name, QueryOperator::regex, QueryValue::text("(")),
         "Invalid query: bad regular expression '('"},
        {Q::predicate(ColumnID::size, QueryOperator::between, QueryValue::integer(1)),
         "Invalid query: 'size between' needs two values"},
        {Q::andOf({Q::kind({FileKind::image}),
                   Q::orOf({Q::predicate(ColumnID::year, QueryOperator::lte),
                            Q::predicate(ColumnID::name, QueryOperator::regex)})}),
         "Invalid query: 'year lte' needs a value"},
    };
    for (const auto& [filter, message] : cases) {
        try {
            // Only the constructor matters here, since faults in a filter are found while
            // compiling, before any record is seen. Reaching the next line means nothing was
            // thrown.
            CompiledQueryFilter(filter, kNow, utc());
            ADD_FAILURE() << message;
        } catch (const FileQueryError& e) {
            EXPECT_STREQ(e.what(), message);
            EXPECT_EQ(e.kind(), FileQueryError::Kind::invalid);
        }
    }
    // Operands that the operator does not use are ignored.
    EXPECT_NO_THROW(
        CompiledQueryFilter(Q::predicate(ColumnID::name, QueryOperator::isEmpty), kNow, utc()));
    EXPECT_NO_THROW(
        CompiledQueryFilter(Q::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(1),
                                         QueryValue::integer(2)),
                            kNow, utc()));
}

TEST(QueryEvaluationTest, Validation) {
    // Turns validate() into a plain value: the error's message, or "" when the query is valid.
    // message() lacks the "Invalid query: " prefix that what() carries.
    auto message = [](const FileQuery& q) -> std::string {
        try {
            q.validate(kNow, utc());
        } catch (const FileQueryError& e) {
            return e.message();
        }
        return "";
    };
    FileQuery q;
    q.limit = -1;
    q.offset = -5;
    // Both values are negative, so this also fixes the order: the limit is checked before the
    // offset.
    EXPECT_EQ(message(q), "limit must be zero or more");
    q.limit = 0;
    EXPECT_EQ(message(q), "offset must be zero or more");
    q.offset = 0;
    EXPECT_EQ(message(q), "");
    // The limit is made invalid again to show that a faulty filter is reported ahead of it.
    q.limit = -1;
    q.filter =
        QueryFilter::predicate(ColumnID::date, QueryOperator::between, QueryValue::integer(1));
    EXPECT_EQ(message(q), "'date between' needs two values");
    // The overload without a time and calendar must refuse the same query.
    EXPECT_THROW(q.validate(), FileQueryError);
}

TEST(QueryEvaluationTest, ApplyFiltersSortsAndPages) {
    std::vector<FileRecord> records;
    // Records 1 to 4 get size 100 and records 5 and 6 get size 1, so the filter below keeps the
    // first four and they tie in the sort.
    for (int i = 1; i <= 6; ++i)
        records.push_back(record(i, "/f", FileKind::text,
                                 {{ColumnID::size, CellValue::integer(i <= 4 ? 100 : 1)}}));
    auto ids = [&](FileQuery q) {
        Ids out;
        for (const FileRecord& r : q.apply(records, kNow, utc())) out.push_back(r.id);
        return out;
    };
    FileQuery q;
    q.filter = QueryFilter::predicate(ColumnID::size, QueryOperator::gt, QueryValue::integer(50));
    q.sort = {{ColumnID::size, false}};
    q.offset = 2;
    q.limit = 3;
    // Filtering comes first, then sorting, then paging. Records 1 to 4 pass, tie on size and so
    // stay in id order; skipping 2 leaves 3 and 4, fewer than the limit of 3.
    EXPECT_EQ(ids(q), (Ids{3, 4}));
    // An offset past the end gives an empty page, not an error.
    q.offset = 10;
    EXPECT_EQ(ids(q), Ids{});
    q.offset = std::nullopt;
    q.limit = 0;
    EXPECT_EQ(ids(q), Ids{});
    // Adding the offset to this limit would overflow int64_t, so the end of the page can't be
    // computed as a plain sum. The result is simply everything after the first record.
    q.limit = INT64_MAX;
    q.offset = 1;
    EXPECT_EQ(ids(q), (Ids{2, 3, 4}));
    // apply() doesn't throw for the negative values that validate() refuses: a negative limit
    // gives an empty page, and a negative offset counts as 0, as the next check without a limit
    // shows.
    q.limit = -3;
    q.offset = -3;
    EXPECT_EQ(ids(q), Ids{});
    q.limit = std::nullopt;
    EXPECT_EQ(ids(q), (Ids{1, 2, 3, 4}));
    // A filter that does not compile passes nothing.
    q.filter = QueryFilter::predicate(ColumnID::name, QueryOperator::regex, QueryValue::text("["));
    EXPECT_EQ(ids(q), Ids{});
    EXPECT_FALSE(q.matches(records[0], kNow, utc()));
    // Without a filter all six records pass; the offset is still -3 here and skips none.
    q.filter = std::nullopt;
    EXPECT_EQ(ids(q).size(), 6u);
    EXPECT_TRUE(q.matches(records[0], kNow, utc()));
}

TEST(QuerySortTest, MissingLastBothWaysAndTiesById) {
    std::vector<FileRecord> records = {
        record(5, "/b", FileKind::text, {{ColumnID::size, CellValue::integer(2)}}),
        record(3, "/a", FileKind::text, {}),
        record(4, "/c", FileKind::text, {{ColumnID::size, CellValue::integer(2)}}),
        record(1, "/d", FileKind::text, {{ColumnID::size, CellValue::integer(7)}}),
        record(2, "/e", FileKind::text, {}),
    };
    auto ids = [&](std::vector<QuerySort> sorts) {
        Ids out;
        for (const FileRecord& r : sortRecords(records, sorts)) out.push_back(r.id);
        return out;
    };
    // Ascending: size 2 (records 4 and 5), then 7 (record 1), then records 2 and 3, which have no
    // size.
    EXPECT_EQ(ids({{ColumnID::size, true}}), (Ids{4, 5, 1, 2, 3}));
    // Descending order turns round only the values. Records 4 and 5 still tie in ascending id
    // order, and records 2 and 3 still come last.
    EXPECT_EQ(ids({{ColumnID::size, false}}), (Ids{1, 4, 5, 2, 3}));
    // With no sort keys the id alone decides, so the order is the same whatever order the records
    // came in.
    EXPECT_EQ(ids({}), (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(ids({{ColumnID::size, false}, {ColumnID::name, false}}), (Ids{1, 4, 5, 2, 3}));
    // These records have no name cell, so their names come from the paths: e, d, c, b, a belong to
    // 2, 1, 4, 5, 3.
    EXPECT_EQ(ids({{ColumnID::name, false}}), (Ids{2, 1, 4, 5, 3}));
}

TEST(QuerySortTest, MixedKindsSortNumbersDatesTextsBooleans) {
    std::vector<FileRecord> records = {
        record(1, "/x", FileKind::text, {{ColumnID::title, CellValue::boolean(false)}}),
        record(2, "/x", FileKind::text, {{ColumnID::title, CellValue::text("zeta")}}),
        record(3, "/x", FileKind::text, {{ColumnID::title, CellValue::date(kNow)}}),
        record(4, "/x", FileKind::text, {{ColumnID::title, CellValue::text(" 12")}}),
        record(5, "/x", FileKind::text, {{ColumnID::title, CellValue::integer(5)}}),
        record(6, "/x", FileKind::text, {{ColumnID::title, CellValue::text("3")}}),
        record(7, "/x", FileKind::text, {{ColumnID::title, CellValue::real(4.5)}}),
        record(8, "/x", FileKind::text, {{ColumnID::title, CellValue::text("Alpha")}}),
    };
    Ids out;
    for (const FileRecord& r : sortRecords(records, {{ColumnID::title, true}})) out.push_back(r.id);
    // The column holds real numbers, so texts that read as numbers are placed among them: "3",
    // 4.5, 5, " 12". Then come the date, the other texts (Alpha, zeta) and the boolean.
    EXPECT_EQ(out, (Ids{6, 7, 5, 4, 3, 8, 2, 1}));
    // A column of texts alone keeps the text order, digit runs by value.
    std::vector<FileRecord> texts = {
        record(1, "/x", FileKind::text, {{ColumnID::title, CellValue::text("3")}}),
        record(2, "/x", FileKind::text, {{ColumnID::title, CellValue::text(" 12")}}),
        record(3, "/x", FileKind::text, {{ColumnID::title, CellValue::text("file10")}}),
        record(4, "/x", FileKind::text, {{ColumnID::title, CellValue::text("File2")}}),
    };
    out.clear();
    for (const FileRecord& r : sortRecords(texts, {{ColumnID::title, true}})) out.push_back(r.id);
    // With no number cell in the column, " 12" and "3" are ordered as text, and the leading space
    // puts " 12" first; by value 3 would come first. File2 still precedes file10.
    EXPECT_EQ(out, (Ids{2, 1, 4, 3}));
}

// Thousands of records mixing every kind, with texts that read as numbers,
// NaN, huge integers and canonically equivalent texts: the comparison must
// be a strict weak ordering (checked directly, and std::sort must not go
// out of bounds under the sanitizers).
TEST(QuerySortTest, MixedKindsFormAStrictWeakOrdering) {
    // The fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937_64 random(42);
    // The ranges are small on purpose: many cells then turn out equal, or equal in value but of
    // different kinds, and that is where an ordering tends to break.
    auto randomCell = [&]() -> std::optional<CellValue> {
        switch (random() % 12) {
            case 0:
                return std::nullopt;
            case 1:
                return CellValue::integer(static_cast<int64_t>(random() % 20) - 10);
            case 2:
                // 2^53, 2^53 + 1 or 2^53 + 2. Case 4 adds 2^53 as a real, and a double can't hold
                // 2^53 + 1, so comparing through doubles would make unequal integers look equal to
                // the same real.
                return CellValue::integer(9007199254740992 + static_cast<int64_t>(random() % 3));
            case 3:
                return CellValue::real(static_cast<double>(random() % 40) / 4 - 5);
            case 4:
                // About one in four of these is NaN, which compare() can't order but a sort has to
                // put somewhere.
                return CellValue::real(random() % 4 == 0 ? NAN : 9007199254740992.0);
            case 5:
                return CellValue::date(
                    TimePoint::fromUnixSeconds(static_cast<double>(random() % 5)));
            case 6:
                return CellValue::boolean(random() % 2 == 0);
            case 7:
                return CellValue::text(std::to_string(static_cast<int>(random() % 30) - 10));
            case 8:
                return CellValue::text(" " + std::to_string(random() % 30));
            case 9:
                return CellValue::text("file" + std::to_string(random() % 12));
            case 10:
                // Both spell the same word, one with a capital and a combining accent, so they are
                // equal when case is ignored.
                return CellValue::text(random() % 2 ? "\xC3\xA9t\xC3\xA9" : "E\xCC\x81t\xC3\xA9");
            default:
                // "nan" must be sorted as a text, not as a number. The FILE names equal those of
                // case 7 except for case.
                return CellValue::text(random() % 2 ? "nan"
                                                    : "FILE" + std::to_string(random() % 12));
        }
    };
    std::vector<FileRecord> records;
    std::vector<SortCells> rows;
    for (int i = 0; i < 3000; ++i) {
        // 3000 records share 500 possible ids, so many ids repeat and records can tie even on the
        // id.
        FileRecord r = record(static_cast<int64_t>(random() % 500), "/x", FileKind::other, {});
        r.setValue(ColumnID::title, randomCell());
        r.setValue(ColumnID::comments, randomCell());
        // The cells are copied before the record is moved away below, and rows[i] keeps matching
        // records[i].
        rows.push_back({r.queryCell(ColumnID::title), r.queryCell(ColumnID::comments)});
        records.push_back(std::move(r));
    }
    std::vector<QuerySort> sorts = {{ColumnID::title, true}, {ColumnID::comments, false}};
    auto sorted = sortRecords(records, sorts);
    ASSERT_EQ(sorted.size(), records.size());

    // Strict weak ordering on a sample: irreflexive, asymmetric, transitive,
    // and incomparability transitive.
    std::vector<bool> mixed = mixedNumberKeys(rows, sorts.size());
    // The row number stands in for the id, so every row has its own tie-breaker. The mixed flags
    // come from all the rows, not just the sample, because whether texts count as numbers is a
    // property of the whole column.
    auto less = [&](size_t a, size_t b) {
        return sortKeysInIncreasingOrder(rows[a], static_cast<int64_t>(a), rows[b],
                                         static_cast<int64_t>(b), sorts, mixed);
    };
    // The triple loop makes 70 * 70 * 70 = 343,000 passes; a larger sample grows with the cube.
    const size_t sample = 70;
    for (size_t a = 0; a < sample; ++a) {
        EXPECT_FALSE(less(a, a));
        for (size_t b = 0; b < sample; ++b) {
            if (less(a, b)) EXPECT_FALSE(less(b, a));
            for (size_t c = 0; c < sample; ++c) {
                if (less(a, b) && less(b, c)) EXPECT_TRUE(less(a, c)) << a << " " << b << " " << c;
            }
        }
    }
    // Adjacent records of the sorted list are in order.
    std::vector<SortCells> sortedRows;
    for (const FileRecord& r : sorted)
        sortedRows.push_back({r.queryCell(ColumnID::title), r.queryCell(ColumnID::comments)});
    // Sorting rows that are already in order must give 0, 1, 2 and so on. Rows with equal cells
    // must keep their places for this to hold.
    std::vector<size_t> order = sortedRowOrder(sortedRows, sorts);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);

    // The same for single cells through sortCompare.
    std::vector<CellValue> cells;
    // Draws that come out as nullopt are skipped, since sortCompare takes two present cells, so
    // there may be fewer than 60.
    for (int i = 0; i < 60; ++i)
        if (auto c = randomCell()) cells.push_back(*c);
    for (const auto& a : cells)
        for (const auto& b : cells) {
            // Swapping the arguments must exactly negate the result. Unlike compare(), sortCompare
            // gives an answer for any pair drawn here, NaN included.
            EXPECT_EQ(CellValue::sortCompare(a, b), -CellValue::sortCompare(b, a));
            for (const auto& c : cells)
                if (CellValue::sortCompare(a, b) <= 0 && CellValue::sortCompare(b, c) <= 0)
                    EXPECT_LE(CellValue::sortCompare(a, c), 0);
        }
}

TEST(QueryRegexTest, PathologicalPatternsStopAtTheTimeLimit) {
    // The nested repeats can split a run of a's in exponentially many ways. The last argument is
    // the time limit, set low to keep the test short.
    auto regex = UserRegex::compile("(a+)+$", true, 20);
    ASSERT_TRUE(regex);
    std::string text(5000, 'a');
    // The closing "!" keeps the $ from matching, so a backtracking search would try the splits one
    // after another; without it the text would match at once.
    text += "!";
    // Running out of time counts as no match and doesn't throw.
    EXPECT_FALSE(regex->search(text));
    // A search that was cut short leaves the pattern usable for the next one.
    EXPECT_TRUE(regex->search("aaa"));
    EXPECT_FALSE(UserRegex::compile("(", false));
    // Ill-formed UTF-8 is searched as U+FFFD.
    EXPECT_TRUE(UserRegex::compile("a\\x{FFFD}b", false)
                    ->search("a\xFF"
                             "b"));
}

TEST(QueryRegexTest, OneCompiledFilterServesManyThreads) {
    // The regex part passes record 1 (IMG_0001.JPG, case ignored) and the text part passes records
    // 2 and 3 in their two spellings of é. Both kinds of test thus run on the shared filter.
    CompiledQueryFilter compiled(read(R"({"or":[{"column":"name","op":"regex","value":"^img_\\d+"},
                                                {"column":"comments","op":"contains","value":"caf\u00e9"}]})"),
                                 kNow, utc());
    std::vector<FileRecord> records = fixture();
    std::vector<std::thread> threads;
    // The threads count mismatches here instead of asserting on each of the 8 * 2000 * 4 = 64,000
    // matches. It is atomic because they all add to it.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                for (const FileRecord& r : records) {
                    // Record 4 is the only one that must fail: its name comes from the path as
                    // "read me", and it has no comments.
                    bool expected = r.id == 1 || r.id == 2 || r.id == 3;
                    if (compiled.matches(r) != expected) ++wrong;
                }
            }
        });
    }
    // All threads must end before the count is read, and before the filter and records they hold
    // by reference go out of scope.
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace kel

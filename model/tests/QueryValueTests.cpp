/*
 * Checks how JSON values become typed query values and how those are written back. JSONScalar
 * decodes a single JSON value, coerceQueryValue turns it into the kind its column asks for or
 * throws a CoercionError, and QueryValue then gives JSON, text or a cell. Most cases sit in tables
 * that run through coerce and coercionMessage, which share one Berlin calendar, so a date without
 * a zone means the same moment on any machine. Two smaller tables pin down the spelling of doubles
 * and the names accepted for file kinds.
 */
#include <gtest/gtest.h>

#include "model/DateCoding.h"
#include "model/FileKindNames.h"
#include "model/NumberText.h"
#include "model/QueryValue.h"

namespace kel {
namespace {

// Built on first use and shared by the tests after that. The result of gregorian is dereferenced
// unchecked, so the zone has to be one it accepts.
const Calendar& berlinCalendar() {
    static const Calendar calendar = *Calendar::gregorian("Europe/Berlin", 2);
    return calendar;
}

// Supplies the Berlin calendar, which decides what a zoneless text such as "2022-01-01" means.
QueryValue coerce(const JSONScalar& s, ColumnID column, bool asText = false) {
    return coerceQueryValue(s, column, asText, berlinCalendar());
}

// Gives "(no error)" when the value is accepted, so a missing refusal shows up as a readable
// mismatch. Exceptions of another type pass through and fail the test.
std::string coercionMessage(const JSONScalar& s, ColumnID column, bool asText = false) {
    try {
        coerce(s, column, asText);
    } catch (const CoercionError& e) {
        return e.what();
    }
    return "(no error)";
}

// The order shows in 3, which would also fit a double but has to come out as an integer; the two
// kinds do not compare equal, so a wrong order fails here. 18446744073709551615 is 2^64 - 1, too
// large for Int64, and falls through to the double.
TEST(JSONScalarTest, DecodesInOrderNullBoolIntDoubleString) {
    EXPECT_EQ(JSONScalar::fromJson(Json::parse("null")), JSONScalar::null());
    EXPECT_EQ(JSONScalar::fromJson(Json::parse("true")), JSONScalar::boolean(true));
    EXPECT_EQ(JSONScalar::fromJson(Json::parse("3")), JSONScalar::integer(3));
    EXPECT_EQ(JSONScalar::fromJson(Json::parse("-3")), JSONScalar::integer(-3));
    EXPECT_EQ(JSONScalar::fromJson(Json::parse("3.5")), JSONScalar::real(3.5));
    EXPECT_EQ(JSONScalar::fromJson(Json::parse("\"x\"")), JSONScalar::string("x"));
    // Beyond Int64 the number is still a number.
    EXPECT_EQ(JSONScalar::fromJson(Json::parse("18446744073709551615")),
              JSONScalar::real(18446744073709551615.0));
    // "[1]" makes sure that an array with one element is not unwrapped into its scalar.
    for (const char* bad : {"[]", "{}", "[1]"}) {
        try {
            JSONScalar::fromJson(Json::parse(bad));
            // Runs if nothing was thrown. It records the failure and lets the loop go on to the
            // next input.
            ADD_FAILURE() << bad;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
            EXPECT_STREQ(e.what(), "Expected a JSON scalar");
        }
    }
}

TEST(JSONScalarTest, EqualityAndHash) {
    // The kind is part of equality, even where the numbers are the same.
    EXPECT_NE(JSONScalar::integer(1), JSONScalar::real(1.0));
    EXPECT_EQ(JSONScalar::real(0.0), JSONScalar::real(-0.0));
    // The two zeros are equal but differ in their sign bit, so a hash over the raw bits would
    // break the rule that equal values have equal hashes.
    EXPECT_EQ(JSONScalar::real(0.0).hash(), JSONScalar::real(-0.0).hash());
    // Both spell é: first as the single code point U+00E9, then as e with the combining accent
    // U+0301. Text compares by canonical equivalence rather than by bytes, and the hash on the
    // next line has to agree with that.
    EXPECT_EQ(JSONScalar::string("\xC3\xA9"), JSONScalar::string("e\xCC\x81"));
    EXPECT_EQ(JSONScalar::string("\xC3\xA9").hash(), JSONScalar::string("e\xCC\x81").hash());
    EXPECT_EQ(JSONScalar::null().toJson(), Json(nullptr));
}

// Whole numbers lose their fraction and negative zero its sign. The exponent form begins at 1e15:
// 999999999999999 is still written in digits, one more gives "1e+15".
TEST(DoubleTextTest, Table) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},        {-0.0, "0"},
        {1.5, "1.5"},      {0.25, "0.25"},
        {-2.0, "-2"},      {1e20, "1e+20"},
        {1e15, "1e+15"},   {999999999999999.0, "999999999999999"},
        {0.1, "0.1"},      {std::nan(""), "nan"},
        {INFINITY, "inf"}, {-INFINITY, "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(doubleText(c.value), c.text) << c.text;
}

// One accepted input. The column steers the result unless asText is set, which gives text whatever
// the column: integer 10 for pixelWidth becomes the text "10".
struct CoercionCase {
    const char* name;
    JSONScalar scalar;
    ColumnID column;
    bool asText;
    // Compared with its kind, so integer 3 would not pass for real 3.0.
    QueryValue expected;
};

// Number columns keep the kind the input suggests: " 42 " gives an integer, "3.0" a real, and
// 99999999999999999999 overflows Int64 and becomes real 1e20. fNumber and duration turn integers
// into reals. Byte counts are whole, so 1.5 gives 2 and -1.5 gives -2; cutting off the fraction
// would fail both. GB counts in thousands and GiB in 1024s: 1.5 * 1024^3 = 1610612736.
TEST(CoercionTest, AcceptedValues) {
    // Midnight by Berlin's clock, UTC+1 in January, so this is 23:00 UTC on 31 December 2021.
    // Reading the text as UTC would miss it by an hour.
    auto berlinMidnight = *berlinCalendar().date(2022, 1, 1);
    // A text column leaves booleans and numbers in their own kind unless asText is set. The
    // boolean column takes yes and no in either case, the text "0", and integers, where 2 counts
    // as true.
    const CoercionCase cases[] = {
        {"int for decimal", JSONScalar::integer(3), ColumnID::fNumber, false,
         QueryValue::real(3.0)},
        {"double for integer", JSONScalar::real(3.5), ColumnID::pixelWidth, false,
         QueryValue::real(3.5)},
        {"3.0 text for integer", JSONScalar::string("3.0"), ColumnID::pixelWidth, false,
         QueryValue::real(3.0)},
        {"trimmed int text", JSONScalar::string(" 42 "), ColumnID::pixelWidth, false,
         QueryValue::integer(42)},
        {"tabbed int text", JSONScalar::string("\t-7"), ColumnID::year, false,
         QueryValue::integer(-7)},
        {"plus int text", JSONScalar::string("+7"), ColumnID::year, false, QueryValue::integer(7)},
        {"huge int text", JSONScalar::string("99999999999999999999"), ColumnID::year, false,
         QueryValue::real(1e20)},
        {"true text stays text", JSONScalar::string("true"), ColumnID::name, false,
         QueryValue::text("true")},
        {"true for text column", JSONScalar::boolean(true), ColumnID::name, false,
         QueryValue::boolean(true)},
        {"number for text column", JSONScalar::integer(10), ColumnID::name, false,
         QueryValue::integer(10)},
        {"true as text", JSONScalar::boolean(true), ColumnID::pixelWidth, true,
         QueryValue::text("true")},
        {"12.5 as text", JSONScalar::real(12.5), ColumnID::name, true, QueryValue::text("12.5")},
        {"10 as text", JSONScalar::integer(10), ColumnID::pixelWidth, true, QueryValue::text("10")},
        {"3.0 as text", JSONScalar::real(3.0), ColumnID::pixelWidth, true, QueryValue::text("3")},
        {"YES", JSONScalar::string("YES"), ColumnID::alphaChannel, false,
         QueryValue::boolean(true)},
        {"no", JSONScalar::string("no"), ColumnID::alphaChannel, false, QueryValue::boolean(false)},
        {"0 text", JSONScalar::string("0"), ColumnID::alphaChannel, false,
         QueryValue::boolean(false)},
        {"int 2 bool", JSONScalar::integer(2), ColumnID::alphaChannel, false,
         QueryValue::boolean(true)},
        {"int 0 bool", JSONScalar::integer(0), ColumnID::alphaChannel, false,
         QueryValue::boolean(false)},
        {"relative date", JSONScalar::string("now-7d"), ColumnID::date, false,
         QueryValue::relativeDate({-7, RelativeDate::Unit::day, false})},
        {"local date", JSONScalar::string("2022-01-01"), ColumnID::date, false,
         QueryValue::date(berlinMidnight)},
        {"zoned date", JSONScalar::string("2022-01-01T10:00:00Z"), ColumnID::dateCreated, false,
         QueryValue::date(TimePoint::fromUnixSeconds(1641031200))},
        {"number 0 date", JSONScalar::integer(0), ColumnID::date, false,
         QueryValue::date(TimePoint::fromUnixSeconds(0))},
        {"number 1.5 date", JSONScalar::real(1.5), ColumnID::date, false,
         QueryValue::date(TimePoint::fromUnixSeconds(1.5))},
        {"1.5 bytes", JSONScalar::real(1.5), ColumnID::size, false, QueryValue::integer(2)},
        {"-1.5 bytes", JSONScalar::real(-1.5), ColumnID::size, false, QueryValue::integer(-2)},
        {"1.5GB", JSONScalar::string("1.5GB"), ColumnID::size, false,
         QueryValue::integer(1500000000)},
        {"1.5 GiB", JSONScalar::string("1.5 GiB"), ColumnID::size, false,
         QueryValue::integer(1610612736)},
        {"int bytes", JSONScalar::integer(-5), ColumnID::size, false, QueryValue::integer(-5)},
        {"duration int", JSONScalar::integer(90), ColumnID::duration, false, QueryValue::real(90)},
        {"duration text", JSONScalar::string(" 1.25 "), ColumnID::duration, false,
         QueryValue::real(1.25)},
    };
    for (const CoercionCase& c : cases) {
        EXPECT_EQ(coerce(c.scalar, c.column, c.asText), c.expected) << c.name;
    }
}

// The message quotes the value in its JSON spelling, so strings carry quotation marks. What was
// expected depends on the input's kind as well as the column: unreadable text for a date gets the
// hint with examples, a boolean just "a date". Boolean text is not trimmed, so " yes" is refused,
// and 1e30 is refused because it does not fit an Int64 byte count.
TEST(CoercionTest, RefusedValuesAndTheirMessages) {
    struct Case {
        JSONScalar scalar;
        ColumnID column;
        bool asText;
        const char* message;
    } cases[] = {
        {JSONScalar::null(), ColumnID::alphaChannel, false,
         "Value null is not valid for column 'alphaChannel' (expected true or false)."},
        {JSONScalar::real(1.5), ColumnID::alphaChannel, false,
         "Value 1.5 is not valid for column 'alphaChannel' (expected true or false)."},
        {JSONScalar::string(" yes"), ColumnID::alphaChannel, false,
         "Value \" yes\" is not valid for column 'alphaChannel' (expected true or false)."},
        {JSONScalar::null(), ColumnID::name, false,
         "Value null is not valid for column 'name' (expected text)."},
        {JSONScalar::null(), ColumnID::size, true,
         "Value null is not valid for column 'size' (expected text)."},
        {JSONScalar::string("abc"), ColumnID::pixelWidth, false,
         "Value \"abc\" is not valid for column 'pixelWidth' (expected a number)."},
        {JSONScalar::boolean(true), ColumnID::pixelWidth, false,
         "Value true is not valid for column 'pixelWidth' (expected a number)."},
        {JSONScalar::string("1,5"), ColumnID::fNumber, false,
         "Value \"1,5\" is not valid for column 'fNumber' (expected a number)."},
        {JSONScalar::null(), ColumnID::duration, false,
         "Value null is not valid for column 'duration' (expected a number)."},
        {JSONScalar::string("yesterday"), ColumnID::date, false,
         "Value \"yesterday\" is not valid for column 'date' (expected an ISO 8601 date such as "
         "2022-01-01, or a "
         "relative date such as now-3y)."},
        {JSONScalar::boolean(false), ColumnID::date, false,
         "Value false is not valid for column 'date' (expected a date)."},
        {JSONScalar::string("10 kilobytes"), ColumnID::size, false,
         "Value \"10 kilobytes\" is not valid for column 'size' (expected a byte count such as "
         "1048576, 10MB or "
         "1.5GB)."},
        {JSONScalar::boolean(true), ColumnID::size, false,
         "Value true is not valid for column 'size' (expected a byte count)."},
        {JSONScalar::real(1e30), ColumnID::size, false,
         "Value 1e+30 is not valid for column 'size' (expected a byte count)."},
    };
    for (const Case& c : cases) EXPECT_EQ(coercionMessage(c.scalar, c.column, c.asText), c.message);
}

TEST(CoercionTest, ErrorCarriesItsParts) {
    try {
        coerce(JSONScalar::string("x"), ColumnID::size);
        // Reached if "x" was accepted as a size; without it the test would pass with no check
        // made.
        FAIL();
    } catch (const CoercionError& e) {
        EXPECT_EQ(e.column(), ColumnID::size);
        // The stored value is the quoted JSON form, not the bare x.
        EXPECT_EQ(e.value(), "\"x\"");
        EXPECT_EQ(e.expected(), "a byte count such as 1048576, 10MB or 1.5GB");
    }
}

// Writing and reading back under the same column has to restore both value and kind. The column is
// needed because JSON has no kind for dates. Real 3.0 must not return as integer 3, and infinity,
// for which JSON has no number, has to travel in another form.
TEST(QueryValueTest, JsonScalarReadsBackEqual) {
    const std::pair<QueryValue, ColumnID> cases[] = {
        {QueryValue::text("a b"), ColumnID::name},
        {QueryValue::integer(-12), ColumnID::pixelWidth},
        {QueryValue::real(2.5), ColumnID::fNumber},
        {QueryValue::real(3.0), ColumnID::pixelWidth},
        {QueryValue::real(3.0), ColumnID::name},
        {QueryValue::real(std::numeric_limits<double>::infinity()), ColumnID::fNumber},
        {QueryValue::boolean(false), ColumnID::alphaChannel},
        {QueryValue::date(TimePoint::fromUnixSeconds(1641031200.25)), ColumnID::date},
        {QueryValue::relativeDate({-3, RelativeDate::Unit::year, false}), ColumnID::date},
        {QueryValue::relativeDate({0, RelativeDate::Unit::week, true}), ColumnID::date},
        {QueryValue::integer(1048576), ColumnID::size},
    };
    for (const auto& [value, column] : cases) {
        // Goes through real JSON text, so anything lost in printing or parsing numbers shows up
        // too.
        Json written = value.jsonScalar().toJson();
        JSONScalar reread = JSONScalar::fromJson(Json::parse(written.dump()));
        EXPECT_EQ(coerce(reread, column), value) << written.dump();
    }
    // The two documented losses.
    auto fine = QueryValue::date(TimePoint::fromUnixSeconds(1641031200.1234));
    // Dates are written to the millisecond: .1234 comes back as .123, while the .25 in the table
    // above survives.
    EXPECT_EQ(coerce(fine.jsonScalar(), ColumnID::date).dateValue()->unixSeconds(), 1641031200.123);
    // Zero hours from now is plain "now", whose text has no unit, so it reads back as zero days.
    // With the start flag set the unit matters, and the table above expects week to be kept.
    auto nowHour = QueryValue::relativeDate({0, RelativeDate::Unit::hour, false});
    EXPECT_EQ(coerce(nowHour.jsonScalar(), ColumnID::date),
              QueryValue::relativeDate({0, RelativeDate::Unit::day, false}));
}

TEST(QueryValueTest, TextFormAndCells) {
    EXPECT_EQ(QueryValue::text("x").textForm(), "x");
    EXPECT_EQ(QueryValue::integer(-5).textForm(), "-5");
    EXPECT_EQ(QueryValue::real(2.0).textForm(), "2");
    EXPECT_EQ(QueryValue::date(TimePoint::fromUnixSeconds(0)).textForm(), "1970-01-01T00:00:00Z");
    EXPECT_EQ(QueryValue::relativeDate({-3, RelativeDate::Unit::year, false}).textForm(), "now-3y");
    EXPECT_EQ(QueryValue::boolean(true).textForm(), "true");

    // A fixed present, so the relative date below resolves to the same moment on each run: two
    // hours back is 7200 seconds.
    auto reference = TimePoint::fromUnixSeconds(1700000000);
    EXPECT_EQ(QueryValue::integer(4).cellValue(reference, berlinCalendar()), CellValue::integer(4));
    EXPECT_EQ(QueryValue::relativeDate({-2, RelativeDate::Unit::hour, false})
                  .cellValue(reference, berlinCalendar()),
              CellValue::date(reference.advanced(-7200)));
}

TEST(QueryValueTest, EqualityAndHash) {
    EXPECT_NE(QueryValue::integer(1), QueryValue::real(1));
    EXPECT_EQ(QueryValue::real(-0.0), QueryValue::real(0.0));
    EXPECT_EQ(QueryValue::real(-0.0).hash(), QueryValue::real(0.0).hash());
    // The start flag counts in equality: one day from now is another moment than the start of that
    // day.
    EXPECT_NE(QueryValue::relativeDate({1, RelativeDate::Unit::day, false}),
              QueryValue::relativeDate({1, RelativeDate::Unit::day, true}));
    EXPECT_NE(QueryValue::text("1"), QueryValue::integer(1));
    // Unequal values may share a hash in general; this pair guards against a hash that leaves out
    // the text.
    EXPECT_NE(QueryValue::text("a").hash(), QueryValue::text("b").hash());
}

// Names match in either case, as singular, plural or synonym, with spaces and tabs around them
// ignored but not a newline. Numbers are read as raw values with an optional plus sign, and 8 and
// -1 fall outside the range. The whole word has to match, so "imagery" is not taken for image.
TEST(FileKindNamesTest, Table) {
    const std::pair<const char*, std::optional<FileKind>> cases[] = {
        {" Pictures ", FileKind::image},
        {"PDFs", FileKind::pdf},
        {"3", FileKind::audio},
        {"0", FileKind::other},
        {"+7", FileKind::folder},
        {"8", std::nullopt},
        {"-1", std::nullopt},
        {"docs", FileKind::text},
        {"\tapps", FileKind::application},
        {"dir", FileKind::folder},
        {"music", FileKind::audio},
        {"photo", FileKind::image},
        {"movies", FileKind::video},
        {"directory", FileKind::folder},
        {"", std::nullopt},
        {"imagery", std::nullopt},
        {"\nimage", std::nullopt},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(fileKindNamed(text), kind) << text;
    // A kind added to kAllFileKinds also needs a name that fileKindNamed reads back.
    for (FileKind k : kAllFileKinds) EXPECT_EQ(fileKindNamed(fileKindName(k)), k);
}

}  // namespace
}  // namespace kel

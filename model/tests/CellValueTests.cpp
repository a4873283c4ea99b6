/*
 * Fixes the observable rules of a cell value: equality and hashing, conversion to numbers, and the
 * JSON form, in which one key names the case and holds the payload under "_0". The decoding tests
 * check which kind of error each malformed input raises, and for a wrong number of case keys the
 * exact message as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/CellValue.h"

namespace kel {
namespace {

const std::string kPrecomposed = "caf\xC3\xA9";  // café, é as U+00E9
const std::string kDecomposed = "cafe\xCC\x81";  // café, e + U+0301

TEST(CellValue, EqualityFollowsCaseAndPayloadRules) {
    EXPECT_NE(CellValue::integer(1), CellValue::real(1.0));
    EXPECT_NE(CellValue::text("1"), CellValue::integer(1));
    EXPECT_EQ(CellValue::real(0.0), CellValue::real(-0.0));
    // Equal values must hash alike or hashed containers would miss them. The two zeros differ in
    // their bits, so a hash of the raw bits would break this.
    EXPECT_EQ(CellValue::real(0.0).hash(), CellValue::real(-0.0).hash());
    CellValue nan = CellValue::real(std::nan(""));
    // Written with == because EXPECT_NE would exercise != instead.
    EXPECT_FALSE(nan == nan);
    // The two spellings differ in bytes but are canonically equivalent in Unicode, so both
    // equality and hash must see past the encoding.
    EXPECT_EQ(CellValue::text(kPrecomposed), CellValue::text(kDecomposed));
    EXPECT_EQ(CellValue::text(kPrecomposed).hash(), CellValue::text(kDecomposed).hash());
    EXPECT_NE(CellValue::text("a"), CellValue::text("A"));
    EXPECT_EQ(CellValue::date(TimePoint::fromUnixSeconds(5)),
              CellValue::date(TimePoint::fromUnixSeconds(5)));
}

// The limits are not symmetric: -2^63 is the smallest int64_t and converts, while +2^63 is one
// above the largest and gives no value. Text is not parsed, so "12" gives none either.
TEST(CellValue, IntValueRoundsHalfAwayFromZeroWithinRange) {
    struct Case {
        CellValue cell;
        std::optional<int64_t> expected;
    } cases[] = {
        {CellValue::real(2.5), 3},
        {CellValue::real(-2.5), -3},
        {CellValue::real(2.4999), 2},
        {CellValue::real(9.3e18), std::nullopt},
        {CellValue::real(-9.223372036854775808e18), std::numeric_limits<int64_t>::min()},
        {CellValue::real(9.223372036854775808e18), std::nullopt},
        {CellValue::real(std::nan("")), std::nullopt},
        {CellValue::real(INFINITY), std::nullopt},
        {CellValue::text("12"), std::nullopt},
        {CellValue::integer(-7), -7},
    };
    for (const Case& c : cases) EXPECT_EQ(c.cell.intValue(), c.expected);
    EXPECT_EQ(CellValue::integer(3).doubleValue(), 3.0);
    EXPECT_EQ(CellValue::boolean(true).doubleValue(), std::nullopt);
    EXPECT_EQ(CellValue::integer(3).stringValue(), std::nullopt);
}

TEST(CellValue, JsonRoundTripsEveryCase) {
    CellValue cells[] = {CellValue::text("abc"),
                         CellValue::integer(-42),
                         CellValue::integer(INT64_MAX),
                         CellValue::real(1.25),
                         CellValue::date(TimePoint::fromReferenceSeconds(12.5)),
                         CellValue::boolean(true)};
    // Going through dumped text checks the printed form too. INT64_MAX would not survive a detour
    // through a double, which holds integers exactly only up to 2^53.
    for (const CellValue& cell : cells) {
        Json encoded = cell.toJson();
        EXPECT_EQ(CellValue::fromJson(parseJson(encoded.dump())), cell) << encoded.dump();
    }
    EXPECT_EQ(CellValue::text("abc").toJson().dump(), R"({"text":{"_0":"abc"}})");
    EXPECT_EQ(CellValue::integer(42).toJson().dump(), R"({"int":{"_0":42}})");
    EXPECT_EQ(CellValue::boolean(true).toJson().dump(), R"({"bool":{"_0":true}})");
    // Dates count from 2001-01-01 UTC.
    EXPECT_EQ(CellValue::date(TimePoint::fromUnixSeconds(978307201)).toJson().dump(),
              R"({"date":{"_0":1.0}})");
}

TEST(CellValue, JsonDecodingErrors) {
    // An unknown key beside the case key is ignored.
    EXPECT_EQ(CellValue::fromJson(parseJson(R"({"text":{"_0":"a"},"note":1})")),
              CellValue::text("a"));
    // Two case keys, none, and one in the wrong letter case all count as a wrong number of keys,
    // so they share kind and message.
    for (const char* text :
         {R"({"text":{"_0":"a"},"int":{"_0":1}})", "{}", R"({"Text":{"_0":"a"}})"}) {
        try {
            CellValue::fromJson(parseJson(text));
            FAIL() << text;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch) << text;
            EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.") << text;
        }
    }
    try {
        CellValue::fromJson(parseJson(R"({"int":{"_0":"1"}})"));
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
    }
    try {
        // A missing "_0" is reported differently from a payload of the wrong type above.
        CellValue::fromJson(parseJson(R"({"int":{"value":1}})"));
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
    }
    // A fraction is rejected rather than rounded, unlike in intValue().
    EXPECT_THROW(CellValue::fromJson(parseJson(R"({"int":{"_0":1.5}})")), DecodingError);
}

}  // namespace
}  // namespace kel

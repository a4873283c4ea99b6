/*
 * Checks how a LegacyFile's optional fields become typed table cells. A test fills fields, calls
 * values(), and looks cells up by column; an unset or unusable field must leave its column out of
 * the map. Other tests call the pieces beneath directly: cellValue, which converts one value for a
 * column's type, the parsers that read a number from the start of a text, and NumberValue, which
 * holds an integer or a double. Rounding, truncating and clamping differ between these layers, and
 * the tests fix which one applies where.
 */
#include "metadata/LegacyFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kel {
namespace {

// The size check also guards the other fields: if one of them gained a default value, new records
// would show a cell for data nobody read.
TEST(LegacyFile, NewRecordHasOnlyTheZeroBitDepth) {
    CellMap cells = LegacyFile().values();
    ASSERT_EQ(cells.size(), 1u);
    ASSERT_TRUE(cells.contains(ColumnID::audioBitDepth));
    EXPECT_EQ(*cells.find(ColumnID::audioBitDepth), CellValue::integer(0));
    EXPECT_TRUE(cells.find(ColumnID::audioBitDepth)->kind() == CellValue::Case::integer);
}

// Halves move away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3; rounding halves to
// even would give 2 and -2. -0.4 gives a plain 0.
TEST(LegacyFile, IntegerColumnsRoundFloatingPointHalfAwayFromZero) {
    struct Case {
        double value;
        int64_t expected;
    };
    for (Case c : {Case{1536.5, 1537}, Case{2.5, 3}, Case{-2.5, -3}, Case{2.4, 2}, Case{-0.4, 0}}) {
        LegacyFile record;
        record.size = NumberValue::real(c.value);
        EXPECT_EQ(*record.values().find(ColumnID::size), CellValue::integer(c.expected)) << c.value;
    }
}

// A value that no 64-bit integer can hold leaves the cell out instead of being clamped: -1e19 lies
// below the minimum of about -9.22e18. NumberValue::int64Value, tested at the end, clamps instead.
TEST(LegacyFile, NonFiniteOrHugeNumbersGiveNoIntegerCell) {
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e19}) {
        LegacyFile record;
        record.size = NumberValue::real(v);
        EXPECT_FALSE(record.values().contains(ColumnID::size)) << v;
    }
}

TEST(LegacyFile, TrackNumberAndTextConversions) {
    LegacyFile record;
    record.trackNumber = NumberValue::integer(7);
    EXPECT_EQ(*record.values().find(ColumnID::trackNumber), CellValue::integer(7));

    using T = ColumnValueType;
    // A text in a numeric column is read as far as it looks like a number, so "12 songs" gives 12.
    // A text without a leading number gives 0, not a missing cell.
    EXPECT_EQ(cellValue(MetadataValue(std::string("12 songs")), T::integer),
              CellValue::integer(12));
    EXPECT_EQ(cellValue(MetadataValue(std::string("abc")), T::integer), CellValue::integer(0));
    EXPECT_EQ(cellValue(MetadataValue(std::string("  -4x")), T::bytes), CellValue::integer(-4));
    // Leading spaces are skipped and the exponent is read: 2.5e1 is 25, and the trailing s is
    // ignored.
    EXPECT_EQ(cellValue(MetadataValue(std::string(" 2.5e1s")), T::duration), CellValue::real(25));
    EXPECT_EQ(cellValue(MetadataValue(std::string("n/a")), T::decimal), CellValue::real(0));
    EXPECT_EQ(cellValue(MetadataValue(NumberValue::integer(3)), T::decimal), CellValue::real(3));
    EXPECT_EQ(cellValue(MetadataValue(NumberValue::real(1.5)), T::text), CellValue::text("1.5"));
    // A whole floating-point number loses its decimal part as text, so 2.0 reads "2" just like an
    // integer, while 1.5 keeps its fraction.
    EXPECT_EQ(cellValue(MetadataValue(NumberValue::real(2.0)), T::text), CellValue::text("2"));
    EXPECT_EQ(cellValue(MetadataValue(NumberValue::integer(42)), T::text), CellValue::text("42"));
    // 978307200 seconds after 1970 is the start of 2001 in UTC, and the text names the offset, so
    // it does not depend on the machine's time zone.
    EXPECT_EQ(cellValue(MetadataValue(TimePoint::fromUnixSeconds(978307200)), T::text),
              CellValue::text("2001-01-01 00:00:00 +0000"));
    EXPECT_EQ(cellValue(std::nullopt, T::text), std::nullopt);
    // A value of the wrong kind gives no cell.
    EXPECT_EQ(cellValue(MetadataValue(std::string("2020")), T::date), std::nullopt);
    // Dates are not turned into numbers, nor numbers or texts into dates, although a date does
    // convert to text as shown above.
    EXPECT_EQ(cellValue(MetadataValue(TimePoint::fromUnixSeconds(1)), T::integer), std::nullopt);
    EXPECT_EQ(cellValue(MetadataValue(TimePoint::fromUnixSeconds(1)), T::decimal), std::nullopt);
    EXPECT_EQ(cellValue(MetadataValue(NumberValue::integer(1)), T::date), std::nullopt);
}

// The field holds a number, but its column is boolean, so any stored 0 or 1 has to change type on
// the way. Texts are not interpreted for a boolean column: "yes" gives no cell instead of a guess.
TEST(LegacyFile, AlphaChannelIsABool) {
    LegacyFile record;
    record.alphaChannel = NumberValue::integer(0);
    EXPECT_EQ(*record.values().find(ColumnID::alphaChannel), CellValue::boolean(false));
    record.alphaChannel = NumberValue::real(1.0);
    EXPECT_EQ(*record.values().find(ColumnID::alphaChannel), CellValue::boolean(true));
    EXPECT_EQ(cellValue(MetadataValue(std::string("yes")), ColumnValueType::boolean), std::nullopt);
}

TEST(LegacyFile, TextsDatesAndRenamedFields) {
    LegacyFile record;
    record.dimensions = "1920 x 1080";
    // The last three fields reach columns of other names: dateAccessed goes to dateLastOpened,
    // desc to description and type to kind.
    record.dateAccessed = TimePoint::fromUnixSeconds(1.5);
    record.desc = "A description";
    record.type = "Plain Text Document";
    CellMap cells = record.values();
    EXPECT_EQ(*cells.find(ColumnID::dimensions), CellValue::text("1920 x 1080"));
    EXPECT_EQ(*cells.find(ColumnID::dateLastOpened),
              CellValue::date(TimePoint::fromUnixSeconds(1.5)));
    EXPECT_EQ(*cells.find(ColumnID::description), CellValue::text("A description"));
    EXPECT_EQ(*cells.find(ColumnID::kind), CellValue::text("Plain Text Document"));
}

// The numeric codes and the readable texts are separate fields, and only the texts feed the
// columns. A source that sets just the code leaves its column empty.
TEST(LegacyFile, NumericFlashAndOrientationNeverBecomeCells) {
    LegacyFile record;
    record.flash = NumberValue::integer(16);
    record.orientation = NumberValue::integer(6);
    CellMap cells = record.values();
    EXPECT_FALSE(cells.contains(ColumnID::flash));
    EXPECT_FALSE(cells.contains(ColumnID::orientation));
    record.flashString = "Off, Did not fire";
    record.orientationString = "Rotate 90 CW";
    // values() returns a map built from the fields as they are at the call, so the earlier map
    // does not pick up the two texts.
    cells = record.values();
    EXPECT_EQ(*cells.find(ColumnID::flash), CellValue::text("Off, Did not fire"));
    EXPECT_EQ(*cells.find(ColumnID::orientation), CellValue::text("Rotate 90 CW"));
}

// One coordinate alone still fills its own column, but it names no place, so there is no link
// until the other one is set.
TEST(LegacyFile, MapsLinkNeedsBothCoordinates) {
    LegacyFile record;
    record.latitude = "48.858370";
    EXPECT_EQ(record.mapsLink(), std::nullopt);
    CellMap cells = record.values();
    EXPECT_FALSE(cells.contains(ColumnID::mapsLink));
    EXPECT_FALSE(cells.contains(ColumnID::longitude));
    EXPECT_TRUE(cells.contains(ColumnID::latitude));

    record.longitude = "-2.294481";
    // Both texts go into the link as they are, joined by a comma without a space, so signs and
    // trailing zeros such as in 48.858370 are kept.
    std::string expected = std::string(kMapsSearchPrefix) + "48.858370,-2.294481";
    EXPECT_EQ(record.mapsLink(), expected);
    EXPECT_EQ(*record.values().find(ColumnID::mapsLink), CellValue::text(expected));
    EXPECT_EQ(expected.find(' '), std::string::npos);
    EXPECT_TRUE(expected.starts_with("https://"));
    EXPECT_NE(expected.find("/maps/search/?api=1&query="), std::string::npos);
}

// These columns depend on where an item stands in a scan, so they stay empty even when a path is
// set from which a parent folder could be worked out.
TEST(LegacyFile, StructureColumnsAreNeverFilledHere) {
    LegacyFile record;
    record.name = "a.txt";
    record.path = "/x/a.txt";
    CellMap cells = record.values();
    for (ColumnID c :
         {ColumnID::parentFolder, ColumnID::location, ColumnID::level, ColumnID::duplicateGroup})
        EXPECT_FALSE(cells.contains(c));
    EXPECT_EQ(*cells.find(ColumnID::name), CellValue::text("a.txt"));
    EXPECT_EQ(*cells.find(ColumnID::path), CellValue::text("/x/a.txt"));
}

// Sets a source for each column that a record can fill, with the text fields for flash and
// orientation since their numeric codes give no cell. The latitude and longitude together also
// produce the maps link, which has no field of its own here.
TEST(LegacyFile, EveryFieldReachesItsColumn) {
    LegacyFile r;
    r.audioBitDepth = NumberValue::integer(16);
    r.trackNumber = NumberValue::integer(1);
    r.alphaChannel = NumberValue::integer(1);
    auto n = [](int64_t v) { return NumberValue::integer(v); };
    r.comments = "c";
    r.tags = "t";
    r.whereFrom = "w";
    r.version = "v";
    r.numberOfPages = n(3);
    r.authors = "a";
    r.title = "ti";
    r.creator = "cr";
    r.album = "al";
    r.genre = "g";
    r.year = n(1999);
    r.duration = NumberValue::real(1.25);
    r.audioBitRate = n(128);
    r.audioEncodingApplication = "enc";
    r.audioSampleRate = NumberValue::real(44100);
    r.audioChannels = n(2);
    r.pixelWidth = n(4);
    r.pixelHeight = n(3);
    r.totalPixels = n(12);
    r.heightDPI = n(72);
    r.widthDPI = n(72);
    r.colorSpace = "RGB";
    r.colorProfile = "sRGB";
    r.videoBitRate = n(5);
    r.totalBitRate = n(6);
    r.codecs = "H.264";
    r.md5 = "m";
    r.sha256 = "s";
    r.cameraMake = "cm";
    r.imageDescription = "id";
    r.cameraModelName = "cmn";
    r.ownerName = "o";
    r.serialNumber = "sn";
    r.copyright = "cp";
    r.software = "sw";
    r.dateTimeOriginal = TimePoint::fromUnixSeconds(5);
    r.lensMake = "lm";
    r.lensModel = "lmo";
    r.lensSerialNumber = "ls";
    r.iso = "100";
    r.fNumber = NumberValue::real(2.8);
    r.focalLength = NumberValue::real(35);
    r.shutterSpeed = NumberValue::real(0.01);
    r.exposureTime = "1/100";
    r.category = "cat";
    r.keywords = "k";
    r.credit = "cd";
    r.caption = "cap";
    r.date = TimePoint::fromUnixSeconds(1);
    r.dateCreated = TimePoint::fromUnixSeconds(2);
    r.dateAdded = TimePoint::fromUnixSeconds(3);
    r.folderFileCount = n(1);
    r.size = n(10);
    r.name = "n";
    r.path = "/n";
    r.type = "k";
    r.dateAccessed = TimePoint::fromUnixSeconds(4);
    r.desc = "d";
    r.dimensions = "4 x 3";
    r.flashString = "f";
    r.orientationString = "o";
    r.latitude = "1";
    r.longitude = "2";
    CellMap cells = r.values();
    // The sample rate was given as a double, but its column holds integers; the duration below
    // stays a floating-point number.
    EXPECT_EQ(*cells.find(ColumnID::audioSampleRate), CellValue::integer(44100));
    EXPECT_EQ(*cells.find(ColumnID::duration), CellValue::real(1.25));
    EXPECT_EQ(*cells.find(ColumnID::fNumber), CellValue::real(2.8));
    EXPECT_EQ(*cells.find(ColumnID::iso), CellValue::text("100"));
    EXPECT_EQ(*cells.find(ColumnID::year), CellValue::integer(1999));
    EXPECT_EQ(*cells.find(ColumnID::dateAdded), CellValue::date(TimePoint::fromUnixSeconds(3)));
    // Every column but the four structure columns.
    EXPECT_EQ(cells.size(), 71u - 4u);
}

// Leading spaces are skipped, one sign is accepted, and reading stops at the first character that
// does not fit. A text without digits gives 0, which cannot be told from a real zero.
TEST(LeadingNumbers, ReadLikeUsersExpect) {
    EXPECT_EQ(leadingInt32("7/12"), 7);
    // A leading zero does not switch to octal, where 8 would not be a digit.
    EXPECT_EQ(leadingInt32(" 08"), 8);
    EXPECT_EQ(leadingInt32("A1"), 0);
    EXPECT_EQ(leadingInt32("2004-05-01"), 2004);
    EXPECT_EQ(leadingInt32("-12x"), -12);
    EXPECT_EQ(leadingInt32("+5"), 5);
    // Integers outside the range stop at its nearest end instead of wrapping around.
    EXPECT_EQ(leadingInt32("99999999999"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(leadingInt32("-99999999999"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(leadingInt64("99999999999999999999999"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(leadingInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(leadingInt64(""), 0);
    EXPECT_EQ(leadingInt64("-"), 0);
    EXPECT_EQ(leadingDouble("1."), 1.0);
    EXPECT_EQ(leadingDouble(".5x"), 0.5);
    EXPECT_EQ(leadingDouble("-3.25e2 s"), -325.0);
    // An exponent without digits is not part of the number, so only the 4 is read.
    EXPECT_EQ(leadingDouble("4e"), 4.0);
    EXPECT_EQ(leadingDouble("."), 0.0);
    // Doubles overflow to infinity where the integer parsers clamp, and values too small to
    // represent become 0.
    EXPECT_EQ(leadingDouble("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(leadingDouble("1e-999"), 0.0);
}

TEST(NumberValue, KeepsIntegerOrFloatingPoint) {
    EXPECT_TRUE(NumberValue::integer(3).isInteger());
    EXPECT_TRUE(NumberValue::real(3).isReal());
    // Equality compares the value and not the kind, so code that cares about the kind must ask
    // isInteger or isReal.
    EXPECT_EQ(NumberValue::integer(3), NumberValue::real(3.0));
    EXPECT_FALSE(NumberValue::integer(3) == NumberValue::real(3.5));
    EXPECT_FALSE(NumberValue::real(std::nan("")) == NumberValue::real(std::nan("")));
    // The fraction is cut off towards zero here, unlike the rounding of integer columns, which
    // would turn -7.9 into -8. Huge values clamp to the limit.
    EXPECT_EQ(NumberValue::real(-7.9).int64Value(), -7);
    EXPECT_EQ(NumberValue::real(1e30).int64Value(), std::numeric_limits<int64_t>::max());
    // Any nonzero value is true. The test is made on the double itself, since 0.1 cut down to an
    // integer would be 0 and so false.
    EXPECT_TRUE(NumberValue::real(0.1).boolValue());
    EXPECT_FALSE(NumberValue::integer(0).boolValue());
}

}  // namespace
}  // namespace kel

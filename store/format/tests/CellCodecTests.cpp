/*
 * Checks how cells are stored in SQLite and read back. A cell is bound as a plain value where the
 * column type lets it be recognised again, and otherwise as a blob whose first byte tags its case.
 * Binding reports the storage form as a bit (1 integer, 2 real, 4 text, 8 blob, 0 for NULL), and
 * ColumnStorageClasses gathers these bits per column. The fixture runs the real binding and
 * reading code against an in-memory database, while the blob decoder is also tested alone.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "store/db/Connection.h"
#include "store/format/CellCodec.h"
#include "store/format/tests/TestHex.h"

namespace kel {
namespace {

using db::Connection;
using db::StatementLease;

constexpr double kInf = std::numeric_limits<double>::infinity();
// The table below spells out this value's bits, 7FF8000000000000, so a NaN with another payload or
// sign would not match.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class CellCodecTest : public ::testing::Test {
  protected:
    struct Stored {
        uint8_t bit;
        std::string sqlQuote;  // SQLite's quote() of the bound value
        std::optional<CellValue> readBack;
    };
    // Binds the cell once and selects it twice: column 0 shows the exact storage form as an SQL
    // literal, column 1 goes back through readCellValue with the same type.
    Stored store(const std::optional<CellValue>& cell, ColumnValueType type) {
        StatementLease s = c->cached("SELECT quote(?1), ?1");
        Stored out;
        out.bit = bindCellValue(cell, type, *s, 1);
        EXPECT_TRUE(s.step());
        out.sqlQuote = s.row().text(0);
        out.readBack = readCellValue(s.row(), 1, type);
        return out;
    }
    // gtest makes a new fixture object for each test, so no test sees another's database.
    std::unique_ptr<Connection> c = Connection::open(FilePath(":memory:"), {});
};

// Bit patterns are compared because == fails for NaN against itself and can't tell -0.0 from 0.0.
uint64_t bits(double d) {
    return std::bit_cast<uint64_t>(d);
}

// A plain value must read back as the same case. Integer 1 in a boolean column would return as
// true, so it becomes a blob, while true itself is stored as 1.
TEST_F(CellCodecTest, BindsEachCaseAsTheColumnTypeAllows) {
    using T = ColumnValueType;
    struct Case {
        const char* label;
        std::optional<CellValue> cell;
        T type;
        uint8_t bit;
        const char* quote;
    };
    // Blob payloads are big-endian after the tag: -2 is 01 then FFFFFFFFFFFFFFFE, and 0.5, whose
    // bits are 3FE0000000000000, is 02 then those bytes. Negative zero, infinities and NaN take
    // the blob form even in a column of their own type; SQLite would turn a bound NaN into NULL.
    const Case table[] = {
        {"absent", std::nullopt, T::text, 0, "NULL"},
        {"text", CellValue::text("héllo"), T::text, 4, "'héllo'"},
        {"empty text", CellValue::text(""), T::text, 4, "''"},
        {"int in int column", CellValue::integer(1), T::integer, 1, "1"},
        {"int in bool column", CellValue::integer(1), T::boolean, 8, "X'010000000000000001'"},
        {"negative int in bool column", CellValue::integer(-2), T::boolean, 8,
         "X'01FFFFFFFFFFFFFFFE'"},
        {"true in bool column", CellValue::boolean(true), T::boolean, 1, "1"},
        {"false in bool column", CellValue::boolean(false), T::boolean, 1, "0"},
        {"true in text column", CellValue::boolean(true), T::text, 8, "X'0401'"},
        {"false in text column", CellValue::boolean(false), T::text, 8, "X'0400'"},
        {"reference date in date column", CellValue::date(TimePoint::fromReferenceSeconds(0)),
         T::date, 2, "0.0"},
        {"reference date in text column", CellValue::date(TimePoint::fromReferenceSeconds(0)),
         T::text, 8, "X'030000000000000000'"},
        {"0.5 in decimal column", CellValue::real(0.5), T::decimal, 2, "0.5"},
        {"0.5 in date column", CellValue::real(0.5), T::date, 8, "X'023FE0000000000000'"},
        {"negative zero", CellValue::real(-0.0), T::decimal, 8, "X'028000000000000000'"},
        {"infinity", CellValue::real(kInf), T::integer, 8, "X'027FF0000000000000'"},
        {"negative infinity", CellValue::real(-kInf), T::text, 8, "X'02FFF0000000000000'"},
        {"NaN", CellValue::real(kNaN), T::decimal, 8, "X'027FF8000000000000'"},
        {"infinite date in date column", CellValue::date(TimePoint::fromReferenceSeconds(kInf)),
         T::date, 8, "X'037FF0000000000000'"},
        {"NaN date in date column", CellValue::date(TimePoint::fromReferenceSeconds(kNaN)), T::date,
         8, "X'037FF8000000000000'"},
    };
    for (const Case& k : table) {
        SCOPED_TRACE(k.label);
        Stored s = store(k.cell, k.type);
        EXPECT_EQ(s.bit, k.bit);
        EXPECT_EQ(s.sqlQuote, k.quote);
        // Read back with the same column type, the cell is what was bound.
        ASSERT_EQ(s.readBack.has_value(), k.cell.has_value());
        // An absent cell has no kind or value to compare.
        if (!k.cell) continue;
        // Stops on a mismatch, because the branches below dereference the optional belonging to
        // this kind.
        ASSERT_EQ(s.readBack->kind(), k.cell->kind());
        switch (k.cell->kind()) {
            case CellValue::Case::real:
                EXPECT_EQ(bits(*s.readBack->doubleValue()), bits(*k.cell->doubleValue()));
                break;
            case CellValue::Case::date:
                EXPECT_EQ(bits(s.readBack->dateValue()->referenceSeconds()),
                          bits(k.cell->dateValue()->referenceSeconds()));
                break;
            default:
                EXPECT_EQ(*s.readBack, *k.cell);
        }
    }
}

// Takes its values from SQL literals, so reading is tested apart from binding. The column type
// gives a plain number its meaning: 5 is true in a boolean column and 5 in an integer one, 2.5 a
// date or a real. A tagged blob keeps its own case whatever the column. The byte FF, invalid in
// UTF-8, reads as EF BF BD, the replacement character.
TEST_F(CellCodecTest, ReadsStoredValuesByStorageClassAndColumnType) {
    using T = ColumnValueType;
    struct Case {
        const char* sql;
        T type;
        std::optional<CellValue> expected;
    };
    const Case table[] = {
        {"SELECT 5", T::boolean, CellValue::boolean(true)},
        {"SELECT 0", T::boolean, CellValue::boolean(false)},
        {"SELECT 5", T::integer, CellValue::integer(5)},
        {"SELECT 2.5", T::date, CellValue::date(TimePoint::fromReferenceSeconds(2.5))},
        {"SELECT 2.5", T::decimal, CellValue::real(2.5)},
        {"SELECT ''", T::text, CellValue::text("")},
        {"SELECT CAST(X'61FF62' AS TEXT)", T::text,
         CellValue::text("a\xEF\xBF\xBD"
                         "b")},
        {"SELECT NULL", T::text, std::nullopt},
        {"SELECT X''", T::text, std::nullopt},
        {"SELECT X'010000000000000001'", T::boolean, CellValue::integer(1)},
        {"SELECT X'0402'", T::boolean, CellValue::boolean(false)},
        {"SELECT X'0561FF'", T::text, CellValue::text("a\xEF\xBF\xBD")},
    };
    for (const Case& k : table) {
        SCOPED_TRACE(k.sql);
        StatementLease s = c->cached(k.sql);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(readCellValue(s.row(), 0, k.type), k.expected);
    }
}

// An empty blob or an unknown tag gives no cell, but a known tag always gives one, however short
// its payload.
TEST(CellCodec, DecodesTaggedCellsLeniently) {
    using kel::testing::fromHex;
    struct Case {
        const char* hex;
        std::optional<CellValue> expected;
    };
    // A short integer payload counts as the low bytes: "01FF" is 255 and "01" alone 0. Nine bytes
    // after the tag lose the last, so a payload ending in 02 0A reads as 2. For booleans only the
    // byte 01 means true; 02 or a missing byte is false.
    const Case table[] = {
        {"", std::nullopt},
        {"00", std::nullopt},
        {"06", std::nullopt},
        {"FF0102", std::nullopt},
        {"0105", CellValue::integer(5)},
        {"01", CellValue::integer(0)},
        {"01FF", CellValue::integer(255)},
        {"01FFFFFFFFFFFFFFFF", CellValue::integer(-1)},
        {"0100000000000000020A", CellValue::integer(2)},  // only 8 payload bytes count
        {"023FE0000000000000", CellValue::real(0.5)},
        {"030000000000000000", CellValue::date(TimePoint::fromReferenceSeconds(0))},
        {"0401", CellValue::boolean(true)},
        {"0401FF", CellValue::boolean(true)},
        {"0402", CellValue::boolean(false)},
        {"04", CellValue::boolean(false)},
        {"05", CellValue::text("")},
        {"0561FF", CellValue::text("a\xEF\xBF\xBD")},
    };
    for (const Case& k : table) {
        SCOPED_TRACE(k.hex);
        EXPECT_EQ(decodeCellValueBlob(fromHex(k.hex)), k.expected);
    }
}

TEST_F(CellCodecTest, ColumnStorageClassesCollectTheBitsPerColumn) {
    ColumnStorageClasses classes;
    EXPECT_EQ(classes.blob(), db::Bytes(kColumnCount, 0));
    // A finite real stays plain in a text column and sets 2; the text after it adds 4, which makes
    // 6. The absent size cell adds no bit.
    classes.record(ColumnID::comments, store(CellValue::real(2.5), ColumnValueType::text).bit);
    classes.record(ColumnID::comments, store(CellValue::text("x"), ColumnValueType::text).bit);
    classes.record(ColumnID::size, store(std::nullopt, ColumnValueType::integer).bit);
    EXPECT_EQ(classes[ColumnID::comments], 6);
    EXPECT_EQ(classes[ColumnID::size], 0);

    // Three bytes cover only the first columns. Those past the end read as 255, every bit set, so
    // no storage form is ruled out for them.
    const uint8_t shortBlob[] = {1, 2, 4};
    ColumnStorageClasses read = ColumnStorageClasses::fromBlob(shortBlob);
    EXPECT_EQ(read[ColumnID::name], 1);
    EXPECT_EQ(read[ColumnID::dateCreated], 4);
    EXPECT_EQ(read[ColumnID::dateLastOpened], 255);
    EXPECT_EQ(read[ColumnID::caption], 255);
    EXPECT_EQ(ColumnStorageClasses::fromBlob(classes.blob()), classes);
}

}  // namespace
}  // namespace kel

/*
 * Converts cell values to and from what SQLite stores. A value that fits its column's type goes in
 * as a plain SQLite value; one that would read back as another case, or as a changed double, goes
 * in as a blob whose first byte is a tag. Reading reverses this from the storage class and the
 * column type, so both directions must be given the same type. Binding also returns the bit for
 * the storage class it used.
 */
#include "store/format/CellCodec.h"

#include <bit>
#include <cmath>

#include "model/Text.h"

namespace kel {

namespace {

uint64_t bitsOf(double d) {
    return std::bit_cast<uint64_t>(d);
}

// Doubles that REAL would not give back as they were: SQLite turns NaN
// into NULL, and −0.0 and infinities do not survive every path unchanged.
bool needsTag(double d) {
    // Compared by bits because 0.0 == -0.0 is true, which would tag plain zeros as well.
    return !std::isfinite(d) || bitsOf(d) == bitsOf(-0.0);
}

// Writes the tag and then the payload, high byte first: 258 ends in the bytes 1, 2.
// decodeCellValueBlob folds the bytes back in the same order.
void bindTagged(db::Statement& statement, int index, uint8_t tag, uint64_t payload) {
    uint8_t bytes[9];
    bytes[0] = tag;
    for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<uint8_t>(payload >> (56 - 8 * i));
    statement.bindBlob(index, bytes);
}

// InPlace changes only how text is bound; tags and returned bits are the same for both forms.
template <bool InPlace>
uint8_t bindCell(const CellValue* value, ColumnValueType type, db::Statement& statement,
                 int index) {
    using namespace storage_class_bit;
    if (!value) {
        statement.bindNull(index);
        return none;
    }
    switch (value->kind()) {
        case CellValue::Case::text:
            if constexpr (InPlace)
                statement.bindTextInPlace(index, *value->stringValue());
            else
                statement.bindText(index, *value->stringValue());
            return text;
        case CellValue::Case::integer: {
            int64_t v = *value->intValue();
            if (type == ColumnValueType::boolean) {
                // A plain integer in a boolean column would read back as a boolean, so 5 would
                // come back as true. The tag keeps it an integer.
                bindTagged(statement, index, cell_tag::integer, static_cast<uint64_t>(v));
                return blob;
            }
            statement.bindInt64(index, v);
            return integer;
        }
        case CellValue::Case::real: {
            double v = *value->doubleValue();
            // A plain REAL in a date column is read as a date, so a real number there needs its
            // tag even when it is finite.
            if (type == ColumnValueType::date || needsTag(v)) {
                bindTagged(statement, index, cell_tag::real, bitsOf(v));
                return blob;
            }
            statement.bindDouble(index, v);
            return real;
        }
        case CellValue::Case::date: {
            double seconds = value->dateValue()->referenceSeconds();
            if (type == ColumnValueType::date && !needsTag(seconds)) {
                statement.bindDouble(index, seconds);
                return real;
            }
            // Reached for a date outside a date column, and for one inside it whose seconds are
            // NaN, infinite or −0.0. The date tag restores the case in either situation.
            bindTagged(statement, index, cell_tag::date, bitsOf(seconds));
            return blob;
        }
        case CellValue::Case::boolean: {
            bool v = *value->boolValue();
            if (type == ColumnValueType::boolean) {
                statement.bindInt64(index, v ? 1 : 0);
                return integer;
            }
            // Two bytes are enough here, tag and 0 or 1, unlike the nine of bindTagged.
            const uint8_t bytes[2] = {cell_tag::boolean, static_cast<uint8_t>(v ? 1 : 0)};
            statement.bindBlob(index, bytes);
            return blob;
        }
    }
    // Reached only if kind() matches none of the cases above.
    statement.bindNull(index);
    return none;
}

}  // namespace

uint8_t bindCellValue(const std::optional<CellValue>& value, ColumnValueType type,
                      db::Statement& statement, int index) {
    return bindCell<false>(value ? &*value : nullptr, type, statement, index);
}

uint8_t bindCellValueInPlace(const CellValue* value, ColumnValueType type, db::Statement& statement,
                             int index) {
    return bindCell<true>(value, type, statement, index);
}

// The column type matters only for INTEGER and REAL; text and blobs carry their own case. An
// INTEGER in a date column, for example, still reads as an integer.
std::optional<CellValue> readCellValue(sqlite3_value* value, ColumnValueType type) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER: {
            int64_t v = sqlite3_value_int64(value);
            if (type == ColumnValueType::boolean) return CellValue::boolean(v != 0);
            return CellValue::integer(v);
        }
        case SQLITE_FLOAT: {
            double v = sqlite3_value_double(value);
            if (type == ColumnValueType::date)
                return CellValue::date(TimePoint::fromReferenceSeconds(v));
            return CellValue::real(v);
        }
        case SQLITE_TEXT: {
            auto p = reinterpret_cast<const char*>(sqlite3_value_text(value));
            // Asked after sqlite3_value_text, which may convert the encoding, so that the length
            // belongs to the UTF-8 bytes at p.
            int n = sqlite3_value_bytes(value);
            // Empty text stays a value, distinct from the nullopt that NULL gives.
            if (!p || n <= 0) return CellValue::text("");
            return CellValue::text(lossyUtf8(std::string_view(p, static_cast<size_t>(n))));
        }
        case SQLITE_BLOB: {
            auto p = static_cast<const uint8_t*>(sqlite3_value_blob(value));
            int n = sqlite3_value_bytes(value);
            if (!p || n <= 0) return std::nullopt;
            return decodeCellValueBlob({p, static_cast<size_t>(n)});
        }
        default:
            return std::nullopt;
    }
}

std::optional<CellValue> readCellValue(const db::Row& row, int column, ColumnValueType type) {
    return readCellValue(row.value(column), type);
}

std::optional<CellValue> decodeCellValueBlob(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    uint8_t tag = bytes[0];
    std::span<const uint8_t> payload = bytes.subspan(1);
    // Takes at most eight bytes and ignores the rest. A short payload gives a smaller number, not
    // a failure: 01 02 yields 258, and an empty one yields 0.
    auto number = [&] {
        uint64_t bits = 0;
        for (size_t i = 0; i < payload.size() && i < 8; ++i) bits = (bits << 8) | payload[i];
        return bits;
    };
    switch (tag) {
        case cell_tag::integer:
            return CellValue::integer(static_cast<int64_t>(number()));
        case cell_tag::real:
            return CellValue::real(std::bit_cast<double>(number()));
        case cell_tag::date:
            return CellValue::date(
                TimePoint::fromReferenceSeconds(std::bit_cast<double>(number())));
        case cell_tag::boolean:
            // Only a payload byte of exactly 1 is true; a missing byte or any other value is
            // false.
            return CellValue::boolean(!payload.empty() && payload[0] == 0x01);
        case cell_tag::text: {
            std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
            return CellValue::text(lossyUtf8(text));
        }
        // An unknown tag reads as no value, just as NULL does.
        default:
            return std::nullopt;
    }
}

ColumnStorageClasses ColumnStorageClasses::fromBlob(std::span<const uint8_t> blob) {
    ColumnStorageClasses out;
    // A blob shorter than the column count leaves the remaining columns unknown, not none: with 3
    // bytes, columns 0 to 2 are taken and the rest are unknown. Bytes past kColumnCount are
    // ignored.
    for (size_t i = 0; i < kColumnCount; ++i)
        out.bytes_[i] = i < blob.size() ? blob[i] : storage_class_bit::unknown;
    return out;
}

}  // namespace kel

// How a cell is kept in an untyped column of the `file` table so that its
// case survives the round trip. SQLite knows only NULL, INTEGER, REAL, TEXT
// and BLOB; where the plain storage class would lose the case (a Boolean in
// a text column, a date outside a date column, −0.0, infinities, NaN) the
// cell is written as a tagged BLOB: one tag byte and a big-endian payload.
//
//   01 + 8 bytes  integer, two's complement
//   02 + 8 bytes  double, IEEE 754 bits
//   03 + 8 bytes  date, bits of the double seconds since 2001-01-01 UTC
//   04 + 1 byte   Boolean, 01 true, 00 false
//   05 + bytes    text, UTF-8 (read, never written)
//
// Binding reports the storage class it used as a bit (1 INTEGER, 2 REAL,
// 4 TEXT, 8 BLOB, 0 for an absent cell); a list ORs the bits per column into
// its `column_types`, so readers know which classes occur in a column.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "model/CellValue.h"
#include "model/Column.h"
#include "store/db/Statement.h"

namespace kel {

namespace storage_class_bit {
inline constexpr uint8_t none = 0;
inline constexpr uint8_t integer = 1;
inline constexpr uint8_t real = 2;
inline constexpr uint8_t text = 4;
inline constexpr uint8_t blob = 8;
// A column the list does not record (its `column_types` is too short).
inline constexpr uint8_t unknown = 255;
}  // namespace storage_class_bit

namespace cell_tag {
inline constexpr uint8_t integer = 0x01;
inline constexpr uint8_t real = 0x02;
inline constexpr uint8_t date = 0x03;
inline constexpr uint8_t boolean = 0x04;
inline constexpr uint8_t text = 0x05;
}  // namespace cell_tag

// Binds one cell (nothing binds NULL) to parameter `index` for a column of
// type `type`; returns the storage-class bit it used.
uint8_t bindCellValue(const std::optional<CellValue>& value, ColumnValueType type,
                      db::Statement& statement, int index);
// The same for a cell (null binds NULL) whose text SQLite reads in place:
// the cell must stay unchanged until the statement is stepped and reset.
uint8_t bindCellValueInPlace(const CellValue* value, ColumnValueType type, db::Statement& statement,
                             int index);

// The cell a stored value holds, read for a column of type `type`.
std::optional<CellValue> readCellValue(sqlite3_value* value, ColumnValueType type);
std::optional<CellValue> readCellValue(const db::Row& row, int column, ColumnValueType type);

// Decodes a tagged cell; accepts more than the binder writes (short
// payloads, the text tag). An empty buffer or an unknown tag gives nothing.
std::optional<CellValue> decodeCellValueBlob(std::span<const uint8_t> bytes);

// The storage classes found in each stored column of one list, one byte per
// column in registry order (the `list.column_types` BLOB).
class ColumnStorageClasses {
  public:
    // All zero: a new list.
    ColumnStorageClasses() { bytes_.fill(storage_class_bit::none); }
    // From the stored BLOB; columns beyond its length read as unknown (255).
    static ColumnStorageClasses fromBlob(std::span<const uint8_t> blob);

    uint8_t operator[](ColumnID column) const { return bytes_[index(column)]; }
    void record(ColumnID column, uint8_t bit) { bytes_[index(column)] |= bit; }
    db::Bytes blob() const { return db::Bytes(bytes_.begin(), bytes_.end()); }

    bool operator==(const ColumnStorageClasses&) const = default;

  private:
    std::array<uint8_t, kColumnCount> bytes_;
};

}  // namespace kel

/*
 * Carries SQL values between result columns and parameters without changing their storage class.
 * fromColumn picks the typed reader by the column's class, and bindArgument picks the bind call by
 * which payload is present, so a value read from one row can be bound unchanged to another
 * statement.
 */
#include "store/db/Value.h"

#include <bit>

namespace kel::db {

Value Value::fromColumn(const Row& row, int column) {
    switch (row.storageClass(column)) {
        case StorageClass::integer:
            return integer(row.int64(column));
        case StorageClass::real:
            return real(row.real(column));
        case StorageClass::text:
            return text(row.text(column));
        case StorageClass::blob:
            return blob(row.blob(column));
        case StorageClass::null:
            break;
    }
    return Value();
}

StorageClass Value::storageClass() const {
    // Indexes 1 to 4 follow the payload's order of alternatives; index 0, the empty one, is NULL,
    // whose storage class number is 5.
    switch (payload_.index()) {
        case 1:
            return StorageClass::integer;
        case 2:
            return StorageClass::real;
        case 3:
            return StorageClass::text;
        case 4:
            return StorageClass::blob;
    }
    return StorageClass::null;
}

bool Value::operator==(const Value& o) const {
    // Integer 1 and real 1.0 differ here, though SQL calls them equal. Equal indexes also make
    // o.realValue() non-null below.
    if (payload_.index() != o.payload_.index()) return false;
    if (const double* a = realValue())
        return std::bit_cast<uint64_t>(*a) == std::bit_cast<uint64_t>(*o.realValue());
    return payload_ == o.payload_;
}

void bindArgument(Statement& s, int index, const Value& value) {
    if (const int64_t* v = value.integerValue())
        s.bindInt64(index, *v);
    else if (const double* d = value.realValue())
        s.bindDouble(index, *d);
    else if (const std::string* t = value.textValue())
        s.bindText(index, *t);
    else if (const Bytes* b = value.blobValue())
        s.bindBlob(index, *b);
    else
        s.bindNull(index);
}

void bindValues(Statement& s, std::span<const Value> values, int first) {
    for (size_t i = 0; i < values.size(); ++i) bindArgument(s, first + int(i), values[i]);
}

}  // namespace kel::db

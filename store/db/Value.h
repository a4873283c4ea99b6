// One SQL value together with its storage class: what a statement binds for
// a placeholder whose type is only known at run time (the arguments of a
// compiled view condition), and what a row hands back when a caller must keep
// a value exactly as stored (rows removed with undo).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "store/db/Statement.h"

namespace kel::db {

class Value {
  public:
    Value() = default;  // NULL
    static Value null() { return Value(); }
    static Value integer(int64_t v) { return Value(Payload(std::in_place_index<1>, v)); }
    static Value real(double v) { return Value(Payload(std::in_place_index<2>, v)); }
    static Value text(std::string v) {
        return Value(Payload(std::in_place_index<3>, std::move(v)));
    }
    static Value blob(Bytes v) { return Value(Payload(std::in_place_index<4>, std::move(v))); }

    // The value of one result column, with its storage class.
    static Value fromColumn(const Row& row, int column);

    StorageClass storageClass() const;
    bool isNull() const { return payload_.index() == 0; }
    const int64_t* integerValue() const { return std::get_if<1>(&payload_); }
    const double* realValue() const { return std::get_if<2>(&payload_); }
    const std::string* textValue() const { return std::get_if<3>(&payload_); }
    const Bytes* blobValue() const { return std::get_if<4>(&payload_); }

    // Same storage class and equal content (reals by their bits, so −0.0
    // and NaN compare as they are stored).
    bool operator==(const Value& o) const;

  private:
    using Payload = std::variant<std::monostate, int64_t, double, std::string, Bytes>;
    explicit Value(Payload p) : payload_(std::move(p)) {}
    Payload payload_;
};

void bindArgument(Statement& s, int index, const Value& value);

// Binds `values` to parameters first, first + 1, ... in order.
void bindValues(Statement& s, std::span<const Value> values, int first = 1);

}  // namespace kel::db

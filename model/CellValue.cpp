/*
 * Holds one typed value in a variant and gives checked access to it, equality, hashing and a
 * tagged JSON form. The position of each type in the variant is the number of its case, so the
 * accessors, kind() and the JSON switches depend on the same order. Accessors answer with an empty
 * optional on a case they do not serve, and only the two numeric ones convert between cases.
 * toJson() and fromJson() share caseName(), so both directions use the same keys.
 */
#include "model/CellValue.h"

#include <cmath>

#include "model/Hasher.h"
#include "model/TaggedValue.h"
#include "model/Text.h"

namespace kel {

std::optional<int64_t> roundedInt64(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    double r = std::round(value);
    // The range is tested after rounding, on the value that is cast. The upper bound is excluded
    // because 2^63 does not fit in an int64, while -2^63 does.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(r);
}

std::optional<std::string_view> CellValue::stringValue() const {
    if (auto p = std::get_if<0>(&payload_)) return std::string_view(*p);
    return std::nullopt;
}

std::optional<int64_t> CellValue::intValue() const {
    if (auto p = std::get_if<1>(&payload_)) return *p;
    if (auto p = std::get_if<2>(&payload_)) return roundedInt64(*p);
    return std::nullopt;
}

std::optional<double> CellValue::doubleValue() const {
    if (auto p = std::get_if<2>(&payload_)) return *p;
    // Integers beyond 2^53 in magnitude may lose their low digits here, so exact comparisons must
    // read the integer itself.
    if (auto p = std::get_if<1>(&payload_)) return static_cast<double>(*p);
    return std::nullopt;
}

std::optional<TimePoint> CellValue::dateValue() const {
    if (auto p = std::get_if<3>(&payload_)) return *p;
    return std::nullopt;
}

std::optional<bool> CellValue::boolValue() const {
    if (auto p = std::get_if<4>(&payload_)) return *p;
    return std::nullopt;
}

bool CellValue::operator==(const CellValue& other) const {
    return tagged::equal(payload_, other.payload_);
}

uint64_t CellValue::hash() const {
    return tagged::hash(payload_);
}

std::string_view CellValue::caseName(Case c) {
    switch (c) {
        case Case::text:
            return "text";
        case Case::integer:
            return "int";
        case Case::real:
            return "double";
        case Case::date:
            return "date";
        case Case::boolean:
            return "bool";
    }
    return "";
}

Json CellValue::toJson() const {
    Json payload;
    switch (kind()) {
        case Case::text:
            payload = std::get<0>(payload_);
            break;
        case Case::integer:
            payload = std::get<1>(payload_);
            break;
        case Case::real:
            payload = std::get<2>(payload_);
            break;
        case Case::date:
            payload = std::get<3>(payload_).referenceSeconds();
            break;
        case Case::boolean:
            payload = std::get<4>(payload_);
            break;
    }
    Json inner = Json::object();
    // The integer 5 becomes {"int":{"_0":5}}.
    inner["_0"] = std::move(payload);
    Json outer = Json::object();
    outer[std::string(caseName(kind()))] = std::move(inner);
    return outer;
}

CellValue CellValue::fromJson(const Json& value) {
    json::expectObject(value);
    const Json* found = nullptr;
    Case foundCase = Case::text;
    int count = 0;
    // All five names are tried instead of stopping at the first hit, so an object with both "int"
    // and "text" is refused as ambiguous. Keys outside the five names do not add to the count.
    for (Case c : {Case::text, Case::integer, Case::real, Case::date, Case::boolean}) {
        auto it = value.find(caseName(c));
        if (it != value.end()) {
            ++count;
            found = &*it;
            foundCase = c;
        }
    }
    if (count != 1)
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            "Invalid number of keys found, expected one.");
    // found is set here, because a count of exactly one means the loop stored it.
    const Json& payload = json::require(*found, "_0");
    switch (foundCase) {
        case Case::text:
            return text(json::asString(payload));
        case Case::integer:
            return integer(json::asInt64(payload));
        case Case::real:
            return real(json::asDouble(payload));
        case Case::date:
            return date(TimePoint::fromReferenceSeconds(json::asDouble(payload)));
        case Case::boolean:
            return boolean(json::asBool(payload));
    }
    throw DecodingError::dataCorrupted("Unknown cell case.");
}

}  // namespace kel

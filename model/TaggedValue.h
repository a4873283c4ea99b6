// Equality and hashing shared by the tagged values (CellValue, QueryValue,
// JSONScalar): a std::variant whose alternatives are all different types.
// Two values are equal when they hold the same alternative and equal
// payloads; the hash feeds the alternative's index, then the payload, so it
// agrees with that equality. Payloads compare and hash the same way in every
// tagged value:
//   - text by canonical equivalence (model/Text.h),
//   - doubles numerically (NaN equals nothing; -0.0 hashes as 0.0),
//   - dates by their instant,
//   - a type with its own hash() by its == and hash(),
//   - an empty marker type (a null) equals itself and feeds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "model/Hasher.h"
#include "model/Text.h"
#include "model/TimePoint.h"

namespace kel::tagged {

inline bool equalPayloads(const std::string& a, const std::string& b) {
    return canonicallyEqual(a, b);
}
template <class T>
bool equalPayloads(const T& a, const T& b) {
    return a == b;
}

inline void feedPayload(Hasher& h, const std::string& text) {
    h.feed(canonicalHash(text));
}
inline void feedPayload(Hasher& h, const TimePoint& date) {
    h.feed(date.unixSeconds());
}
template <class T>
void feedPayload(Hasher& h, const T& value) {
    if constexpr (std::is_empty_v<T>) {
        return;
    } else if constexpr (requires { value.hash(); }) {
        h.feed(static_cast<uint64_t>(value.hash()));
    } else {
        h.feed(value);
    }
}

template <class... Ts>
bool equal(const std::variant<Ts...>& a, const std::variant<Ts...>& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) { return equalPayloads(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

template <class... Ts>
uint64_t hash(const std::variant<Ts...>& value) {
    Hasher h;
    h.feed(static_cast<uint64_t>(value.index()));
    std::visit([&](const auto& x) { feedPayload(h, x); }, value);
    return h.value();
}

}  // namespace kel::tagged

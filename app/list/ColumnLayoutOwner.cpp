/*
 * Converts an owner to its key text and back. Parsing accepts slightly more than key() writes:
 * "l+5" and "l5" both give list 5, which is written as "l5".
 */
#include "app/list/ColumnLayoutOwner.h"

#include <charconv>

namespace kel {

std::string ColumnLayoutOwner::key() const {
    return (kind == Kind::list ? "l" : "f") + std::to_string(id);
}

std::optional<ColumnLayoutOwner> ColumnLayoutOwner::fromKey(std::string_view key) {
    if (key.size() < 2) return std::nullopt;
    Kind kind;
    if (key[0] == 'l')
        kind = Kind::list;
    else if (key[0] == 'f')
        kind = Kind::folder;
    else
        return std::nullopt;
    // The length check above guarantees a character here, so number[0] exists.
    std::string_view number = key.substr(1);
    bool negative = false;
    if (number[0] == '+' || number[0] == '-') {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    // A lone sign, as in "f-", ends up here.
    if (number.empty()) return std::nullopt;
    for (char c : number)
        if (c < '0' || c > '9') return std::nullopt;
    // Parse with the sign so that the most negative value fits.
    std::string signedText = (negative ? "-" : "") + std::string(number);
    int64_t value = 0;
    auto [end, error] =
        std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    // Digits beyond the range of int64_t, such as 9223372036854775808, fail here.
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return ColumnLayoutOwner{kind, value};
}

}  // namespace kel

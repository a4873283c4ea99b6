// The previous major version's saved filter, predicate text in the
// predicate format-string syntax, turned into this version's QueryFilter.
// All or nothing: a text the pre-check or the parser refuses, or any part
// without an equivalent, gives none for the whole filter.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "app/onboarding/PredicateSyntax.h"
#include "model/FileQuery.h"

namespace kel::LegacyMigration {

// Keys of the left side that convert; each is also a ColumnID's raw value.
inline constexpr std::array<std::string_view, 10> textKeys{
    "path", "name", "comments", "tags", "authors", "title", "album", "creator", "md5", "sha256"};
inline constexpr std::array<std::string_view, 4> numberKeys{"size", "level", "pixelWidth",
                                                            "pixelHeight"};
inline constexpr std::array<std::string_view, 2> dateKeys{"date", "dateCreated"};

// Trimmed text to filter; none for an empty text, "TRUEPREDICATE", a text
// the pre-check or the parser refuses, or one without an equivalent. Never
// throws.
std::optional<QueryFilter> convertPredicate(std::string_view text) noexcept;

// Whether `text` may be handed to the parser: no percent sign anywhere,
// parentheses balanced outside quotes, every quote closed (a backslash
// escapes the next character, inside quotes and out).
bool precheckFormat(std::string_view text);

std::optional<QueryFilter> convertNode(const PredicateNode& node);
std::optional<QueryFilter> convertComparison(const PredicateComparison& comparison);

}  // namespace kel::LegacyMigration

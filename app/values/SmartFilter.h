// A named, kept filter and name search that the sidebar applies to the open
// list with one click. Five are built in, with fixed ids; the user adds
// their own and may rename, re-edit or remove any. A plain value, equal when
// all six fields are equal.
//
// Stored form (one element of the preference arrays "SmartFilters" and
// "SmartFilterBuiltInEdits"): {"id": upper-case UUID text, "name", "symbol",
// "filter" (the QueryFilter node, only when present), "search", "builtIn"
// (the built-in's case name, only when present)}. Reading requires id,
// name, symbol and search; a "builtIn" that names no built-in makes the
// record unreadable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/FileQuery.h"
#include "model/Json.h"
#include "model/Uuid.h"

namespace kel {

struct SmartFilter {
    enum class BuiltIn : uint8_t {
        largerThan100MB,
        notOpened2Years,
        photosWithoutLocation,
        duplicatesOnly,
        modifiedThisMonth
    };
    static constexpr std::array<BuiltIn, 5> allBuiltIns{
        BuiltIn::largerThan100MB, BuiltIn::notOpened2Years, BuiltIn::photosWithoutLocation,
        BuiltIn::duplicatesOnly, BuiltIn::modifiedThisMonth};

    // The icon of every smart filter the user makes (a freedesktop icon
    // name; each built-in has its own).
    static constexpr const char* kUserSymbol = "view-filter";

    Uuid id;
    std::string name;
    std::string symbol;  // a freedesktop icon name
    std::optional<QueryFilter> filter;
    std::string search;
    std::optional<BuiltIn> builtIn;

    bool operator==(const SmartFilter&) const = default;
    uint64_t hash() const;

    Json toJson() const;
    // Throws DecodingError for a record that can't be read.
    static SmartFilter fromJson(const Json& value);

    // A built-in as it is before any edit: its name, its rules and no search.
    // The id and the symbol are not compared.
    bool isUnchangedBuiltIn() const;

    // The sidebar's help text: the built-in's own sentence while unchanged;
    // otherwise the rules' summary (registry column titles, singular kind
    // names) and names matching “search”, joined by ", "; "Smart filter"
    // when it has neither.
    std::string description() const;

    // ---- The built-ins ----
    static std::string_view rawValue(BuiltIn builtIn);
    static std::optional<BuiltIn> builtInFromRawValue(std::string_view text);
    // "A7B00000-0000-4000-9000-" and the 1-based position in 12 digits.
    static Uuid builtInID(BuiltIn builtIn);
    // The fixed id the same series gives `number` (0 to 999999999999): 1 to
    // 5 are the built-ins, 30 the filter the migration of older
    // preferences stores.
    static Uuid seriesID(int number);
    static std::optional<BuiltIn> builtInWithID(const Uuid& id);
    // A fresh value on every call.
    static QueryFilter builtInRule(BuiltIn builtIn);
    static std::string_view builtInName(BuiltIn builtIn);
    static std::string_view builtInSymbol(BuiltIn builtIn);
    static std::string_view builtInDescription(BuiltIn builtIn);
    static SmartFilter defaultFilter(BuiltIn builtIn);
};

}  // namespace kel

template <>
struct std::hash<kel::SmartFilter> {
    size_t operator()(const kel::SmartFilter& f) const noexcept {
        return static_cast<size_t>(f.hash());
    }
};

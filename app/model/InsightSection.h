// One section of the Insights screen as the user arranges it: what it
// shows (a built-in kind, or a breakdown of the list's rows by one column)
// and whether it is shown. The arrangement is an array of sections in
// display order, kept by InsightSectionStore.
//
// Stored form (the data preference "InsightsSections"): a compact JSON
// array whose elements read
//   {"kind":{"tiles":{}},"shown":true}
//   {"kind":{"column":{"_0":"genre"}},"shown":false}
// Readers take the members in any order and skip members they don't know;
// one element that can't be read fails the whole array.
//
// Plain values, safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Column.h"
#include "model/Json.h"

namespace kel {

struct InsightSection {
    // What a section shows. The twelve built-in kinds, in their default
    // order, then `column`, a breakdown by the values of `column()`.
    class Kind {
      public:
        enum class Case : uint8_t {
            tiles,
            history,
            treemap,
            suggestions,
            kinds,
            years,
            extensions,
            folders,
            lastUsed,
            cameras,
            lenses,
            codecs,
            column,
        };
        static constexpr size_t kBuiltInCount = 12;

        // A built-in kind; `Case::column` is made through column().
        constexpr Kind(Case builtIn) : case_(builtIn) {}
        static constexpr Kind breakdown(ColumnID column) { return Kind(Case::column, column); }

        Case kindCase() const { return case_; }
        bool isColumn() const { return case_ == Case::column; }
        // The column of a breakdown; nothing for a built-in kind.
        std::optional<ColumnID> column() const {
            return isColumn() ? std::optional<ColumnID>(column_) : std::nullopt;
        }

        // "tiles" … "codecs", or "column." followed by the column's raw
        // value ("column.genre").
        std::string id() const;
        // "Summary", "Since last scan", …; a breakdown's column registry
        // title.
        std::string title() const;
        // The case's name as the stored form writes it ("tiles", "column").
        std::string_view caseName() const;

        // Same case and, for breakdowns, the same column.
        bool operator==(const Kind& o) const {
            return case_ == o.case_ && (case_ != Case::column || column_ == o.column_);
        }

      private:
        constexpr Kind(Case c, ColumnID column) : case_(c), column_(column) {}
        Case case_;
        ColumnID column_ = ColumnID::name;  // meaningful for Case::column only
    };

    Kind kind = Kind::Case::tiles;
    bool shown = true;

    // The kind's id; how the screen and the settings pane address it.
    std::string id() const { return kind.id(); }
    bool operator==(const InsightSection&) const = default;

    // Every built-in kind once, in case order, all shown.
    static const std::vector<InsightSection>& defaultSections();
    // The columns the settings pane offers for breakdowns: every column of
    // type text, integer or bool in registry order but name, path,
    // location, duplicateGroup, md5, sha256 and mapsLink (54 columns).
    static const std::vector<ColumnID>& breakdownColumns();

    Json toJson() const;
    // DecodingError when the element can't be read (see the file comment);
    // a "kind" object with no or several recognised members reads "Invalid
    // number of keys found, expected one.".
    static InsightSection fromJson(const Json& value);
};

// The stored form of an arrangement and its reading; reading throws
// DecodingError (text that is no JSON array, or any element that can't be
// read).
std::string encodeInsightSections(const std::vector<InsightSection>& sections);
std::vector<InsightSection> decodeInsightSections(std::string_view text);

}  // namespace kel

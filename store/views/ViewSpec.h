// What a view of a stored list shows: the list, an optional folder scope
// (the folder and everything below it), a filter, a name search, the sort,
// whether folder rows are listed and come first, and the reference time
// for relative dates in the filter. Layouts, exports and analyses describe
// what they read as one ViewSpec; the store compiles it into one SQL
// condition (ViewSQL). Two ViewSpecs made at different instants are
// different views, since `now` takes part in equality.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FileQuery.h"
#include "model/TimePoint.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

struct ViewSpec {
    ListID list;
    std::optional<FolderID> scope;
    std::optional<QueryFilter> filter;
    // An FTS5 match expression over the rows' names, passed to SQLite as it
    // is apart from trimming (see nameSearchFromText for the usual form).
    std::optional<std::string> nameSearch;
    std::vector<QuerySort> sort;  // empty: row id order
    bool foldersFirst = false;
    bool includeFolderRows = true;
    TimePoint now = TimePoint::now();

    bool operator==(const ViewSpec&) const = default;
    uint64_t hash() const;

    // The name search of a search field: each word (split at white space)
    // with its double quotes doubled, quoted and followed by "*", so every
    // word must begin a name token; words joined by single spaces. No words
    // gives nothing. User text never reaches FTS5 as syntax this way.
    static std::optional<std::string> nameSearchFromText(std::string_view text);

    // A name search in the form nameSearchFromText makes, split into the
    // match expression of the words the full-text index can find (those
    // holding a letter or a digit) and the words it can't: punctuation
    // alone, which its tokenizer drops, so that such a word ("-", "_")
    // would match nothing. Those are looked for in the names as they are.
    // Nothing for text in any other form, which is matched as it is.
    struct SplitNameSearch {
        std::string match;                  // empty when every word is a literal
        std::vector<std::string> literals;  // in the order given
    };
    static std::optional<SplitNameSearch> splitNameSearch(std::string_view search);
};

}  // namespace kel

template <>
struct std::hash<kel::ViewSpec> {
    size_t operator()(const kel::ViewSpec& v) const noexcept { return v.hash(); }
};

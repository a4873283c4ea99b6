// The overlay of an open list whose view is empty because of a name search
// or a filter: whether it shows, what it says, and its two actions. It
// shows only when the list isn't being scanned, the layout isn't insights,
// the totals are known and count no row, and a name search (a text with a
// term that isn't white space) or a filter is active.
//
// Threading: main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/list/ListViewModel.h"

namespace kel {

struct NoMatchesContent {
    static constexpr const char* kTitle = "No Files Found";
    static constexpr const char* kSearchDescription =
        "Search finds names with a word that starts with what you type: \u201ctrip\u201d finds "
        "\u201cTrip notes.txt\u201d but not \u201c2019trip.mov\u201d.";
    static constexpr const char* kFiltersToo = " The filters are on too.";
    static constexpr const char* kFilterDescription = "No files match the filters.";
    static constexpr const char* kSearchInsideNames = "Search Inside Names";
    static constexpr const char* kSearchInsideNamesHelp =
        "Show files whose name contains the text anywhere (a Name contains rule)";
    static constexpr const char* kClearFilters = "Clear Filters";

    std::string description;
    bool offersSearchInsideNames = false;
    bool offersClearFilters = false;

    bool operator==(const NoMatchesContent&) const = default;
};

// None when the overlay doesn't show.
std::optional<NoMatchesContent> noMatchesContent(const ListViewModel& list);

// The search's terms (trimmed, split at every white space, empty pieces
// dropped) as "name contains" rules, case-insensitive, in order.
std::vector<QueryFilter> nameContainsRules(const std::string& searchText);

// Turns the search into rules: clears the search and the smart filter and
// appends the rules to the extra filter (one and-group with what it held).
void searchInsideNames(ListViewModel& list);
// Removes the smart filter, the quick filter and the extra filter; the
// search stays.
void clearFilters(ListViewModel& list);

}  // namespace kel

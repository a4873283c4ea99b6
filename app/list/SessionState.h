// What the user was looking at in the open list, kept across launches under
// "LastSession" (UTF-8 JSON data in the preferences): the list, its layout,
// scope, sort and folders-first switch, and its quick, extra and smart
// filters and name search. Not kept: duplicates-only, a relative date's
// start-of-unit switch, the selection, the checked rows, the grouping and
// whether folder rows are listed.
//
// JSON: the field names as keys; `listID`, `layout`, `sort`, `foldersFirst`
// and `search` are required, absent optional fields are left out (never
// null). Any key of the wrong type makes the whole value undecodable; a kind
// number that names no kind still decodes (and gives no kind). Dates are
// seconds since 1 January 2001, UUIDs their text.
//
// A plain value; any thread. apply() belongs to the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/values/QuickFilter.h"
#include "model/FileQuery.h"
#include "model/Json.h"
#include "model/TimePoint.h"
#include "model/Uuid.h"
#include "platform/Preferences.h"

namespace kel {

class ListViewModel;
class FileStore;

struct SessionState {
    int64_t listID = 0;
    std::string layout = "list";
    std::optional<int64_t> scope;
    std::vector<QuerySort> sort;
    bool foldersFirst = false;
    std::optional<int64_t> kind;
    std::optional<int64_t> largerThan;
    std::optional<int64_t> modifiedBeforeAmount;
    std::optional<std::string> modifiedBeforeUnit;
    std::optional<TimePoint> modifiedBeforeDate;
    std::optional<QueryFilter> extraFilter;
    std::optional<std::string> smartFilterName;
    std::optional<Uuid> smartFilterID;
    std::string search;

    bool operator==(const SessionState&) const = default;

    static constexpr const char* kPreferenceKey = "LastSession";

    // The state of an open list.
    static SessionState capture(const ListViewModel& list);
    // The quick filter it stands for: a known kind, the size, the relative
    // date when amount and a known unit letter are there, else the fixed
    // date, else none; duplicates-only off.
    QuickFilter quickFilter() const;

    Json toJson() const;
    // Nothing when a required key is missing or any key has the wrong type.
    static std::optional<SessionState> fromJson(const Json& value);

    // Puts the state back on `list`, in this order: the layout (an unknown
    // word gives list), the scope when `store` still finds its folder, the
    // sort unless empty, folders-first, and only when filters are kept the
    // quick filter, the smart filter's name and id, the extra filter and the
    // search.
    void apply(ListViewModel& list, bool keepFilters, FileStore& store) const;
};

// The stored state, or nothing when absent or undecodable.
std::optional<SessionState> loadSessionState(const Preferences& preferences);
// Writes the state under "LastSession".
void storeSessionState(Preferences& preferences, const SessionState& state);

}  // namespace kel

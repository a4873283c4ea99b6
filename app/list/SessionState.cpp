/*
 * Carries the open list's view settings between runs as one JSON value in the preferences. On the
 * way out, capture() copies them from the ListViewModel, toJson() builds the object and
 * storeSessionState() writes it under kPreferenceKey. On the way back, loadSessionState() parses
 * the stored text, fromJson() checks it and apply() sets it on a list through its ordinary
 * setters. Decoding is all or nothing, so one value of the wrong type discards the whole state,
 * while a layout word or scope folder that is no longer known is dealt with only in apply().
 */
#include "app/list/SessionState.h"

#include "app/list/ListViewModel.h"
#include "model/RelativeDate.h"
#include "platform/Log.h"
#include "store/FileStore.h"

namespace kel {
namespace {

// A wrong type anywhere makes the whole state undecodable.
struct WrongType {};

// A null counts as missing here and in optional(), so a key written as null reads the same as one
// left out.
const Json& required(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw WrongType{};
    return *it;
}

const Json* optional(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Fractional forms are refused, so 3 passes and 3.0 does not. The parser keeps large positive
// numbers as unsigned; 9223372036854775808, one above INT64_MAX, would turn negative in the
// conversion and is refused instead.
int64_t integerOf(const Json& value) {
    if (!value.is_number_integer()) throw WrongType{};
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX))
        throw WrongType{};
    return value.get<int64_t>();
}

std::string textOf(const Json& value) {
    if (!value.is_string()) throw WrongType{};
    return value.get<std::string>();
}

bool boolOf(const Json& value) {
    if (!value.is_boolean()) throw WrongType{};
    return value.get<bool>();
}

// Accepts whole numbers too, since a date that falls on a full second may be written without a
// fraction.
double numberOf(const Json& value) {
    if (!value.is_number()) throw WrongType{};
    return value.get<double>();
}

}  // namespace

// The combined filter() is not captured: the list rebuilds it from the quick and extra filters
// when apply() sets them.
SessionState SessionState::capture(const ListViewModel& list) {
    SessionState state;
    state.listID = list.listID().rawValue;
    state.layout = std::string(ListViewModel::layoutRawValue(list.layout()));
    if (list.scope()) state.scope = list.scope()->rawValue;
    state.sort = list.sort();
    state.foldersFirst = list.foldersFirst();
    state.search = list.searchText();
    const QuickFilter& quick = list.quickFilter();
    if (quick.kind) state.kind = rawValue(*quick.kind);
    state.largerThan = quick.largerThan;
    if (quick.modifiedBefore) {
        // A relative date is kept as amount and unit, not as the day it means now, so it still
        // moves with the clock after a restore. Only one of the two forms is filled in.
        if (const RelativeDate* relative = quick.modifiedBefore->relativeDate()) {
            state.modifiedBeforeAmount = relative->amount;
            state.modifiedBeforeUnit = std::string(rawValue(relative->unit));
        } else {
            state.modifiedBeforeDate = *quick.modifiedBefore->fixedDate();
        }
    }
    state.extraFilter = list.extraFilter();
    state.smartFilterName = list.smartFilterName();
    state.smartFilterID = list.smartFilterID();
    return state;
}

QuickFilter SessionState::quickFilter() const {
    QuickFilter quick;
    if (kind) quick.kind = fileKindFromRawValue(*kind);
    quick.largerThan = largerThan;
    std::optional<RelativeDate::Unit> unit;
    if (modifiedBeforeUnit) unit = relativeDateUnitFromRawValue(*modifiedBeforeUnit);
    // The relative form wins when both are present. It needs an amount and a known unit; if either
    // is missing, the fixed date is used, and without that the filter has no date limit.
    if (modifiedBeforeAmount && unit)
        quick.modifiedBefore =
            QuickFilter::Modified::relative(RelativeDate{*modifiedBeforeAmount, *unit, false});
    else if (modifiedBeforeDate)
        quick.modifiedBefore = QuickFilter::Modified::date(*modifiedBeforeDate);
    return quick;
}

// Unset optional fields are left out, which fromJson() reads back as unset.
Json SessionState::toJson() const {
    Json out = Json::object();
    out["listID"] = listID;
    out["layout"] = layout;
    if (scope) out["scope"] = *scope;
    Json keys = Json::array();
    for (const QuerySort& key : sort) keys.push_back(key.toJson());
    out["sort"] = std::move(keys);
    out["foldersFirst"] = foldersFirst;
    if (kind) out["kind"] = *kind;
    if (largerThan) out["largerThan"] = *largerThan;
    if (modifiedBeforeAmount) out["modifiedBeforeAmount"] = *modifiedBeforeAmount;
    if (modifiedBeforeUnit) out["modifiedBeforeUnit"] = *modifiedBeforeUnit;
    if (modifiedBeforeDate) out["modifiedBeforeDate"] = modifiedBeforeDate->referenceSeconds();
    if (extraFilter) out["extraFilter"] = extraFilter->toJson();
    if (smartFilterName) out["smartFilterName"] = *smartFilterName;
    if (smartFilterID) out["smartFilterID"] = smartFilterID->text();
    out["search"] = search;
    return out;
}

std::optional<SessionState> SessionState::fromJson(const Json& value) {
    try {
        if (!value.is_object()) return std::nullopt;
        SessionState state;
        state.listID = integerOf(required(value, "listID"));
        state.layout = textOf(required(value, "layout"));
        if (const Json* scope = optional(value, "scope")) state.scope = integerOf(*scope);
        const Json& sort = required(value, "sort");
        // An empty array is valid here; apply() then leaves the list's own sort alone.
        if (!sort.is_array()) return std::nullopt;
        for (const Json& key : sort) {
            if (!key.is_object()) return std::nullopt;
            state.sort.push_back(QuerySort::fromJson(key));
        }
        state.foldersFirst = boolOf(required(value, "foldersFirst"));
        if (const Json* kind = optional(value, "kind")) state.kind = integerOf(*kind);
        if (const Json* size = optional(value, "largerThan")) state.largerThan = integerOf(*size);
        if (const Json* amount = optional(value, "modifiedBeforeAmount"))
            state.modifiedBeforeAmount = integerOf(*amount);
        if (const Json* unit = optional(value, "modifiedBeforeUnit"))
            state.modifiedBeforeUnit = textOf(*unit);
        if (const Json* date = optional(value, "modifiedBeforeDate"))
            state.modifiedBeforeDate = TimePoint::fromReferenceSeconds(numberOf(*date));
        if (const Json* filter = optional(value, "extraFilter"))
            state.extraFilter = QueryFilter::fromJson(*filter);
        if (const Json* name = optional(value, "smartFilterName"))
            state.smartFilterName = textOf(*name);
        if (const Json* id = optional(value, "smartFilterID")) {
            state.smartFilterID = Uuid::parse(textOf(*id));
            // Text that is no UUID rejects the whole state rather than just dropping the id.
            if (!state.smartFilterID) return std::nullopt;
        }
        state.search = textOf(required(value, "search"));
        return state;
    } catch (const WrongType&) {
        // WrongType does not derive from std::exception, so it needs a handler of its own.
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Runs on the main thread, as the list's setters require. listID is not compared with the list's,
// so matching the two is up to the caller. With keepFilters false, layout, scope, sort and
// folders-first are still restored, but the quick, smart and extra filters and the search are not.
void SessionState::apply(ListViewModel& list, bool keepFilters, FileStore& store) const {
    list.setLayout(ListViewModel::layoutFromRawValue(layout).value_or(ListViewModel::Layout::list));
    if (scope) {
        bool found = false;
        try {
            found = store.folders().folder(FolderID(*scope)).id == FolderID(*scope);
        } catch (const std::exception&) {
        }
        // When the lookup throws or returns another id, the list keeps the scope it already has.
        if (found) list.setScope(FolderID(*scope));
    }
    if (!sort.empty()) list.setSort(sort);
    list.setFoldersFirst(foldersFirst);
    if (!keepFilters) return;
    list.setQuickFilter(quickFilter());
    list.setSmartFilterName(smartFilterName);
    list.setSmartFilterID(smartFilterID);
    list.setExtraFilter(extraFilter);
    list.setSearchText(search);
}

std::optional<SessionState> loadSessionState(const Preferences& preferences) {
    std::optional<std::string> data = preferences.data(SessionState::kPreferenceKey);
    if (!data) return std::nullopt;
    try {
        return SessionState::fromJson(parseJson(*data));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void storeSessionState(Preferences& preferences, const SessionState& state) {
    try {
        // The replace handler writes U+FFFD for invalid UTF-8, for example in the search text; the
        // default strict handler would throw and the whole state would go unsaved.
        preferences.set(SessionState::kPreferenceKey,
                        PreferenceValue::data(
                            state.toJson().dump(-1, ' ', false, Json::error_handler_t::replace)));
    } catch (const std::exception& e) {
        log::error("session", std::string("The session couldn't be saved: ") + e.what());
    }
}

}  // namespace kel

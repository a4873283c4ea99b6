// Dates in JSON printed for people and scripts: ISO 8601 in UTC with the
// zone, the form the JSON export writes, and the conversion of a stored
// document's dates (seconds since 1 January 2001) into that form.
// Threading: plain functions over values; any thread.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "model/DateCoding.h"
#include "model/Json.h"
#include "model/TimePoint.h"

namespace kel {

// A date as every --json of the command line gives it: ISO 8601 in UTC with its
// zone, with milliseconds only where the instant has a fraction of a second
// ("2023-05-25T15:54:35Z", "2023-05-25T15:54:35.250Z"), as the JSON export
// writes dates.
inline Json dateJson(TimePoint when) {
    return KelDateCoding::formatISODate(when);
}
inline Json dateJson(const std::optional<TimePoint>& when) {
    return when ? dateJson(*when) : Json();
}

// The document with every number under one of `keys`, at any depth, read as
// seconds since 1 January 2001 (the form the stored documents keep) and
// given as dateJson: for printing a stored form with --json.
inline void giveDatesAsText(Json& json, std::initializer_list<std::string_view> keys) {
    if (json.is_array()) {
        for (Json& element : json) giveDatesAsText(element, keys);
        return;
    }
    if (!json.is_object()) return;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const bool date =
            std::find(keys.begin(), keys.end(), std::string_view(it.key())) != keys.end();
        if (date && it.value().is_number())
            it.value() = dateJson(TimePoint::fromReferenceSeconds(it.value().get<double>()));
        else
            giveDatesAsText(it.value(), keys);
    }
}

}  // namespace kel

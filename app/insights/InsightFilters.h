// The filters a click on the Insights screen narrows the open list by: one
// per kind of row (a column's value or its absence, an extension, a kind, a
// camera, a lens, a video codec) and per year of the files-by-year chart.
// Every column test is case-insensitive and has no upper value, but the
// year's `between`.
//
// Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Calendar.h"
#include "model/FileKind.h"
#include "model/FileQuery.h"

namespace kel {

// The files whose `column` holds `value`: {column, contains, text} for the
// list-valued columns (ColumnBreakdown::multiValueColumns), else {column,
// equals, value coerced to the column's type}, the value as text when it
// doesn't fit the type.
QueryFilter columnValueFilter(ColumnID column, const std::string& value);
// The files, not folders, whose `column` is empty.
QueryFilter columnEmptyFilter(ColumnID column);
// The files with extension `extension`; "" gives the files, not folders,
// without one.
QueryFilter extensionFilter(const std::string& extension);
QueryFilter kindFilter(FileKind kind);

// The images whose model is `label`, or whose make is `label` and model
// empty, or, for every space in `label` from the left, whose make is the
// text before it and model the text after it.
QueryFilter cameraFilter(const std::string& label);
// {lensModel, equals, label}.
QueryFilter lensFilter(const std::string& label);
// The videos whose codecs contain `label`.
QueryFilter codecFilter(const std::string& label);

// A year bucket's key as a year: an optional sign and one or more decimal
// digits, nothing else, within 64 bits; nothing for anything else
// ("unknown", "", "20x1", "99999999999999999999").
std::optional<int64_t> yearOfKey(std::string_view key);
// {column, between, first moment of `year` in `calendar`, one millisecond
// before the first moment of year + 1}; a moment the calendar can't make
// is `now`.
QueryFilter yearFilter(ColumnID column, int64_t year, const Calendar& calendar, TimePoint now);

}  // namespace kel

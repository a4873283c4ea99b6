// Records and dates for the statistics, breakdown and insight tests.
#pragma once

#include <optional>
#include <string>

#include "model/Calendar.h"
#include "model/FileRecord.h"

namespace kel::testing {

// The parts must form a real date, because the calendar's result is dereferenced without a check.
inline TimePoint utcDate(int year, int month, int day, int hour = 0) {
    return *Calendar::utc().date(year, month, day, hour);
}

inline FileRecord statsFile(int64_t id, const std::string& path, FileKind kind,
                            std::optional<int64_t> size, std::optional<TimePoint> modified,
                            const std::string& root = "/r") {
    FileRecord r;
    r.id = id;
    r.url = FilePath(path);
    r.scanRoot = FilePath(root);
    r.kind = kind;
    // An absent size leaves the column unset, which differs from a size of 0: that one is stored
    // and makes an empty file.
    if (size) r.setValue(ColumnID::size, CellValue::integer(*size));
    if (modified) r.setValue(ColumnID::date, CellValue::date(*modified));
    return r;
}

inline FileRecord statsFolder(int64_t id, const std::string& path, const std::string& root = "/r") {
    FileRecord r = statsFile(id, path, FileKind::folder, std::nullopt, std::nullopt, root);
    r.isDirectory = true;
    return r;
}

// Takes the record by value and returns it, so the caller's record stays as it was and calls can
// wrap statsFile directly.
inline FileRecord with(FileRecord r, ColumnID column, CellValue value) {
    r.setValue(column, std::move(value));
    return r;
}

}  // namespace kel::testing

// The texts and small decisions of the inspector's views, kept apart from
// the widgets so tables of cases can test them: the file's subtitle and
// metadata sections, its coordinates, the copies line and where a copy
// lies, a multiple selection's lines, a folder's place, and the widths of
// the kinds bar.
//
// Counts are grouped by the user's locale (localeGroupedNumber) unless
// said otherwise. Pure; main thread only where a ValueFormatter is passed
// (it is the main thread's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/inspector/InspectorDetails.h"
#include "model/Column.h"
#include "model/FileRecord.h"

namespace kel {

struct ColumnLayout;
class ValueFormatter;

// The record's `kind` text and its size, joined by ", "; either alone when
// the other is missing; empty with neither.
std::string fileSubtitle(const FileRecord& record, const ValueFormatter& formatter);

// The record's latitude or longitude: a text cell (trimmed) or a number
// cell read as a decimal number; nothing for anything else, text that is no
// number, and infinite or NaN results.
std::optional<double> inspectorCoordinate(const FileRecord& record, ColumnID column);

// "One other copy with the same contents." or "N other copies with the
// same contents." (N in plain digits).
std::string copiesText(int64_t otherCopies);

// Where a copy lies, shown under its name: its path below the inspected
// file's scan root (trailing "/" of the root ignored, "/" itself kept), or
// the whole path when it lies elsewhere.
std::string copyRelativePath(std::string_view path, std::string_view scanRoot);

// "N items selected", N = files + folders, grouped; while the totals are
// counted, N is the selection's count.
std::string itemsSelectedText(const MultipleDetails& details);
// "2 files, 1 folder": each part only when its count is at least 1; empty
// with neither, and while the totals are counted.
std::string multipleSummary(const MultipleDetails& details);
// The byte text of the total size; empty while the totals are counted.
std::string multipleBytesText(const MultipleDetails& details, const ValueFormatter& formatter);

// The title of a column group's section ("Camera" for exif, "Checksums"
// for checksum).
std::string_view inspectorSectionTitle(ColumnGroup group);

struct InspectorRow {
    ColumnID column;
    std::string title;  // the layout's non-empty override, else the registry title
    std::string value;  // the table's text of the cell

    bool operator==(const InspectorRow&) const = default;
};
struct InspectorRows {
    ColumnGroup group;
    std::vector<InspectorRow> rows;

    bool operator==(const InspectorRows&) const = default;
};
// Every column of the record except `name` whose value formats to a
// non-empty text, by group in group order and registry order within; a
// group without rows is left out.
std::vector<InspectorRows> fileSections(const FileRecord& record, const ColumnLayout& layout,
                                        const ValueFormatter& formatter);

// The folder's path below its scan root, or its full path for a root.
std::string folderPlaceText(const FolderNode& folder);

// The width of each segment of the kinds bar, in order: count × width ÷
// total, the total at least 1.
std::vector<double> kindBarWidths(const std::vector<std::pair<FileKind, int64_t>>& kinds,
                                  double width);

}  // namespace kel

// The grouping of a view's rows for the grouped layout: which rows belong
// to which group, the groups' order, titles, row counts and byte totals,
// and where each group's header row sits in the flat table that shows
// them (each header followed by its group's rows).
//
// An index is an immutable value: build() makes it in one pass over the
// view's records on the calling thread (never the main thread), and the
// layout replaces it whole. Lookups between table rows, header rows and
// positions in `ids` are binary searches over `headerRows` or the groups'
// starts; nothing per row is stored besides `ids`.
//
// Needs no Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/values/GroupBy.h"
#include "model/Calendar.h"
#include "model/Cancellation.h"
#include "model/FileRecord.h"
#include "store/FileStore.h"
#include "store/format/NameSortKey.h"
#include "store/views/ViewSpec.h"

namespace kel {

struct GroupIndex {
    struct Group {
        std::string title;
        int64_t count = 0;
        // The sum of the sizes of the group's records that have one.
        int64_t bytes = 0;
        // The position in `ids` of the group's first row.
        int64_t start = 0;
        // The duplicate group number, for a duplicate set only.
        std::optional<int64_t> duplicateSet;
        bool operator==(const Group&) const = default;
    };

    // The identity of a group while rows are sorted into groups: a kind
    // number, year or duplicate group number; a folder path or lower-case
    // extension; or the missing key (no usable year or duplicate group).
    struct KeyID {
        int64_t number = 0;
        std::string text;
        bool missing = false;
        bool operator==(const KeyID&) const = default;
        static KeyID missingKey() { return KeyID{0, {}, true}; }
    };

    // Everything known about one group while the index is built.
    struct Key {
        KeyID id;
        std::string title;
        // First sort criterion: 0 for ordinary groups, 1 for the trailing
        // group of rows without a value, the kind order for kinds.
        int rank = 0;
        // Second: the negated year, the duplicate group number.
        int64_t sortNumber = 0;
        // Third, by the file-browser order of names: folder path, extension.
        std::string sortText;
        std::optional<int64_t> duplicateSet;
    };

    // What a table row shows.
    struct Entry {
        enum class Kind : uint8_t { header, item };
        Kind kind = Kind::header;
        // The group's position in `groups` (header) or the row's in `ids`.
        int64_t value = 0;
        bool operator==(const Entry&) const = default;
        static Entry header(int64_t group) { return {Kind::header, group}; }
        static Entry item(int64_t position) { return {Kind::item, position}; }
    };

    GroupBy by = GroupBy::folder;
    std::vector<Group> groups;
    std::vector<RowID> ids;
    // The table row of each group's header: its start plus its position.
    std::vector<int64_t> headerRows;

    // The empty index.
    GroupIndex() = default;
    // Computes `headerRows`; with empty lists the empty index of `by`.
    GroupIndex(GroupBy by, std::vector<Group> groups, std::vector<RowID> ids);

    // Groups and ids together: the rows of the table.
    int64_t rowCount() const { return int64_t(groups.size() + ids.size()); }

    // The position in `groups` of the last header at or before `row`; 0
    // with fewer than two groups.
    int64_t groupIndex(int64_t row) const;
    // The header or row a table row shows; nothing out of range or without
    // groups.
    std::optional<Entry> entry(int64_t row) const;
    // The position in `ids` a table row stands for: a header's group start,
    // an item's own position, else the row clamped into 0 ... ids.size().
    int64_t position(int64_t row) const;
    // The table row that shows position `position` of `ids`.
    int64_t row(int64_t position) const;
    // The row id a table row shows; nothing for headers and out of range.
    std::optional<RowID> rowID(int64_t row) const;

    // Reads the view's ids (folder rows and folders first off) and streams
    // only the grouping's columns in row id order. The token is looked at
    // every kCancelCheckInterval records and once after the stream; a
    // cancelled build ends with CancellationError. Store failures are
    // thrown as they are; no partial index is returned.
    static GroupIndex build(FileStore& store, const ViewSpec& view, GroupBy by,
                            const Calendar& calendar, const CancellationToken& cancel);
    static constexpr int64_t kCancelCheckInterval = 4096;
    // The build after its first read: `stream` hands the view's records
    // (with the grouping's columns) to its body until the body says stop.
    using RecordStream = std::function<void(const FileStore::RecordBody&)>;
    static GroupIndex group(const std::vector<RowID>& viewIDs, GroupBy by, const Calendar& calendar,
                            const CancellationToken& cancel, const RecordStream& stream);

    // The columns a grouping reads.
    static std::vector<ColumnID> columnsFor(GroupBy by);
    // A record's key, with the year table of yearStarts().
    static KeyID keyOf(const FileRecord& record, GroupBy by, const std::vector<double>& yearStarts,
                       const Calendar& calendar);
    // The group of a key; the record is the first one seen with it (its
    // scan root titles folders).
    static Key keyFor(const KeyID& id, GroupBy by, const FileRecord& record);
    // Rank, sort number, sort text by the file-browser order, then title
    // by code points.
    static bool keyOrder(const Key& a, const Key& b);

    // The folder of a path: the part before its last "/"; "/" for a path
    // whose only "/" is its first character; empty without "/".
    static std::string folderOf(std::string_view path);
    // The extension, lower case: after the name's last ".", unless that is
    // its first character; empty without one.
    static std::string extensionOf(std::string_view path);
    // The root's name for the root itself; the root's name and the rest of
    // the path joined by " ▸ " beneath it; the whole path elsewhere.
    static std::string folderTitle(std::string_view folder, std::string_view scanRoot);

    // Unix seconds of January 1, 00:00 of the years kFirstYear ... kFirstYear
    // + kYearCount - 1 in `calendar` (0 where it makes no date).
    static std::vector<double> yearStarts(const Calendar& calendar);
    static int64_t year(TimePoint date, const std::vector<double>& yearStarts,
                        const Calendar& calendar);
    static constexpr int64_t kFirstYear = 1900;
    static constexpr int64_t kYearCount = 302;
};

}  // namespace kel

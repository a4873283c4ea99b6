// The rows of a view in the view's order, and its totals. A whole large
// list sorted by name, size or date is read in order from its own index
// (forwards in both directions); every other sort reads the rows' stored
// values and orders them in memory as SQLite would (SortedRows); the path
// sort is the depth-first outline of the list (PathOrder). Totals come from
// the list's counters when they can, else from one read of each row's flags
// and size.
#include "store/views/ViewOrder.h"
#include "store/types/StoredBytes.h"

#include <algorithm>
#include <string_view>

#include "model/SortKey.h"
#include "store/folders/FolderTotals.h"
#include "store/format/ExactReal.h"
#include "store/library/PerListIndexes.h"
#include "store/types/ListStates.h"
#include "store/views/AttributeViews.h"
#include "store/views/SortedRows.h"
#include "store/views/StoredTotals.h"
#include "store/views/StoredViewOrders.h"

namespace kel {

namespace {

// Segments of a view's order: folder rows first when asked for, then files.
std::vector<std::string> segments(const ViewSpec& view) {
    if (view.foldersFirst) return {"flags & 4 <> 0", "flags & 4 = 0"};
    return {""};
}

std::string andClause(const std::string& condition) {
    return condition.empty() ? std::string() : " AND " + condition;
}

void appendIDs(db::Statement& s, std::vector<RowID>& out) {
    while (s.step()) out.emplace_back(s.row().int64(0));
}

// Orders distinct ids of one list ascending. A list numbers its rows densely,
// so unless the numbers are sparse the ids are ordered by marking each one's
// offset from the list's first id in a bit map, in linear time.
void sortDistinctIDs(std::vector<RowID>& ids, ListID list) {
    const int64_t first = listLowerBound(list);
    const uint64_t limit = 4 * uint64_t(ids.size()) + 64;
    std::vector<uint64_t> present(size_t(limit / 64) + 1, 0);
    for (RowID id : ids) {
        const uint64_t offset = uint64_t(id.rawValue - first);
        if (id.rawValue < first || offset >= limit) {
            std::sort(ids.begin(), ids.end());
            return;
        }
        present[offset / 64] |= uint64_t(1) << (offset % 64);
    }
    // Words of 64 offsets, each set bit taken lowest first.
    size_t next = 0;
    for (size_t w = 0; w < present.size(); ++w)
        for (uint64_t word = present[w]; word != 0; word &= word - 1)
            ids[next++] = RowID(first + int64_t(w * 64 + size_t(__builtin_ctzll(word))));
}

// One stored value held between two rows of a read, to tell whether the
// next row's value equals it as SQLite compares values: numbers by value
// (an integer equal to a real is equal), texts and blobs byte by byte.
class HeldValue {
  public:
    bool equals(sqlite3_value* next) const {
        const int type = sqlite3_value_type(next);
        switch (type_) {
            case SQLITE_INTEGER:
                if (type == SQLITE_INTEGER) return sqlite3_value_int64(next) == integer_;
                return type == SQLITE_FLOAT &&
                       compareIntDouble(integer_, sqlite3_value_double(next)) == 0;
            case SQLITE_FLOAT:
                if (type == SQLITE_FLOAT) return sqlite3_value_double(next) == real_;
                return type == SQLITE_INTEGER &&
                       compareIntDouble(sqlite3_value_int64(next), real_) == 0;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                return type == type_ && bytesOf(next) == bytes_;
            default:
                return type == SQLITE_NULL;
        }
    }
    void hold(sqlite3_value* value) {
        type_ = sqlite3_value_type(value);
        if (type_ == SQLITE_INTEGER) integer_ = sqlite3_value_int64(value);
        if (type_ == SQLITE_FLOAT) real_ = sqlite3_value_double(value);
        if (type_ == SQLITE_TEXT || type_ == SQLITE_BLOB) bytes_.assign(bytesOf(value));
    }

  private:
    // The stored bytes of a text or blob, as they are (no conversion).
    static std::string_view bytesOf(sqlite3_value* value) {
        const void* p = sqlite3_value_blob(value);
        const int size = sqlite3_value_bytes(value);
        return p && size > 0 ? std::string_view(static_cast<const char*>(p), size_t(size))
                             : std::string_view();
    }

    int type_ = SQLITE_NULL;
    int64_t integer_ = 0;
    double real_ = 0;
    std::string bytes_;
};

// Rows read as (id, value) in ascending (value, id) order, appended in
// descending value order with equal values in ascending id order: the runs
// of equal values, the last run first.
void appendDescendingRuns(db::Statement& s, std::vector<RowID>& out) {
    std::vector<int64_t> ids;
    std::vector<size_t> runStarts;
    HeldValue previous;
    while (s.step()) {
        const db::Row row = s.row();
        sqlite3_value* value = row.value(1);
        if (ids.empty() || !previous.equals(value)) {
            runStarts.push_back(ids.size());
            previous.hold(value);
        }
        ids.push_back(row.int64(0));
    }
    out.reserve(out.size() + ids.size());
    size_t end = ids.size();
    for (auto start = runStarts.rbegin(); start != runStarts.rend(); ++start) {
        for (size_t i = *start; i < end; ++i) out.emplace_back(ids[i]);
        end = *start;
    }
}

// The stored expression a sort key orders by.
const std::string& sortExpression(ColumnID column) {
    static const std::string nameKey = "name_key";
    return column == ColumnID::name ? nameKey : storedColumnName(column);
}

// Which of a finished list's own indexes orders by the column (as
// perListIndexName numbers them), or -1.
int listIndexOf(ColumnID column) {
    switch (column) {
        case ColumnID::name:
            return 0;
        case ColumnID::size:
            return 1;
        case ColumnID::date:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

std::vector<RowID> sqlOrderedIDs(db::Connection& c, const ViewSpec& view, const ViewSQL& sql) {
    std::vector<RowID> out;
    for (const std::string& segment : segments(view)) {
        if (view.sort.empty()) {
            // Read in whatever order the rows are found (an index may find
            // them faster than the table), then put in id order.
            std::vector<RowID> ids;
            db::Statement s = sql.select(c, "id", andClause(segment));
            appendIDs(s, ids);
            sortDistinctIDs(ids, view.list);
            out.insert(out.end(), ids.begin(), ids.end());
            continue;
        }
        // Sort keys in priority order: a name by its name key; any other
        // column with rows lacking a value after the others, in both
        // directions; ties by ascending id.
        std::string columns = "id";
        std::vector<SortedRows::Key> keys;
        for (const QuerySort& key : view.sort) {
            columns += ", " + sortExpression(key.column);
            keys.push_back({!key.ascending, key.column != ColumnID::name});
        }
        SortedRows rows(std::move(keys));
        db::Statement s = sql.select(c, columns, andClause(segment));
        while (s.step()) rows.add(s.row());
        rows.appendSorted(out, [&c] { c.throwIfCancelled(); });
    }
    return out;
}

std::optional<std::vector<RowID>> indexOrderedIDs(db::Connection& c, const ViewSpec& view,
                                                  const ViewSQL& sql) {
    if (view.sort.size() > 1) return std::nullopt;
    const QuerySort* key = view.sort.empty() ? nullptr : &view.sort[0];
    // Row id order needs no sort key: any of the list's indexes holds every
    // row id of the list, in far fewer pages than the rows themselves.
    const int which = key ? listIndexOf(key->column) : 1;
    if (which < 0) return std::nullopt;
    // Only a view of the whole list can be read from the list's index
    // alone; the folder-row clause is moot in a list without folder rows.
    const std::string range = listRangeCondition(view.list);
    const bool wholeList = sql.condition == range;
    const bool filesOnly = sql.condition == range + " AND flags & 4 = 0";
    if (!wholeList && !filesOnly) return std::nullopt;
    if (filesOnly || view.foldersFirst) {
        std::optional<int64_t> folderRows = c.fetchOne<int64_t>(
            "SELECT folder_row_count FROM list WHERE id = ?", view.list.rawValue);
        if (folderRows.value_or(1) != 0) return std::nullopt;
    }
    const std::string index = perListIndexName(view.list, which);
    if (!c.indexExists(index)) return std::nullopt;
    // Sizes largest first have an index of their own whose order already
    // is the view's (equal sizes in ascending id order); lists indexed by
    // an older build read the ascending one.
    std::optional<std::string> descending;
    if (key && key->column == ColumnID::size && !key->ascending) {
        const std::string name = perListIndexName(view.list, kSizeDescendingIndex);
        if (c.indexExists(name)) descending = name;
    }

    // The statements, in the order they run: the rows with a value, then
    // (except for names, which always have a key) those without one.
    const std::string from = "FROM file INDEXED BY " + index + " WHERE " + range;
    std::vector<std::string> texts;
    if (!key) {
        texts.push_back("SELECT id " + from);
    } else {
        const std::string& column = sortExpression(key->column);
        const std::string present =
            key->column == ColumnID::name ? "" : " AND " + column + " IS NOT NULL";
        if (descending) {
            texts.push_back("SELECT id FROM file INDEXED BY " + *descending + " WHERE " + range +
                            present + " ORDER BY " + column + " DESC, id");
        } else {
            // Descending orders read the index forwards too, with the values
            // that mark where runs of equal values start.
            texts.push_back("SELECT id" + (key->ascending ? std::string() : ", " + column) + " " +
                            from + present + " ORDER BY " + column + ", id");
        }
        if (key->column != ColumnID::name)
            texts.push_back("SELECT id " + from + " AND " + column + " IS NULL ORDER BY id");
    }
    std::vector<db::Statement> statements;
    try {
        for (const std::string& text : texts) statements.push_back(c.prepare(text));
    } catch (const db::DatabaseError&) {
        // An index of that name that can't serve the statement (made by
        // another build): the rows are ordered from the table instead.
        return std::nullopt;
    }

    std::vector<RowID> out;
    if (!key) {
        appendIDs(statements[0], out);
        sortDistinctIDs(out, view.list);
        return out;
    }
    if (key->ascending || descending) {
        appendIDs(statements[0], out);
    } else {
        appendDescendingRuns(statements[0], out);
    }
    if (statements.size() > 1) appendIDs(statements[1], out);
    return out;
}

std::vector<RowID> Views::orderedViewIDs(db::Connection& c, const ViewSpec& view,
                                         const ViewSQL& sql) {
    if (view.sort.size() == 1 && view.sort[0].column == ColumnID::path)
        return pathOrderedIDs(c, view, sql);
    if (std::optional<std::vector<RowID>> kept = storedViewOrder(c, view, sql))
        return std::move(*kept);
    if (std::optional<std::vector<RowID>> indexed = indexOrderedIDs(c, view, sql))
        return std::move(*indexed);
    if (std::optional<std::vector<RowID>> searched = nameSearchOrderedIDs(c, view, sql))
        return std::move(*searched);
    if (std::optional<std::vector<RowID>> kept = attributeOrderedIDs(c, view, sql))
        return std::move(*kept);
    return sqlOrderedIDs(c, view, sql);
}

std::vector<RowID> Views::viewIDs(const ViewSpec& view, const CancellationToken& cancel) {
    return performViewRead(
        view, [&](db::Connection& c, const ViewSQL& sql) { return orderedViewIDs(c, view, sql); },
        cancel);
}

namespace {

// The totals counted in memory from each row's flags and size, equal to
// what the SQL sums give: flags and sizes stored as integers, sizes of any
// other class counting as nothing, every partial byte sum within ±2^53 so
// that a sum of reals is exact. Nothing when a row falls outside that (a
// size stored as a real, rounded by SQL; flags not stored as an integer).
std::optional<ViewTotals> countedTotals(db::Connection& c, const ViewSQL& sql) {
    db::Statement s = sql.select(c, "flags, c_size");
    ViewTotals totals;
    while (s.step()) {
        const db::Row row = s.row();
        sqlite3_value* flags = row.value(0);
        if (sqlite3_value_type(flags) != SQLITE_INTEGER) return std::nullopt;
        ++totals.count;
        if (sqlite3_value_int64(flags) & 4) {
            ++totals.folderRows;
            continue;
        }
        sqlite3_value* size = row.value(1);
        switch (sqlite3_value_type(size)) {
            case SQLITE_INTEGER: {
                const int64_t bytes = sqlite3_value_int64(size);
                if (bytes > kLargestExactReal || bytes < -kLargestExactReal) return std::nullopt;
                totals.bytes += bytes;
                if (totals.bytes > kLargestExactReal || totals.bytes < -kLargestExactReal)
                    return std::nullopt;
                break;
            }
            case SQLITE_FLOAT:
                return std::nullopt;
            default:
                break;
        }
    }
    return totals;
}

}  // namespace

ViewTotals Views::viewTotals(const ViewSpec& view, const CancellationToken& cancel) {
    return performViewRead(
        view,
        [&](db::Connection& c, const ViewSQL& sql) {
            if (std::optional<ViewTotals> stored = storedViewTotals(c, view, sql)) return *stored;
            if (std::optional<ViewTotals> kept = attributeTotals(c, view, sql)) return *kept;
            if (std::optional<ViewTotals> counted = countedTotals(c, sql)) return *counted;
            db::Statement s =
                sql.select(c,
                           "count(*), total(flags & 4 <> 0), total(CASE WHEN flags & 4 = 0 THEN "
                           "(CASE typeof(c_size) WHEN 'integer' THEN c_size WHEN 'real' THEN "
                           "CAST(round(c_size) AS INTEGER) END) END)");
            ViewTotals totals;
            if (s.step()) {
                db::Row r = s.row();
                totals.count = r.int64(0);
                totals.folderRows = saturatingInt64(r.real(1));
                totals.bytes = saturatingInt64(r.real(2));
            }
            return totals;
        },
        cancel);
}

}  // namespace kel

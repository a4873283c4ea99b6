// The data model's portable query over one stored list: the matching row
// ids in the query's order, sliced by offset and limit, and their records.
// SQLite orders the rows only when every sort column of the list holds
// nothing but NULLs, integers or reals, where its order is the data model's;
// any other column (texts, tagged cells, mixed classes, a column the list
// does not record) is ordered in memory with the data model's row ordering,
// from the sort values alone.
#include <algorithm>

#include "model/CompiledQueryFilter.h"
#include "model/SortKey.h"
#include "store/db/Value.h"
#include "store/format/CellCodec.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/LeafFunction.h"
#include "store/views/SQLFilter.h"

namespace kel {

namespace {

constexpr size_t kQueryRecordChunk = 500;

// Whether SQLite orders every sort column as the data model does.
bool sortableInSQL(const std::vector<QuerySort>& sort, const ColumnStorageClasses& types) {
    return std::all_of(sort.begin(), sort.end(), [&](const QuerySort& key) {
        return types[key.column] <= storage_class_bit::real;
    });
}

std::vector<RowID> readIDs(db::Statement& s) {
    std::vector<RowID> ids;
    while (s.step()) ids.emplace_back(s.row().int64(0));
    return ids;
}

// Rows without a value last for every key, in both directions; ties by id.
std::vector<RowID> idsSortedInSQL(db::Connection& c, const std::string& condition,
                                  const std::vector<db::Value>& arguments,
                                  const std::vector<QuerySort>& sort) {
    std::string sql = "SELECT id FROM file WHERE " + condition + " ORDER BY ";
    for (const QuerySort& key : sort) {
        const std::string& column = storedColumnName(key.column);
        sql += "(" + column + " IS NULL), " + column + (key.ascending ? "" : " DESC") + ", ";
    }
    sql += "id";
    db::Statement s = c.prepare(sql);
    db::bindValues(s, arguments);
    return readIDs(s);
}

std::vector<RowID> idsSortedInMemory(db::Connection& c, const std::string& condition,
                                     const std::vector<db::Value>& arguments,
                                     const std::vector<QuerySort>& sort) {
    std::string sql = "SELECT id";
    for (const QuerySort& key : sort) sql += ", " + storedColumnName(key.column);
    sql += " FROM file WHERE " + condition + " ORDER BY id";
    db::Statement s = c.prepare(sql);
    db::bindValues(s, arguments);

    std::vector<RowID> ids;
    std::vector<SortCells> rows;
    while (s.step()) {
        db::Row row = s.row();
        ids.emplace_back(row.int64(0));
        SortCells cells;
        cells.reserve(sort.size());
        for (size_t k = 0; k < sort.size(); ++k)
            cells.push_back(
                readCellValue(row, int(k) + 1, ColumnRegistry::valueType(sort[k].column)));
        rows.push_back(std::move(cells));
    }
    // Rows were read in id order, so ties by position are ties by id.
    std::vector<RowID> sorted;
    sorted.reserve(ids.size());
    for (size_t i : sortedRowOrder(rows, sort)) sorted.push_back(ids[i]);
    return sorted;
}

void slice(std::vector<RowID>& ids, const FileQuery& query) {
    const int64_t count = int64_t(ids.size());
    const int64_t start = query.offset ? std::min(count, std::max<int64_t>(*query.offset, 0)) : 0;
    const int64_t end =
        query.limit ? std::min(count, start + std::max<int64_t>(*query.limit, 0)) : count;
    ids.erase(ids.begin() + end, ids.end());
    ids.erase(ids.begin(), ids.begin() + start);
}

// The query's row ids, inside a read the caller holds.
std::vector<RowID> fetchQueryIDs(db::Connection& c, const FileQuery& query, ListID list,
                                 TimePoint reference, const Calendar& calendar,
                                 const StoreOptions& options) {
    const ColumnStorageClasses columnTypes = Views::columnTypes(c, list);
    SQLFilter filter;
    if (query.filter) {
        std::shared_ptr<const CompiledQueryFilter::Node> root;
        try {
            root = std::make_shared<const CompiledQueryFilter::Node>(
                compileFilter(*query.filter, reference, calendar));
        } catch (const FileQueryError&) {
            return {};
        }
        filter = SQLFilter::compile(std::move(root), list, columnTypes);
    }
    const std::string condition = listRangeCondition(list) + " AND " + filter.sql;

    std::vector<RowID> ids = LeafFunction::withInstalled(c, filter, options, [&] {
        if (sortableInSQL(query.sort, columnTypes))
            return idsSortedInSQL(c, condition, filter.arguments, query.sort);
        return idsSortedInMemory(c, condition, filter.arguments, query.sort);
    });
    slice(ids, query);
    return ids;
}

}  // namespace

std::vector<RowID> Views::queryIDs(const FileQuery& query, ListID list, TimePoint reference,
                                   const Calendar& calendar) {
    return library_.performRead([&](db::Connection& c) {
        return fetchQueryIDs(c, query, list, reference, calendar, library_.options());
    });
}

std::vector<FileRecord> Views::queryRecords(const FileQuery& query, ListID list,
                                            TimePoint reference, const Calendar& calendar) {
    return library_.performRead([&](db::Connection& c) {
        const std::vector<RowID> ids =
            fetchQueryIDs(c, query, list, reference, calendar, library_.options());
        std::vector<FileRecord> records;
        records.reserve(ids.size());
        for (size_t start = 0; start < ids.size(); start += kQueryRecordChunk) {
            const size_t end = std::min(ids.size(), start + kQueryRecordChunk);
            std::vector<FileRecord> chunk = fetchRecords(
                c, std::vector<RowID>(ids.begin() + long(start), ids.begin() + long(end)),
                library_.rootsCache());
            std::move(chunk.begin(), chunk.end(), std::back_inserter(records));
        }
        return records;
    });
}

}  // namespace kel

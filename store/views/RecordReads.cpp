/*
 * Selects rows of `file` and decodes them into FileRecords, whole or with only some columns. Every
 * select starts with the same five result columns, and a RowLayout says where the path, the other
 * cells and the inode follow, so decodeRow serves both kinds of read. Reads by identifier collect
 * the rows in a map first and then walk the requested ids, which restores the caller's order;
 * reads of a view or a list go by ascending id. A select list and its layout must stay in step,
 * because cells are found by position alone.
 */
#include "store/views/RecordReads.h"

#include "store/format/RowFlags.h"

#include <algorithm>
#include <unordered_map>

#include "model/Text.h"
#include "store/db/Value.h"
#include "store/format/CellCodec.h"
#include "store/format/IdentifierList.h"
#include "store/format/Schema.h"
#include "store/format/StorePath.h"
#include "store/library/ListRows.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/ViewSQL.h"
#include "store/views/Views.h"

namespace kel {

namespace {

// Rows of one chunk of an identifier walk.
constexpr size_t kIdentifierChunk = 1000;

// Where the cells of a selected row are.
struct CellColumn {
    ColumnID column;
    int position;
    ColumnValueType type;
};

// Result columns 0 to 4 are id, root, kind, flags and url in both layouts and so are not described
// here. The volume is read from the column right after inodeColumn.
struct RowLayout {
    int pathColumn = 5;
    bool keepPath = true;  // the path cell goes into the cells (flag 16 still applies)
    std::vector<CellColumn> cells;
    int inodeColumn = 0;
};

const RowLayout& fullLayout() {
    static const RowLayout layout = [] {
        RowLayout l;
        l.pathColumn = 5 + int(schema::storedColumnPosition(ColumnID::path));
        for (ColumnID id : ColumnRegistry::allColumns()) {
            if (id == ColumnID::path) continue;
            // Stored positions count from the first column after the five fixed ones, so the cell
            // at stored position 3 is read from result column 8. The path is left out of the cells
            // because decodeRow handles it separately.
            l.cells.push_back(
                {id, 5 + int(schema::storedColumnPosition(id)), ColumnRegistry::valueType(id)});
        }
        l.inodeColumn = schema::kRecordInodeColumn;
        return l;
    }();
    return layout;
}

// For two requested columns the path is at 5, the cells at 6 and 7, the inode at 8 and the volume
// at 9.
RowLayout projectedLayout(const RecordColumns& columns) {
    RowLayout l;
    l.pathColumn = 5;
    l.keepPath = columns.includesPath;
    for (size_t i = 0; i < columns.columns.size(); ++i)
        l.cells.push_back({columns.columns[i], 6 + int(i), columns.types[i]});
    l.inodeColumn = columns.inodeColumn();
    return l;
}

// The record carries only the record number, not its list, so the full row id is returned beside
// it for callers that look records up by id.
std::pair<RowID, FileRecord> decodeRow(const db::Row& row, const RowLayout& layout,
                                       db::Connection& c, RootsCache& roots) {
    const RowID rowID(row.int64(0));
    const int64_t rootIndex = row.int64(1);
    const int64_t flags = row.int64(3);

    FileRecord record;
    record.id = int64_t(rowID.record());
    record.kind = fileKindFromRawValue(row.int64(2)).value_or(FileKind::other);
    record.isDirectory = flags & row_flag::directory;
    record.isPackage = flags & row_flag::package;

    // Read even when the path was not requested, since the URL may have to be rebuilt from it.
    std::optional<CellValue> pathCell =
        readCellValue(row.value(layout.pathColumn), ColumnRegistry::valueType(ColumnID::path));
    // Copied rather than moved: the text view taken further down points into pathCell.
    if (layout.keepPath && pathCell && !(flags & row_flag::pathFilledIn))
        record.values.set(ColumnID::path, *pathCell);
    for (const CellColumn& cell : layout.cells) {
        // A name flagged as filled in stays in the table but is left out of the record's cells, as
        // a filled-in path is.
        if (cell.column == ColumnID::name && (flags & row_flag::nameFilledIn)) continue;
        if (std::optional<CellValue> value = readCellValue(row.value(cell.position), cell.type))
            record.values.set(cell.column, std::move(*value));
    }

    std::optional<FilePath> url;
    if (!row.isNull(4)) url = storepath::pathFromFileURL(lossyUtf8(row.textView(4)));
    // Reached when the url column is NULL or yields no path. The path cell then supplies the text,
    // or "/" when there is no such text, and the flag tells whether the URL is a directory's.
    if (!url) {
        std::optional<std::string_view> text = pathCell ? pathCell->stringValue() : std::nullopt;
        url = storepath::rebuiltURL(text ? *text : "/", flags & row_flag::directoryURL);
    }
    record.url = std::move(*url);

    const ListID list = rowID.list();
    record.scanRoot = roots.root(list, rootIndex, c);
    // Without an inode the identity stays unset. The column is a signed 64-bit integer, so the
    // cast restores large inodes: a stored -1 becomes 18446744073709551615.
    if (!row.isNull(layout.inodeColumn))
        record.identity = roots.volume(list, static_cast<uint64_t>(row.int64(layout.inodeColumn)),
                                       row.int64(layout.inodeColumn + 1), c);
    if (flags & row_flag::mediaSkipped) record.issues.insert(RecordIssues::mediaTimedOut());
    if (flags & row_flag::detailsSkipped) record.issues.insert(RecordIssues::metadataTimedOut());
    if (flags & row_flag::unreadable) record.issues.insert(RecordIssues::unreadable());
    return {rowID, std::move(record)};
}

// One JSON array is bound for all ids, so the SQL text is the same for any number of them. Rows
// come back in no promised order, and once for an id listed twice, so callers restore order and
// repeats themselves.
const char* kByIdentifiers = " FROM file WHERE id IN (SELECT value FROM json_each(?))";

}  // namespace

// Requesting name, path, name sets includesPath and keeps name once, at result column 6, with the
// inode at 7 and the volume at 8. `columns` and `types` are filled together and share their
// indices.
RecordColumns::RecordColumns(const std::vector<ColumnID>& requested) {
    std::array<bool, kColumnCount> seen{};
    for (ColumnID id : requested) {
        if (id == ColumnID::path) {
            includesPath = true;
            continue;
        }
        if (seen[index(id)]) continue;
        seen[index(id)] = true;
        columns.push_back(id);
        types.push_back(ColumnRegistry::valueType(id));
    }
    selectList = "id, root, kind, flags, url, c_path";
    for (ColumnID id : columns) selectList += ", " + schema::storedColumnNames()[index(id)];
    selectList += ", inode, vol";
}

const std::string& Views::fullSelectList() {
    return schema::recordColumnList();
}

// Builds the layout anew for each row, unlike the loops below, which build it once. The row must
// come from a select of `columns.selectList`.
std::pair<RowID, FileRecord> Views::decodeRecord(const db::Row& row, const RecordColumns& columns,
                                                 db::Connection& c, RootsCache& roots) {
    return decodeRow(row, projectedLayout(columns), c, roots);
}

std::pair<RowID, FileRecord> Views::decodeFullRecord(const db::Row& row, db::Connection& c,
                                                     RootsCache& roots) {
    return decodeRow(row, fullLayout(), c, roots);
}

// `condition` and `order` become part of the SQL text, so values belong in `arguments`, in the
// order of the placeholders. Without `order` the sequence of records is unspecified.
std::vector<FileRecord> Views::selectRecords(db::Connection& c, std::string_view condition,
                                             std::optional<std::string_view> order,
                                             const std::vector<db::Value>& arguments,
                                             RootsCache& roots) {
    std::string sql = "SELECT " + fullSelectList() + " FROM file WHERE ";
    sql += condition;
    if (order) {
        sql += " ORDER BY ";
        sql += *order;
    }
    db::StatementLease s = c.cached(sql);
    db::bindValues(*s, arguments);
    std::vector<FileRecord> out;
    while (s.step()) out.push_back(decodeFullRecord(s.row(), c, roots).second);
    return out;
}

// Follows the order of `ids`, skips ids without a row and repeats duplicates: for 7, 3, 7 with no
// row 3, the result is record 7 twice.
std::vector<FileRecord> Views::fetchRecords(db::Connection& c, const std::vector<RowID>& ids,
                                            RootsCache& roots) {
    if (ids.empty()) return {};
    if (ids.size() == 1)
        return selectRecords(c, "id = ?", std::nullopt, {db::Value::integer(ids[0].rawValue)},
                             roots);
    static const std::string sql = "SELECT " + fullSelectList() + kByIdentifiers;
    std::unordered_map<int64_t, FileRecord> found;
    found.reserve(ids.size());
    {
        db::StatementLease s = c.query(sql, identifierArrayJSON(ids));
        while (s.step()) {
            auto [id, record] = decodeFullRecord(s.row(), c, roots);
            found.insert_or_assign(id.rawValue, std::move(record));
        }
    }
    std::vector<FileRecord> out;
    out.reserve(found.size());
    // Copied, not moved, because the same id may come up again later in `ids`.
    for (RowID id : ids)
        if (auto it = found.find(id.rawValue); it != found.end()) out.push_back(it->second);
    return out;
}

// Decodes one row at a time while the read is open, so `body` runs inside that read; returning
// false ends the walk.
void Views::forEachRecord(const ViewSpec& view, const std::vector<ColumnID>& columns,
                          const RecordBody& body) {
    const RecordColumns projection(columns);
    const RowLayout layout = projectedLayout(projection);
    performViewRead(view, [&](db::Connection& c, const ViewSQL& sql) {
        db::Statement s = sql.select(c, projection.selectList, " ORDER BY id");
        while (s.step()) {
            if (!body(decodeRow(s.row(), layout, c, library_.rootsCache()).second)) break;
        }
    });
}

// Holds the records of one chunk at a time: 2500 ids are read as 1000, 1000 and 500. Records reach
// `body` in the order of `ids`, and ids without a row are passed over.
void Views::forEachRecordByID(std::span<const RowID> ids, const std::vector<ColumnID>& columns,
                              const RecordBody& body) {
    const RecordColumns projection(columns);
    const RowLayout layout = projectedLayout(projection);
    library_.performRead([&](db::Connection& c) {
        std::unordered_map<int64_t, FileRecord> found;
        for (size_t start = 0; start < ids.size(); start += kIdentifierChunk) {
            std::span<const RowID> chunk =
                ids.subspan(start, std::min(kIdentifierChunk, ids.size() - start));
            found.clear();
            {
                db::Statement s = c.prepare("SELECT " + projection.selectList + kByIdentifiers);
                s.bindText(1, identifierArrayJSON(chunk));
                while (s.step()) {
                    auto [id, record] = decodeRow(s.row(), layout, c, library_.rootsCache());
                    found.insert_or_assign(id.rawValue, std::move(record));
                }
            }
            // A record asked for twice is handed out twice; ids that
            // ascend repeat none, so their records are handed over whole,
            // not copied.
            const bool ascending =
                std::adjacent_find(chunk.begin(), chunk.end(), [](RowID a, RowID b) {
                    // Equal neighbours count as not ascending, so 3, 3 is copied. So is 5, 3,
                    // which has no repeat, as this test looks at order only.
                    return b.rawValue <= a.rawValue;
                }) == chunk.end();
            for (RowID id : chunk) {
                auto it = found.find(id.rawValue);
                if (it == found.end()) continue;
                // Leaves the whole read, not just this chunk, so no later chunk is queried once
                // `body` returns false.
                if (!body(ascending ? std::move(it->second) : FileRecord(it->second))) return;
            }
        }
    });
}

// The result can be shorter than `ids`, since ids without a row add nothing; positions in the two
// then no longer match.
std::vector<FileRecord> Views::recordsWithColumns(std::span<const RowID> ids,
                                                  const std::vector<ColumnID>& columns) {
    std::vector<FileRecord> out;
    out.reserve(ids.size());
    forEachRecordByID(ids, columns, [&](FileRecord&& record) {
        out.push_back(std::move(record));
        return true;
    });
    return out;
}

// ---- Whole records by identifier, and every record of one list ----

std::vector<FileRecord> Views::records(std::span<const RowID> ids) {
    if (ids.empty()) return {};
    std::vector<RowID> ordered(ids.begin(), ids.end());
    return library_.performRead(
        [&](db::Connection& c) { return fetchRecords(c, ordered, library_.rootsCache()); });
}

std::optional<FileRecord> Views::record(RowID id) {
    std::vector<FileRecord> found = records(std::span<const RowID>(&id, 1));
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<FileRecord> Views::fetchListRecords(db::Connection& c, ListID list, RootsCache& roots) {
    ListRows::listInfo(c, list);
    return selectRecords(c, listRangeCondition(list), "id", {}, roots);
}

std::vector<FileRecord> Views::allRecords(ListID list) {
    return library_.performRead(
        [&](db::Connection& c) { return fetchListRecords(c, list, library_.rootsCache()); });
}

}  // namespace kel

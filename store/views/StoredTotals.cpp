// Counting a large list's rows for its totals reads every row; its writer
// already kept the same counts in the list's record. They equal the count
// when the writer saw every row (a finished or cancelled list: a failed batch
// makes the writer recount), the sizes are integers of 0 or more (the
// writer's saturating sum is then the exact sum or the limit) and the sum is
// below 2^53, where a count's sum of reals stops being exact.
#include "store/views/StoredTotals.h"

#include "store/format/CellCodec.h"
#include "store/format/ExactReal.h"
#include "store/library/PerListIndexes.h"
#include "store/types/ListStates.h"

namespace kel {

namespace {

// Whether no size of the list is below zero, told by the list's own size
// index without reading the rows; false when the list has none.
bool noNegativeSize(db::Connection& c, ListID list) {
    const std::string index = perListIndexName(list, 1);
    if (!c.fetchOne<int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
                             index))
        return false;
    try {
        db::Statement s = c.prepare("SELECT 1 FROM file INDEXED BY " + index + " WHERE " +
                                    listRangeCondition(list) + " AND c_size < 0 LIMIT 1");
        return !s.step();
    } catch (const db::DatabaseError&) {
        return false;  // an index of that name that can't answer
    }
}

}  // namespace

std::optional<ViewTotals> storedViewTotals(db::Connection& c, const ViewSpec& view,
                                           const ViewSQL& sql) {
    const std::string range = listRangeCondition(view.list);
    const bool wholeList = sql.condition == range;
    const bool filesOnly = sql.condition == range + " AND flags & 4 = 0";
    if (!wholeList && !filesOnly) return std::nullopt;

    int64_t rows = 0, folderRows = 0, bytes = 0;
    {
        db::Statement s = c.prepare(
            "SELECT state, file_count, folder_row_count, total_bytes, column_types FROM list "
            "WHERE id = ?");
        s.bindInt64(1, view.list.rawValue);
        if (!s.step()) return std::nullopt;
        db::Row row = s.row();
        if (row.int64(0) == int64_t(KelvaneInfo::State::scanning)) return std::nullopt;
        rows = row.int64(1);
        folderRows = row.int64(2);
        bytes = row.int64(3);
        const uint8_t sizeClasses = ColumnStorageClasses::fromBlob(row.blobView(4))[ColumnID::size];
        if ((sizeClasses & ~storage_class_bit::integer) != 0) return std::nullopt;
    }
    if (bytes < 0 || bytes >= kLargestExactReal || folderRows < 0 || folderRows > rows)
        return std::nullopt;
    if (!noNegativeSize(c, view.list)) return std::nullopt;

    if (filesOnly) return ViewTotals{rows - folderRows, 0, bytes};
    return ViewTotals{rows, folderRows, bytes};
}

}  // namespace kel

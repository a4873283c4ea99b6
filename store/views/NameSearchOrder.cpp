// A view that only a name search narrows, read from the full-text index of
// names alone. The store adds a row's name to that index in the transaction
// that writes the row and takes it out in the one that removes the row
// (removal, restore, deletion of the list), so the index's row ids inside
// the list's range are exactly the list's rows the search finds: the table
// need not be visited row by row to confirm them, which costs a seek into
// the whole table for every match.
#include "store/views/ViewOrder.h"

#include "store/types/ListStates.h"

namespace kel {

std::optional<std::vector<RowID>> nameSearchOrderedIDs(db::Connection& c, const ViewSpec& view,
                                                       const ViewSQL& sql) {
    // Unsorted and in one segment: the view's order is row id order.
    if (!view.sort.empty() || view.foldersFirst) return std::nullopt;
    const std::string searchOnly =
        listRangeCondition(view.list) + " AND " + std::string(kNameSearchClause);
    if (sql.condition != searchOnly || sql.arguments.size() != 1) return std::nullopt;
    db::Statement s = c.prepare(
        "SELECT rowid FROM file_fts WHERE file_fts MATCH ? AND rowid >= ? AND rowid <= ? "
        "ORDER BY rowid");
    db::bindValues(s, sql.arguments);
    s.bindInt64(2, listLowerBound(view.list));
    s.bindInt64(3, listUpperBound(view.list));
    std::vector<RowID> out;
    while (s.step()) out.emplace_back(s.row().int64(0));
    return out;
}

}  // namespace kel

// The duplicateGroup column: the one metadata column a scan never fills.
// The duplicate finder writes a group number into each copy it found, so
// the table shows which copies belong together and the duplicates-only
// filter ("c_duplicateGroup IS NOT NULL") can select them. Storing groups
// also records in each list's column types that the column now holds
// integers, so comparisons on it keep running in SQL.
#include <set>
#include <string>

#include "store/format/CellCodec.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/ViewSQL.h"

namespace kel {

void Views::storeDuplicateGroups(const std::map<RowID, std::optional<int64_t>>& groups) {
    if (groups.empty()) return;
    library_.performWrite([&](db::Connection& c) {
        std::set<ListID> lists;
        {
            db::StatementLease update =
                c.cached("UPDATE file SET c_duplicateGroup = ? WHERE id = ?");
            for (const auto& [row, group] : groups) {
                update->reset();
                update->bindAll(group, row.rawValue);
                update->run();
                lists.insert(row.list());
            }
        }
        for (ListID list : lists) {
            // Also a group of none: the column then holds integers or
            // nothing, which SQL compares as integers either way.
            ColumnStorageClasses types = columnTypes(c, list);
            types.record(ColumnID::duplicateGroup, storage_class_bit::integer);
            c.run("UPDATE list SET column_types = ? WHERE id = ?", types.blob(), list.rawValue);
        }
    });
}

void Views::clearDuplicateGroups(ListID list) {
    library_.performWrite([&](db::Connection& c) {
        c.prepare("UPDATE file SET c_duplicateGroup = NULL WHERE " + listRangeCondition(list))
            .run();
    });
}

}  // namespace kel

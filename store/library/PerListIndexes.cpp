#include "store/library/PerListIndexes.h"

#include <iterator>
#include <string>

#include "store/types/ListStates.h"

namespace kel {

namespace {

// The first three are the sorted views' indexes every indexed list has;
// the others came later and reach older lists through a migration
// (kFirstViewIndex on). Their columns serve whole reads from the index
// alone: sizes largest first with equal sizes in id order, the narrow
// columns that filters, kind counts, totals and folder matches read, and a
// folder's own files for its totals.
constexpr const char* kIndexWords[] = {"namekey", "size", "date", "sizedown", "attrs", "infolder"};
constexpr const char* kIndexColumns[] = {"name_key",
                                         "c_size",
                                         "c_date",
                                         "c_size DESC",
                                         "kind, c_size, flags, c_date, folder_id",
                                         "folder_id, kind, c_size, c_date, flags"};
static_assert(std::size(kIndexWords) == size_t(kPerListIndexCount));
static_assert(std::size(kIndexColumns) == size_t(kPerListIndexCount));

}  // namespace

void makePerListIndexes(db::Connection& c, ListID list, int first) {
    for (int i = first; i < kPerListIndexCount; ++i) c.execute(perListIndexStatement(list, i));
    // Statistics from a sample of each new index only, not the whole library.
    c.execute("PRAGMA analysis_limit = 1000");
    for (int i = first; i < kPerListIndexCount; ++i)
        c.execute("ANALYZE " + perListIndexName(list, i));
}

std::string perListIndexName(ListID list, int which) {
    return "file_" + std::string(kIndexWords[which]) + "_L" + std::to_string(list.rawValue);
}

std::string perListIndexStatement(ListID list, int which) {
    return "CREATE INDEX IF NOT EXISTS " + perListIndexName(list, which) + " ON file(" +
           kIndexColumns[which] + ") WHERE " + listRangeCondition(list);
}

}  // namespace kel

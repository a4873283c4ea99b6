/*
 * Creates the partial (inode, vol) index of snapshot lists, one by one or across the library, with
 * a single query deciding which lists qualify.
 */
#include "store/library/IdentityIndex.h"

#include <vector>

#include "store/types/ListStates.h"

namespace kel {

namespace {

// Finished (1) and cancelled (2) scans hold all the rows they will ever have.
constexpr const char* kCompleteSnapshots =
    "SELECT id FROM list WHERE tracked_folder_id IS NOT NULL AND state IN (1, 2)";

}  // namespace

std::string identityIndexName(ListID list) {
    return "file_ident_L" + std::to_string(list.rawValue);
}

void createIdentityIndex(db::Connection& c, ListID list) {
    c.execute("CREATE INDEX IF NOT EXISTS " + identityIndexName(list) +
              " ON file(inode, vol) WHERE " + listRangeCondition(list));
}

void indexSnapshotIdentities(db::Connection& c, ListID list) {
    static const std::string sql = std::string(kCompleteSnapshots) + " AND id = ?";
    // No row comes back for an unknown list or an unfinished scan, and then nothing is created.
    if (c.fetchOne<int64_t>(sql, list.rawValue)) createIdentityIndex(c, list);
}

void indexAllSnapshotIdentities(db::Connection& c) {
    // IF NOT EXISTS passes over lists already indexed, so a repeat changes nothing.
    for (int64_t id : c.fetchColumn<int64_t>(kCompleteSnapshots))
        createIdentityIndex(c, ListID(id));
}

}  // namespace kel

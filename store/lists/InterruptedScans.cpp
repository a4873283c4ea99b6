// The clean-up of lists an interrupted writer left scanning.
#include <string>

#include "store/lists/Lists.h"
#include "store/types/ListStates.h"

namespace kel {

namespace {

constexpr int64_t kPurgeBatchSize = 8000;

}  // namespace

std::vector<ListID> Lists::discardInterruptedScans() {
    static const std::string select =
        "SELECT id FROM list WHERE saved = 0 AND state = " + std::to_string(kListStateScanning);
    // Clearing the folder link along with the state takes the list out of lookups by tracked
    // folder at once, before its rows are purged.
    static const std::string mark = "UPDATE list SET state = " + std::to_string(kListStateDeleted) +
                                    ", tracked_folder_id = NULL WHERE id = ?";
    static const std::string settleSaved =
        "UPDATE list SET state = " + std::to_string(kListStateCancelled) +
        ", finished = ? WHERE saved = 1 AND state = " + std::to_string(kListStateScanning);
    std::vector<ListID> interrupted = library_.performWrite([&](db::Connection& c) {
        std::vector<ListID> ids;
        {
            // The lease ends with this block, so the select is finished before the updates below
            // change the state it filters on.
            db::StatementLease s = c.cached(select);
            while (s.step()) ids.emplace_back(s.row().int64(0));
        }
        for (ListID id : ids) c.run(mark, id.rawValue);
        // Saved lists are settled in the same write, even when no unsaved one was found; they are
        // not among the returned ids.
        c.run(settleSaved, TimePoint::now().referenceSeconds());
        return ids;
    });
    if (interrupted.empty()) return interrupted;
    // Done after the write has returned, so a failed write evicts nothing.
    for (ListID id : interrupted) library_.rootsCache().remove(id);
    try {
        purgeDeletedLists(kPurgeBatchSize);
    } catch (const std::exception&) {
        // Marked lists are never served; a later purge removes them.
    }
    return interrupted;
}

}  // namespace kel

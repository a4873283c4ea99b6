// Deleting a tracked folder, keeping its scans as saved plain lists or
// marking them for the background purge.
#include "store/history/History.h"
#include "store/history/TrackedFolder.h"
#include "store/types/HistoryError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"

namespace kel {

std::vector<ListID> History::deleteTrackedFolder(TrackedFolderID folder, bool deleteScans,
                                                 bool startPurge) {
    static const std::string deleted = std::to_string(kListStateDeleted);
    static const std::string selectScans =
        "SELECT id FROM list WHERE tracked_folder_id = ? AND state <> " + deleted;
    // Also reaches lists already marked as deleted, to clear their link; the SELECT leaves those
    // out, so only newly marked ids are returned.
    static const std::string markScans = "UPDATE list SET state = " + deleted +
                                         ", tracked_folder_id = NULL WHERE tracked_folder_id = ?";
    std::vector<ListID> marked = library_.performWrite([&](db::Connection& c) {
        fetchTrackedFolder(c, folder);
        std::vector<ListID> ids;
        if (deleteScans) {
            // The ids must be read before the marking, which clears the column this query selects
            // by.
            for (int64_t id : c.fetchColumn<int64_t>(selectScans, folder.rawValue))
                ids.push_back(ListID(id));
            c.run(markScans, folder.rawValue);
        } else {
            // The saved flag also exempts these scans from retention should they join a folder
            // again.
            c.run("UPDATE list SET saved = 1, tracked_folder_id = NULL WHERE tracked_folder_id = ?",
                  folder.rawValue);
        }
        // Last, once no list refers to the folder any more.
        c.run("DELETE FROM tracked_folder WHERE id = ?", folder.rawValue);
        return ids;
    });
    // Runs after the write has returned. When the scans are kept, the vector is empty and nothing
    // is handed over.
    if (!marked.empty()) deleteLists_(marked, startPurge);
    return marked;
}

}  // namespace kel

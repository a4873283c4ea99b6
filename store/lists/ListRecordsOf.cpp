// The records of a few lists, read as Lists::all() reads every list.
#include <string>

#include "store/library/ListRows.h"
#include "store/lists/Lists.h"
#include "store/types/ListStates.h"

namespace kel {

std::vector<KelvaneInfo> Lists::recordsOf(const std::set<ListID>& lists,
                                          std::optional<TrackedFolderID> folder) {
    if (lists.empty() && !folder) return {};
    // The ids are integers the store handed out: written into the text, so
    // that any number of them is one statement.
    std::string chosen;
    for (ListID list : lists) {
        if (!chosen.empty()) chosen += ", ";
        chosen += std::to_string(list.rawValue);
    }
    std::string which;
    if (!chosen.empty()) which = "id IN (" + chosen + ")";
    if (folder) {
        if (!which.empty()) which += " OR ";
        which += "tracked_folder_id = " + std::to_string(folder->rawValue);
    }
    const std::string sql = ListRows::listColumnsSelect() + " WHERE state <> " +
                            std::to_string(kListStateDeleted) + " AND (" + which +
                            ") ORDER BY created DESC, id DESC";
    return library_.performRead([&](db::Connection& c) {
        std::vector<KelvaneInfo> out;
        // Prepared once: the text changes with the lists, and would only
        // crowd the connection's cache.
        db::Statement s = c.prepare(sql);
        while (s.step()) out.push_back(ListRows::decodeListRow(s.row()));
        return out;
    });
}

}  // namespace kel

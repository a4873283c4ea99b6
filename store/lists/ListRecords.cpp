// The lists' operations on list rows: reading lists, renaming, keeping,
// making a new list's writer, and the ways a list goes away (at once,
// marked for the background purge, and the start-up clean-up).
#include <string>

#include "model/Json.h"
#include "model/TimePoint.h"
#include "store/format/CellCodec.h"
#include "store/library/BackgroundPurge.h"
#include "store/library/ListRows.h"
#include "store/lists/Lists.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"

namespace kel {

namespace {

const std::string kListsDeletedState = std::to_string(kListStateDeleted);

}  // namespace

std::vector<KelvaneInfo> Lists::all() {
    static const std::string sql = ListRows::listColumnsSelect() + " WHERE state <> " +
                                   kListsDeletedState + " ORDER BY created DESC, id DESC";
    return library_.performRead([](db::Connection& c) {
        std::vector<KelvaneInfo> out;
        db::StatementLease s = c.cached(sql);
        while (s.step()) out.push_back(ListRows::decodeListRow(s.row()));
        return out;
    });
}

KelvaneInfo Lists::info(ListID list) {
    return library_.performRead([&](db::Connection& c) { return ListRows::listInfo(c, list); });
}

void Lists::rename(ListID list, const std::string& name) {
    library_.performWrite([&](db::Connection& c) {
        // A list being deleted counts as not found.
        static const std::string sql =
            "UPDATE list SET name = ? WHERE id = ? AND state <> " + kListsDeletedState;
        c.run(sql, name, list.rawValue);
        if (c.changes() == 0) throw FileStoreError::listNotFound(list);
    });
}

void Lists::setSaved(ListID list, bool saved) {
    library_.performWrite([&](db::Connection& c) {
        static const std::string sql =
            "UPDATE list SET saved = ? WHERE id = ? AND state <> " + kListsDeletedState;
        c.run(sql, int64_t(saved ? 1 : 0), list.rawValue);
        if (c.changes() == 0) throw FileStoreError::listNotFound(list);
    });
}

void Lists::discardList(ListID list) {
    library_.performWrite([&](db::Connection& c) { deleteListsNow(c, {list}); });
    library_.rootsCache().remove(list);
}

void Lists::deleteList(ListID list) {
    static const std::string exists =
        "SELECT 1 FROM list WHERE id = ? AND state <> " + kListsDeletedState;
    static const std::string mark =
        "UPDATE list SET state = " + kListsDeletedState + ", tracked_folder_id = NULL WHERE id = ?";
    library_.performWrite([&](db::Connection& c) {
        if (!c.fetchOne<int64_t>(exists, list.rawValue)) throw FileStoreError::listNotFound(list);
        c.run(mark, list.rawValue);
    });
    scheduleListDeletion({list}, true);
}

std::unique_ptr<ListWriter> Lists::makeListWriter(const std::string& name,
                                                  const std::optional<ScanProfile>& profile,
                                                  const std::vector<FilePath>& roots,
                                                  const std::optional<Json>& query,
                                                  const std::optional<std::string>& generator,
                                                  TimePoint created) {
    // A list cancelled without its rows goes at once, or, when that write
    // fails, is marked for the purge: the writer keeps what that takes.
    ListWriter::Removal removal;
    removal.now = [](db::Connection& c, ListID list) { deleteListsNow(c, {list}); };
    removal.later = [library = library_.shared_from_this(), purge = purge_.shared_from_this()](
                        ListID list) { Lists(*library, *purge).deleteList(list); };
    return ListWriter::make(library_.shared_from_this(), std::move(removal), name, profile, roots,
                            query, generator, created);
}

std::vector<ListID> Lists::discardUnsavedLists(const std::set<ListID>& keep, bool purge) {
    static const std::string select = "SELECT id, state FROM list WHERE saved = 0 AND state <> " +
                                      kListsDeletedState +
                                      "\n  AND (tracked_folder_id IS NULL OR state = 0)";
    static const std::string mark =
        "UPDATE list SET state = " + kListsDeletedState + " WHERE id = ?";
    // A saved list still in the scanning state was interrupted (no scan runs
    // while the library is being opened): it stays, but as cancelled, so
    // nothing takes it for a live scan.
    static const std::string settleSaved =
        "UPDATE list SET state = " + std::to_string(kListStateCancelled) +
        ", finished = ? WHERE saved = 1 AND state = 0";
    std::vector<ListID> marked = library_.performWrite([&](db::Connection& c) {
        std::vector<ListID> ids;
        {
            db::StatementLease s = c.cached(select);
            while (s.step()) {
                ListID id(s.row().int64(0));
                bool interrupted = s.row().int64(1) == kListStateScanning;
                if (!interrupted && keep.count(id)) continue;
                ids.push_back(id);
            }
        }
        for (ListID id : ids) c.run(mark, id.rawValue);
        c.run(settleSaved, TimePoint::now().referenceSeconds());
        return ids;
    });
    scheduleListDeletion(marked, purge);
    return marked;
}

}  // namespace kel

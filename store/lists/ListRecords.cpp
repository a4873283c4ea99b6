// The store's operations on list rows: reading lists, renaming, keeping,
// and the ways a list goes away (at once, marked for the background purge,
// and the start-up clean-up), and the stored column types of a list.
#include <string>

#include "model/Json.h"
#include "model/TimePoint.h"
#include "store/FileStore.h"
#include "store/format/CellCodec.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

const std::string kListsDeletedState = std::to_string(kListStateDeleted);

}  // namespace

std::vector<KelvaneInfo> FileStore::lists() {
    static const std::string sql = ListRows::listColumnsSelect() + " WHERE state <> " +
                                   kListsDeletedState + " ORDER BY created DESC, id DESC";
    return performRead([](db::Connection& c) {
        std::vector<KelvaneInfo> out;
        db::StatementLease s = c.cached(sql);
        while (s.step()) out.push_back(ListRows::decodeListRow(s.row()));
        return out;
    });
}

KelvaneInfo FileStore::info(ListID list) {
    return performRead([&](db::Connection& c) { return ListRows::listInfo(c, list); });
}

void FileStore::rename(ListID list, const std::string& name) {
    performWrite([&](db::Connection& c) {
        // A list being deleted counts as not found.
        static const std::string sql =
            "UPDATE list SET name = ? WHERE id = ? AND state <> " + kListsDeletedState;
        c.run(sql, name, list.rawValue);
        if (c.changes() == 0) throw FileStoreError::listNotFound(list);
    });
}

void FileStore::setSaved(ListID list, bool saved) {
    performWrite([&](db::Connection& c) {
        static const std::string sql =
            "UPDATE list SET saved = ? WHERE id = ? AND state <> " + kListsDeletedState;
        c.run(sql, int64_t(saved ? 1 : 0), list.rawValue);
        if (c.changes() == 0) throw FileStoreError::listNotFound(list);
    });
}

void FileStore::discardList(ListID list) {
    performWrite([&](db::Connection& c) { deleteListsNow(c, {list}); });
    roots_.remove(list);
}

void FileStore::deleteList(ListID list) {
    static const std::string exists =
        "SELECT 1 FROM list WHERE id = ? AND state <> " + kListsDeletedState;
    static const std::string mark =
        "UPDATE list SET state = " + kListsDeletedState + ", tracked_folder_id = NULL WHERE id = ?";
    performWrite([&](db::Connection& c) {
        if (!c.fetchOne<int64_t>(exists, list.rawValue)) throw FileStoreError::listNotFound(list);
        c.run(mark, list.rawValue);
    });
    scheduleListDeletion({list}, true);
}

std::vector<ListID> FileStore::discardUnsavedLists(const std::set<ListID>& keep, bool purge) {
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
    std::vector<ListID> marked = performWrite([&](db::Connection& c) {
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

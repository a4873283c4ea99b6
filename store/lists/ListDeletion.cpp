// Deleting lists: at once inside the caller's write, or marked first and
// then purged in batches, each batch its own write so that a running scan's
// writes go on between them. The full-text tables index `file` as external
// content, so their entries are removed with the 'delete' command while the
// rows still exist, or the tables are rebuilt afterwards.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "model/Text.h"
#include "store/folders/FolderExtremes.h"
#include "store/library/BackgroundPurge.h"
#include "store/lists/Lists.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/StoredAttributes.h"
#include "store/views/StoredNames.h"
#include "store/views/StoredPathOrder.h"
#include "store/views/StoredViewOrders.h"

namespace kel {

namespace {

// file_tri may not exist, so it is looked up on the connection in use. Code here that deletes file
// rows goes through this list, or entries would outlive their rows.
std::vector<std::string> fullTextTables(db::Connection& c) {
    std::vector<std::string> tables{"file_fts"};
    if (c.tableExists("file_tri")) tables.push_back("file_tri");
    return tables;
}

// For file_fts this builds INSERT INTO file_fts(file_fts, rowid, c_name) SELECT 'delete', id,
// c_name: the column named like the table carries the command. The index needs the same c_name it
// was given, so this must run before the rows change or go.
std::string fullTextDeleteSQL(const std::string& table, const std::string& condition) {
    return "INSERT INTO " + table + "(" + table +
           ", rowid, c_name) SELECT 'delete', id, c_name FROM file WHERE " + condition;
}

std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char ch : name) {
        if (ch == '"') out.push_back('"');
        out.push_back(ch);
    }
    out.push_back('"');
    return out;
}

}  // namespace

std::optional<int64_t> Lists::listOfIndexName(std::string_view name) {
    size_t at = name.rfind("_L");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = name.substr(at + 2);
    std::string_view digits = rest;
    // One sign may precede the digits and nothing may follow them, so file_size_L and
    // file_size_L12b both give nothing. A plus is dropped before parsing, while a minus stays in
    // the text.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    return parseInt64(rest);
}

std::vector<std::pair<std::string, int64_t>> Lists::perListIndexes(db::Connection& c) {
    std::vector<std::pair<std::string, int64_t>> out;
    // The pattern only narrows the search: its escaped underscores match literally, but LIKE
    // ignores ASCII case and takes anything after _L, so listOfIndexName decides.
    std::vector<std::string> names = c.fetchColumn<std::string>(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'file\\_%\\_L%' ESCAPE "
        "'\\'");
    for (std::string& name : names) {
        if (std::optional<int64_t> list = listOfIndexName(name))
            out.emplace_back(std::move(name), *list);
    }
    return out;
}

void Lists::dropListIndexes(ListID list, db::Connection& c) {
    // The names are all read before the first DROP, so no statement is reading sqlite_master while
    // the schema changes.
    for (const auto& [name, owner] : perListIndexes(c)) {
        if (owner == list.rawValue) c.execute("DROP INDEX " + quotedIdentifier(name));
    }
}

void Lists::dropOrphanListIndexes(db::Connection& c) {
    std::vector<int64_t> ids = c.fetchColumn<int64_t>("SELECT id FROM list");
    std::unordered_set<int64_t> lists(ids.begin(), ids.end());
    // A list marked as deleted still has its row, so its indexes don't count as orphans; its own
    // purge drops them.
    for (const auto& [name, owner] : perListIndexes(c)) {
        if (!lists.count(owner)) c.execute("DROP INDEX " + quotedIdentifier(name));
    }
}

std::optional<ListID> Lists::nextDeletedList(db::Connection& c) {
    static const std::string sql =
        "SELECT id FROM list WHERE state = " + std::to_string(kListStateDeleted) +
        " ORDER BY id LIMIT 1";
    std::optional<int64_t> id = c.fetchOne<int64_t>(sql);
    if (!id) return std::nullopt;
    return ListID(*id);
}

void Lists::deleteListsNow(db::Connection& c, const std::vector<ListID>& lists) {
    static const std::string countSQL = "SELECT file_count FROM list WHERE id = ? AND state <> " +
                                        std::to_string(kListStateDeleted);
    double deleted = 0;
    // Every list is checked before the first row is deleted, so a missing one throws with nothing
    // changed.
    for (ListID list : lists) {
        std::optional<int64_t> count = c.fetchOne<int64_t>(countSQL, list.rawValue);
        if (!count) throw FileStoreError::listNotFound(list);
        deleted += double(*count);
    }
    double total = c.fetchOne<double>("SELECT total(file_count) FROM list").value_or(0);
    double remaining = total - deleted;
    // Removing entries costs by the rows deleted, a rebuild by the rows left. Of 1000 rows,
    // deleting 600 leaves 400, and 800 >= 600 removes entry by entry; deleting 700 leaves 300, and
    // 600 < 700 means one rebuild at the end.
    bool entryByEntry = 2 * remaining >= deleted;
    std::vector<std::string> tables = fullTextTables(c);
    for (ListID list : lists) {
        std::string condition = listRangeCondition(list);
        // Dropped first, so that deleting the rows has no per-list index to maintain.
        dropListIndexes(list, c);
        if (entryByEntry) {
            for (const std::string& t : tables) c.execute(fullTextDeleteSQL(t, condition));
        }
        c.execute("DELETE FROM file WHERE " + condition);
        c.run("DELETE FROM folder WHERE list_id = ?", list.rawValue);
        forgetPathOrder(c, list);
        forgetViewOrders(c, list);
        forgetFolderExtremes(c, list);
        forgetNames(c, list);
        forgetAttributes(c, list);
        c.run("DELETE FROM list WHERE id = ?", list.rawValue);
    }
    // A rebuild reads the file rows that are left, so it has to wait until all the lists are gone.
    if (!entryByEntry) {
        for (const std::string& t : tables)
            c.execute("INSERT INTO " + t + "(" + t + ") VALUES ('rebuild')");
    }
}

namespace {

// Runs the purge of one list; `stop` (may be null) is looked at between
// batches so that a store being released does not wait for a long purge.
void purgeOne(Library& library, ListID list, int64_t batchSize, const std::atomic<bool>* stop) {
    const int64_t lo = listLowerBound(list);
    const int64_t hi = listUpperBound(list);
    const int64_t batch = std::max<int64_t>(1, batchSize);
    auto stopped = [&] { return stop && stop->load(); };

    int64_t cursor = lo;
    while (cursor <= hi && !stopped()) {
        bool more = library.performWrite([&](db::Connection& c) {
            // Jumping to the first id that still exists skips gaps, and lets a purge that was
            // stopped earlier pass over what is already gone.
            std::optional<int64_t> first = c.fetchOne<int64_t>(
                "SELECT id FROM file WHERE id BETWEEN ? AND ? ORDER BY id LIMIT 1", cursor, hi);
            if (!first) return false;
            // The batch counts ids, not rows: with a first id of 5000 and a batch of 8000 it
            // covers 5000 to 12999, or up to hi if that is lower, and the cursor moves to 13000.
            int64_t end = std::min(hi, *first + batch - 1);
            std::string condition =
                "id BETWEEN " + std::to_string(*first) + " AND " + std::to_string(end);
            for (const std::string& t : fullTextTables(c))
                c.execute(fullTextDeleteSQL(t, condition));
            c.execute("DELETE FROM file WHERE " + condition);
            cursor = end + 1;
            return true;
        });
        if (!more) break;
    }

    const int64_t folderBatch = std::max<int64_t>(1, batch / 4);
    cursor = lo;
    while (cursor <= hi && !stopped()) {
        bool more = library.performWrite([&](db::Connection& c) {
            std::optional<int64_t> first = c.fetchOne<int64_t>(
                "SELECT id FROM folder WHERE id BETWEEN ? AND ? ORDER BY id LIMIT 1", cursor, hi);
            if (!first) return false;
            int64_t end = std::min(hi, *first + folderBatch - 1);
            c.run("DELETE FROM folder WHERE id BETWEEN ? AND ?", *first, end);
            cursor = end + 1;
            return true;
        });
        if (!more) break;
    }
    // Stopping here leaves the list row marked, so nextDeletedList finds it again and a later
    // purge goes on with the remaining rows.
    if (stopped()) return;

    library.performWrite([&](db::Connection& c) {
        // Chosen by list_id, this also takes any folder row whose id the range above did not
        // reach.
        c.run("DELETE FROM folder WHERE list_id = ?", list.rawValue);
        Lists::dropListIndexes(list, c);
        forgetPathOrder(c, list);
        forgetViewOrders(c, list);
        forgetFolderExtremes(c, list);
        forgetNames(c, list);
        forgetAttributes(c, list);
        // The list row goes last, in the same write as its side data: as long as it exists, the
        // purge can be repeated.
        c.run("DELETE FROM list WHERE id = ?", list.rawValue);
    });
    library.rootsCache().remove(list);
}

void purgeAll(Library& library, int64_t batchSize, const std::atomic<bool>* stop) {
    library.performWrite([](db::Connection& c) { Lists::dropOrphanListIndexes(c); });
    const int64_t batch = std::max<int64_t>(1, batchSize);
    while (!(stop && stop->load())) {
        // Each finished purge removes the row this looks for, so the loop moves to the next list
        // and ends when none is marked.
        std::optional<ListID> next =
            library.performWrite([](db::Connection& c) { return Lists::nextDeletedList(c); });
        if (!next) return;
        purgeOne(library, *next, batch, stop);
    }
}

}  // namespace

// The list's state is not looked at: the given list is purged whether it was marked or not.
void Lists::purgeList(ListID list, int64_t batchSize) {
    purgeOne(library_, list, batchSize, nullptr);
}

void Lists::purgeDeletedLists(int64_t batchSize) {
    purgeAll(library_, batchSize, nullptr);
}

void Lists::purgeInBackground(Library& library, const std::atomic<bool>& stop) {
    purgeAll(library, 8000, &stop);
}

void Lists::scheduleListDeletion() {
    purge_.schedule();
}

void Lists::scheduleListDeletion(const std::vector<ListID>& lists, bool startPurge) {
    if (lists.empty()) return;
    // Evicted even when no purge is to start, since the lists are already marked.
    for (ListID list : lists) library_.rootsCache().remove(list);
    if (startPurge) scheduleListDeletion();
}

void Lists::waitForBackgroundPurge() {
    purge_.wait();
}

}  // namespace kel

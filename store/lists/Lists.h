// The stored lists as lists: reading their records (all of them, one, a
// few), renaming and keeping them, making the writer of a new one
// (store/write/ListWriter.h), the ways a list goes away (at once, marked
// for the background purge, the start-up clean-ups), lists made from rows
// the library holds, list documents in and out, and taking rows out of
// lists and putting them back. The members taking a connection run inside
// the caller's read or write; the others are one read or one write each,
// routed as Library reads and writes, unless they say otherwise.
//
// Threading: any thread; it holds nothing but the library and the store's
// background purge (store/library/BackgroundPurge.h), which guard
// themselves. Errors: FileStoreError (listNotFound where a list is missing
// or being deleted, notAPlainList, the writer's errors), and the
// database's errors.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/db/Connection.h"
#include "store/library/Library.h"
#include "store/types/StoreTypes.h"

namespace kel {

class BackgroundPurge;
struct FileQuery;
struct KelvaneDocument;
class ListWriter;
struct RemovedRows;
struct ViewSpec;

class Lists {
  public:
    Lists(Library& library, BackgroundPurge& purge) : library_(library), purge_(purge) {}

    // ---- List records (ListRecords.cpp, ListRecordsOf.cpp; the writer in
    // store/write/) ----

    // All lists not being deleted, newest first (equal dates: highest id first).
    std::vector<KelvaneInfo> all();
    // The records of `lists` and of every list of `folder`, those not being
    // deleted, in all() order: what a reload reads again after writes that
    // touched only those lists (a scan's own list, the lists of its tracked
    // folder), so that it never decodes the whole library for them. A list
    // of `lists` that is gone or being deleted has no record.
    std::vector<KelvaneInfo> recordsOf(const std::set<ListID>& lists,
                                       std::optional<TrackedFolderID> folder);
    KelvaneInfo info(ListID list);
    void rename(ListID list, const std::string& name);
    void setSaved(ListID list, bool saved);
    // Deletes the list now, in one write, with everything it holds.
    void discardList(ListID list);
    // Marks the list as being deleted and starts the background purge.
    void deleteList(ListID list);
    // The start-up clean-up, run before any scan starts: marks every unsaved
    // plain list and every unsaved interrupted scan of a tracked folder,
    // except those in `keep` (a list left scanning is never kept, and a saved
    // one becomes cancelled). Returns the marked lists. Callers compute
    // `keep` from all() and do not run the clean-up when that read failed.
    std::vector<ListID> discardUnsavedLists(const std::set<ListID>& keep, bool purge);
    // Lists left in the scanning state by a writer that died (killed, its
    // terminal closed, a full disk at commit) (InterruptedScans.cpp). Only
    // the holder of the library's writer lock may call this: holding it, it
    // knows that no other writer runs, so every list still scanning is an
    // interrupted one. Deletes every unsaved one (marked first in one write,
    // then purged on the calling thread; a purge that fails is left to a
    // later one, the lists staying marked, so no view serves them) and
    // settles every saved one as cancelled. Returns the lists deleted.
    std::vector<ListID> discardInterruptedScans();

    // Makes the writer of a new list (the list row is inserted at once).
    // The writer shares the library and the background purge.
    std::unique_ptr<ListWriter> makeListWriter(const std::string& name,
                                               const std::optional<ScanProfile>& profile,
                                               const std::vector<FilePath>& roots,
                                               const std::optional<Json>& query,
                                               const std::optional<std::string>& generator,
                                               TimePoint created);

    // ---- Deleting (ListDeletion.cpp) ----

    // Purges every list marked for deletion before returning; the first
    // error is thrown and the rest is left for a later purge.
    void purgeDeletedLists(int64_t batchSize);
    void purgeList(ListID list, int64_t batchSize);
    // The store's background purge runs this: every marked list, looking
    // at `stop` between batches.
    static void purgeInBackground(Library& library, const std::atomic<bool>& stop);
    static std::optional<ListID> nextDeletedList(db::Connection& c);
    // Inside the caller's write: all given lists or none.
    static void deleteListsNow(db::Connection& c, const std::vector<ListID>& lists);
    static std::vector<std::pair<std::string, int64_t>> perListIndexes(db::Connection& c);
    static void dropListIndexes(ListID list, db::Connection& c);
    static void dropOrphanListIndexes(db::Connection& c);
    // The list's index in per-list index names ("file_size_L12" → 12).
    static std::optional<int64_t> listOfIndexName(std::string_view name);

    // Starts (or nudges) the background purge of marked lists.
    void scheduleListDeletion();
    // Evicts the given lists from the caches and, when asked and there is at
    // least one, starts the background purge. Nothing happens for no lists.
    void scheduleListDeletion(const std::vector<ListID>& lists, bool startPurge);
    // Waits until no background purge is pending or running (tests, quit).
    void waitForBackgroundPurge();

    // ---- Lists made from rows, list documents (ListsFromRows.cpp,
    // DocumentImport.cpp, DocumentExport.cpp) ----
    // (model/ListDocument.h defines the document; callers of document()
    // include store/views/ViewSpec.h.)

    // Saves the chosen rows of `list` (with everything below chosen folders
    // when asked) as a new saved list with the source's profile and
    // generator, the source's roots that hold the rows, and `query` (an
    // empty query when none is given). Returns the new list.
    ListID makeList(const std::string& name, ListID list, std::span<const RowID> rows,
                    const std::optional<FileQuery>& query, bool includeFolderContents,
                    int64_t batchSize);
    // Adds the chosen rows of `source` whose paths `target` does not hold
    // yet. The target is never changed in place: a new list with its rows,
    // name, settings and saved state followed by the added rows replaces
    // it, and the old one is deleted only after the new one is complete.
    // Returns the new list, or `target` itself when nothing was added.
    // notAPlainList when the target is a folder's scan or isn't finished.
    ListID addRecords(std::span<const RowID> rows, ListID source, ListID target,
                      bool includeFolderContents, int64_t batchSize);
    // The records of the chosen rows that belong to `list` (each once, with
    // the rows below chosen folders that are not packages when asked), by
    // ascending record number; rows that no longer exist are left out.
    std::vector<FileRecord> recordsForRows(ListID list, std::span<const RowID> rows,
                                           bool includeFolderContents);
    // The roots, in their order, that are the scan root of some record.
    static std::vector<FilePath> rootsHolding(const std::vector<FileRecord>& records,
                                              const std::vector<FilePath>& roots);

    // Writes the document's items as a new list (named `name`, else after
    // its first root, else "Imported") in writes of `batchSize` records (1
    // when below 1). A document whose items leave their roots is refused
    // before anything is written; any later failure removes the half-written
    // list and passes the error on.
    ListID importDocument(const KelvaneDocument& document, const std::optional<std::string>& name,
                          int64_t batchSize);
    // The list (every row, folder rows included) or one view of it (its
    // rows in its order) as a document with the list's roots, profile,
    // query and creation date; the generator given, else the list's.
    // std::invalid_argument for a view of another list.
    KelvaneDocument document(ListID list, const std::optional<ViewSpec>& view,
                             const std::optional<std::string>& generator);

    // ---- Removing rows (RowRemoval.cpp) ----
    // Each write is one write transaction, all or nothing.

    // Removes rows of one or more lists from the library (files on disk
    // are untouched), keeping the name indexes, folder links, list counts
    // and folder totals right. A list that is missing or being deleted
    // fails the whole call with listNotFound. Ids without a row are ignored.
    void removeRecords(std::span<const RowID> ids);
    // The same, handing back the removed rows whole for restoreRemovedRows
    // (undo); capturing again with the same ids is the redo. Rows are
    // captured in one read and removed in the next write.
    RemovedRows captureRemovedRows(std::span<const RowID> ids);
    // Puts removed rows back. Only rows whose id is free are inserted, and
    // only those are indexed and relinked; a list that is missing or being
    // deleted fails the whole call with listNotFound.
    void restoreRemovedRows(const RemovedRows& removed);
    // The steps of both, inside the caller's write.
    static void removeRows(db::Connection& c, const std::map<ListID, std::vector<RowID>>& groups);
    static void restoreRows(db::Connection& c, const RemovedRows& removed,
                            const std::set<ListID>& lists);
    // file_count, folder_row_count and total_bytes from the list's rows.
    static void recountList(db::Connection& c, ListID list);

  private:
    Library& library_;
    BackgroundPurge& purge_;
};

}  // namespace kel

// The reads of stored lists through views: a view (store/views/ViewSpec.h:
// a list, a filter, a scope, a sort) compiled to SQL with kel_leaf for the
// tests SQL can't make, its ids in order and totals, records by identifier,
// pages and streams of records, query reads, kind counts, the duplicate
// search's candidates and stored groups, the outline's children, the
// folders holding matches and the largest folders. Each read not bound to a
// connection is one read of the library (routed as Library reads), so what
// it reports comes from one snapshot; the members taking a connection run
// inside the caller's read.
//
// Threading: any thread; it holds nothing but the library, which guards
// itself. Errors: FileStoreError (listNotFound, folderNotFound),
// CancellationError for a cancelled read, and the database's errors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/Cancellation.h"
#include "store/db/Connection.h"
#include "store/library/Library.h"
#include "store/types/StoreTypes.h"

namespace kel {

namespace db {
class Value;
}  // namespace db

class Calendar;
class ColumnStorageClasses;
struct FileQuery;
class PageReader;
struct RecordColumns;
class RecordStream;
struct ViewSpec;
struct ViewSQL;

class Views {
  public:
    explicit Views(Library& library) : library_(library) {}

    // The storage classes of each stored column of a list (list.column_types,
    // padded with "unknown"); listNotFound when the list has no row. A list
    // being deleted still answers.
    static ColumnStorageClasses columnTypes(db::Connection& c, ListID list);

    // ---- Views and record reads ----
    // ViewSQL.h defines performViewRead, ViewOrder.cpp the view's ids and
    // totals, RecordReads.cpp every read of records by identifier (and
    // RecordReads.h RecordColumns), PageReader.h the page reader.

    // One read (routed as performRead) that compiles the view and runs
    // body(connection, const ViewSQL&) with kel_leaf installed for the
    // view's residual tests. Every view read goes through it. Soon after
    // `cancel` is cancelled the read ends with CancellationError, never with
    // a partial result.
    template <class F>
    auto performViewRead(const ViewSpec& view, F&& body, const CancellationToken& cancel = {});

    // The view's row ids in the view's order (rows without a value for a
    // sort key last, then by id; the path sort in outline order).
    std::vector<RowID> viewIDs(const ViewSpec& view, const CancellationToken& cancel = {});
    // The same inside a view read the caller holds.
    static std::vector<RowID> orderedViewIDs(db::Connection& c, const ViewSpec& view,
                                             const ViewSQL& sql);
    // Rows, folder rows and bytes of the view's file rows.
    ViewTotals viewTotals(const ViewSpec& view, const CancellationToken& cancel = {});

    // Hands each record to `body` until it returns false; records carry
    // only the requested columns (and the URL, root and identity).
    using RecordBody = std::function<bool(FileRecord&&)>;
    // The view's rows in ascending row id order, in one read.
    void forEachRecord(const ViewSpec& view, const std::vector<ColumnID>& columns,
                       const RecordBody& body);
    // The given rows in the given order, in one read (1000 ids per
    // statement); ids without a row are skipped, repeated ones repeated.
    void forEachRecordByID(std::span<const RowID> ids, const std::vector<ColumnID>& columns,
                           const RecordBody& body);
    std::vector<FileRecord> recordsWithColumns(std::span<const RowID> ids,
                                               const std::vector<ColumnID>& columns);

    // Whole records, in one read routed as performRead.
    std::optional<FileRecord> record(RowID id);
    std::vector<FileRecord> records(std::span<const RowID> ids);
    // Every row of the list, folder rows included, by ascending id;
    // listNotFound when the list does not exist or is being deleted.
    std::vector<FileRecord> allRecords(ListID list);
    // A read-only connection of its own for paging through records.
    std::shared_ptr<PageReader> makePageReader();

    // Whole-record reads on a connection the caller holds.
    static std::vector<FileRecord> fetchRecords(db::Connection& c, const std::vector<RowID>& ids,
                                                RootsCache& roots);
    static std::vector<FileRecord> selectRecords(db::Connection& c, std::string_view condition,
                                                 std::optional<std::string_view> order,
                                                 const std::vector<db::Value>& arguments,
                                                 RootsCache& roots);
    static std::vector<FileRecord> fetchListRecords(db::Connection& c, ListID list,
                                                    RootsCache& roots);
    // One selected row as (row id, record): projected by `columns`, or
    // selected with fullSelectList().
    static std::pair<RowID, FileRecord> decodeRecord(const db::Row& row,
                                                     const RecordColumns& columns,
                                                     db::Connection& c, RootsCache& roots);
    static std::pair<RowID, FileRecord> decodeFullRecord(const db::Row& row, db::Connection& c,
                                                         RootsCache& roots);
    // "id, root, kind, flags, url, c_name, …, c_caption, inode, vol".
    static const std::string& fullSelectList();

    // ---- Record streams, query reads (RecordStreams.cpp, QueryReads.cpp) ----
    // (RecordStream.h defines the stream.)

    // The records of `ids`, in that order, in batches of `batchSize` ids (1
    // when below 1), produced on a thread of the stream's own; each batch is
    // one read. Production starts at once.
    std::unique_ptr<RecordStream> recordStream(std::vector<RowID> ids, int64_t batchSize);
    // The same for the view's rows in the view's order; the producer reads
    // the ids first.
    std::unique_ptr<RecordStream> viewRecordStream(const ViewSpec& view, int64_t batchSize);

    // The rows of the list that pass the query's filter (folder rows
    // included; relative dates resolved at `reference` in `calendar`), in
    // the query's order (rows without a value last for each key, ties by
    // id), then sliced by offset and limit. One read. listNotFound for an
    // unknown list; a filter that does not compile gives no rows.
    std::vector<RowID> queryIDs(const FileQuery& query, ListID list, TimePoint reference,
                                const Calendar& calendar);
    // Their records, in the same order, from the same read.
    std::vector<FileRecord> queryRecords(const FileQuery& query, ListID list, TimePoint reference,
                                         const Calendar& calendar);

    // ---- Kind counts, duplicate groups, outline, top folders
    // (KindCounts.cpp, DuplicateGroups.cpp, OutlineTree.cpp, TopFolders.cpp) ----
    // The reads are view reads (one read each, so what one call reports
    // comes from one snapshot; a read given a cancellation ends with
    // CancellationError soon after it is cancelled); the writes are one
    // write transaction each, all or nothing.

    // Rows of the view per kind; only kinds that occur have an entry, and a
    // stored kind outside the known ones counts as other.
    std::map<FileKind, int64_t> kindCounts(const ViewSpec& view,
                                           const CancellationToken& cancel = {});

    // The first step of the duplicate search over a view.
    struct SizeCandidates {
        // Plain files of the view (neither directory nor package) with a
        // size above 0.
        int64_t count = 0;
        // Those of them whose size at least one other shares, by ascending
        // row id, with the requested columns and `size`.
        std::vector<FileRecord> records;
    };
    SizeCandidates duplicateSizeCandidates(const ViewSpec& view,
                                           const std::vector<ColumnID>& columns,
                                           const CancellationToken& cancel = {});

    // Writes the group number (NULL for none) of each row, of any lists,
    // and marks each list's duplicateGroup column as holding integers. An
    // unknown list fails the whole write. No groups: no write at all.
    void storeDuplicateGroups(const std::map<RowID, std::optional<int64_t>>& groups);
    // Sets every row of the list to no group; the column types stay.
    void clearDuplicateGroups(ListID list);

    // The children of a folder in the outline: its subfolders and its files
    // that pass the view, in the view's order (folders by their own row's
    // value, else by their totals). A view that narrows (filter or name
    // search) shows only subfolders holding matches; `matching`, when the
    // caller kept it from folderMatches, spares counting them again.
    std::vector<TreeEntry> treeChildren(const ViewSpec& view, FolderID folder,
                                        const std::unordered_set<FolderID>* matching = nullptr);
    // The same inside a view read of `childView` (the caller's view for
    // the folder's list, unscoped, without folder rows) that the caller
    // holds; `narrows` as above.
    static std::vector<TreeEntry> outlineChildren(bool narrows,
                                                  const std::unordered_set<FolderID>* matching,
                                                  const ViewSpec& childView, FolderID folder,
                                                  db::Connection& c, const ViewSpec& view,
                                                  const ViewSQL& childSQL);

    // Rows of one view in and below one folder.
    struct MatchCount {
        int64_t direct = 0;  // rows whose folder is this one
        int64_t total = 0;   // direct plus those of every folder below, within the scope
        int64_t bytes = 0;   // size of the counted rows that are not folder rows
        bool operator==(const MatchCount&) const = default;
    };
    // The folders holding rows of the view, in tree order.
    std::vector<FolderMatch> folderMatches(const ViewSpec& view,
                                           const CancellationToken& cancel = {});
    // Inside a read the caller holds (with kel_leaf installed for the
    // view's filter): every folder with counted rows in or below it.
    static std::unordered_map<FolderID, MatchCount> matchCounts(db::Connection& c,
                                                                const ViewSpec& view);
    // The largest folders by stored total size, ties in tree order: of the
    // list (its top folders only when `childrenOnly`), or of one folder's
    // subtree without the folder itself (its children when `childrenOnly`).
    // Neither folder nor list, or a limit of 0 or less: none.
    std::vector<FolderNode> topFolders(std::optional<FolderID> folder, std::optional<ListID> list,
                                       int64_t limit, bool childrenOnly);

  private:
    Library& library_;
};

}  // namespace kel

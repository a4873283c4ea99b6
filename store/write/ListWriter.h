// The sink one scan writes into. Each writer belongs to exactly one new
// stored list: creating it inserts the list's row (scanning); it then takes
// the scan's folder structure and its records batch by batch, each batch in
// one write transaction together with the list's counters, and is closed by
// finishing the list (aggregates, per-list indexes for large lists) or by
// cancelling it (keeping the rows written so far, or deleting everything).
// The lists' interface makes the writers (Lists::makeListWriter); a writer
// shares the library, and what deleting its list takes, for as long as it
// lives.
//
// One call runs at a time: callers on any thread wait for the previous call
// to end. After a batch fails and is rolled back, the writer's folder map no
// longer matches the database, so it refuses every further call except
// cancel; callers cancel it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/FileRecord.h"
#include "model/Json.h"
#include "model/ScanProfile.h"
#include "model/TimePoint.h"
#include "store/db/Connection.h"
#include "store/format/ListRoots.h"
#include "store/format/Schema.h"
#include "store/library/PerListIndexes.h"
#include "store/types/FileStoreError.h"
#include "store/types/StoreTypes.h"
#include "store/write/OwnFileTotals.h"

namespace kel {

class Library;

class ListWriter {
  public:
    // How the writer's list goes when it is cancelled without its rows: at
    // once, inside the writer's write, or, when that write fails, marked as
    // being deleted for the background purge. The lists' interface, which
    // makes the writers (Lists::makeListWriter), gives both.
    struct Removal {
        std::function<void(db::Connection&, ListID)> now;
        std::function<void(ListID)> later;
    };

    // Inserts the list row; the writer is then the only writer of its rows.
    // `query` is the JSON of the list's query, stored with sorted keys.
    static std::unique_ptr<ListWriter> make(std::shared_ptr<Library> library, Removal removal,
                                            const std::string& name,
                                            const std::optional<ScanProfile>& profile,
                                            const std::vector<FilePath>& roots,
                                            const std::optional<Json>& query,
                                            const std::optional<std::string>& generator,
                                            TimePoint created);

    ListID listID() const { return listID_; }
    NameSortKey::Kind keyKind() const { return keyKind_; }

    // Registers the roots and the folders the walk found, and the unreadable
    // folders.
    void addStructure(const ScanStructure& structure);
    // The structure's roots and folders ahead of it, while the walk goes on:
    // the roots once, before any folder, then its folders in the order the
    // structure will list them, in as many calls as wanted. Each call writes
    // folder rows only, in one write; addStructure then makes only what was
    // not made ahead, so the rows are those it would make alone. A list
    // cancelled with its rows before its structure arrives loses the folder
    // rows made ahead again.
    void addRootsAhead(const std::vector<ScanStructure::Root>& roots);
    void addFoldersAhead(std::span<const ScannedFolder> folders);
    void setUnreadableFolders(const std::vector<std::string>& paths);
    // Appends one batch of records in one write (an empty batch writes
    // nothing). Fails with writerClosed, invalidRecordID, duplicateRecordID
    // or a database error; a failed batch leaves no row behind.
    void appendBatch(const std::vector<FileRecord>& records);
    // Appends the records in slices of `batchSize` (1 when below 1), each
    // as appendBatch, then finishes the list. On any failure the writer is
    // cancelled without keeping rows (its own failure ignored) and the
    // first error is passed on, so no half-written list stays behind
    // unless the finish itself failed.
    void appendAll(const std::vector<FileRecord>& records, int64_t batchSize);
    // Appends several batches, in order, in one write: all of them or none.
    void appendBatches(const std::vector<std::span<const FileRecord>>& batches);

    // One record's row as far as the record alone decides it: flags, the
    // cells to bind, the name key, the url column and the paths and
    // canonical keys that place it among the folders. Only the folder rows,
    // the root and volume indexes and the counters are left to the write.
    struct EncodedRow {
        const FileRecord* record = nullptr;
        int64_t flags = 0;  // every flag but the folder-row flag
        // The name and path cells: the record's own, else filled in from
        // its URL (flagged in `flags`).
        const CellValue* recordName = nullptr;
        const CellValue* recordPath = nullptr;
        std::optional<CellValue> filledName;
        std::optional<CellValue> filledPath;
        std::optional<std::string> urlColumn;
        std::string extension;
        db::Bytes nameKey;
        std::string rootPath;    // the scan root's path, without trailing slashes
        std::string itemPath;    // the item's path, without trailing slashes
        std::string itemKey;     // canonicalKey(itemPath)
        std::string parentPath;  // parentPath(itemPath)
        std::string parentKey;   // canonicalKey(parentPath)
        bool treatedAsFolder = false;
        // The columns the row has cells for; `cells` holds the record's
        // cells in column order, null for the name and path columns.
        schema::CellMask mask;
        std::array<const CellValue*, kColumnCount> cells{};

        const CellValue* nameCell() const { return filledName ? &*filledName : recordName; }
        const CellValue* pathCell() const { return filledPath ? &*filledPath : recordPath; }
    };
    // Encodes records for appendEncoded. It reads nothing but the writer's
    // settings fixed at creation, so it runs on any thread, also while
    // another call of the writer runs. The rows point into the records,
    // which must stay alive and unchanged until the rows are written.
    std::vector<EncodedRow> encode(std::span<const FileRecord> records) const;
    // Appends encoded rows, the slices in order, in one write, exactly as
    // appendBatches appends their records.
    void appendEncoded(const std::vector<std::span<const EncodedRow>>& slices);
    // Recomputes the folder aggregates of the rows written so far.
    void updateAggregates();
    // Finishes the list and returns its record. The writer is closed first;
    // a finish whose write fails (a full disk) deletes the list, or leaves
    // it scanning for the clean-up of the next writer when even the delete
    // fails, and passes the error on.
    KelvaneInfo finish();
    // Closes the list as cancelled with its rows (keepRows) or deletes it.
    // Does nothing on a closed writer.
    void cancel(bool keepRows);

    // Counters as the writer has them (tests, progress).
    int64_t rowCount() const { return rowCount_; }
    int64_t folderRowCount() const { return folderRowCount_; }
    int64_t totalBytes() const { return totalBytes_; }
    size_t folderCount() const { return folders_.size(); }
    int64_t appendedSinceCheckpoint() const { return appendedSinceCheckpoint_; }
    // Passive checkpoints asked for after batches (tests).
    int64_t checkpointsRun() const { return checkpointsRun_; }
    // Waits for the checkpoints asked for so far (tests).
    void drainCheckpoints();

    // Rows appended between two passive checkpoints of the log: often
    // enough that the copying keeps pace with a scan, leaving little for
    // the finish and the close to wait for.
    static constexpr int64_t kCheckpointInterval = 10000;
    // Root indexes of top folders made for items outside their own root.
    static constexpr int64_t kOrphanRootBase = 16777216;

    struct Folder {
        int64_t id = 0;
        db::Bytes key;
        int64_t depth = 0;
        std::string topPath;
    };

  private:
    ListWriter(std::shared_ptr<Library> library, Removal removal)
        : library_(std::move(library)), removal_(std::move(removal)) {}

    // The statements of one batch, taken from the connection's cache once:
    // a row insert for each set of cells the batch's rows have.
    struct BatchStatements {
        std::unordered_map<schema::CellMask, db::StatementLease> rows;
        std::optional<db::StatementLease> fts;
        std::optional<db::StatementLease> tri;  // only with the trigram table
        std::optional<db::StatementLease> link;
    };
    BatchStatements prepareBatch(db::Connection& c);

    EncodedRow encodeRow(const FileRecord& record) const;
    // Everything below runs inside a write the caller holds.
    void insertRow(const EncodedRow& row, BatchStatements& statements, db::Connection& c);
    int64_t indexOfRoot(const FilePath& url);
    int64_t indexOfVolume(const std::optional<std::string>& uuid, bool local);
    const Folder& insertFolder(db::Connection& c, const std::string& path, int64_t rootIndex,
                               int64_t flags);
    const Folder& ensureFolder(db::Connection& c, const std::string& path,
                               const std::string& topPath, int64_t rootIndex, bool isPackage);
    // The same with the path's canonical key already at hand.
    const Folder& ensureFolder(db::Connection& c, const std::string& path, const std::string& key,
                               const std::string& topPath, int64_t rootIndex, bool isPackage);
    // The canonical key of a folder that tops many rows (a root, the parent
    // of items outside every root), computed once.
    const std::string& topKey(const std::string& path);
    void insertFolderRow(db::Connection& c, int64_t id, std::optional<int64_t> parent,
                         int64_t rootIndex, const std::string& name, const db::Bytes& nameKey,
                         int64_t depth, const std::string& path, const std::string& relativePath,
                         const db::Bytes& orderKey, int64_t flags);
    void linkFolderRow(db::Connection& c, int64_t folderID, int64_t rowID);
    void makeStructureRoots(db::Connection& c, const std::vector<ScanStructure::Root>& roots);
    void makeStructureFolders(db::Connection& c, std::span<const ScannedFolder> folders);
    // Before the first write ahead of the structure: what undoing it
    // returns to (see forgetFoldersAhead).
    void keepStateBeforeAhead();
    void forgetFoldersAhead(db::Connection& c);
    void saveListState(db::Connection& c);
    void writeUnreadable(db::Connection& c, const std::vector<std::string>& paths);
    KelvaneInfo finishList(db::Connection& c, int64_t indexThreshold);
    void cancelList(db::Connection& c, bool keepRows);
    void recountFromRows(db::Connection& c);
    void checkpointAfterBatch(int64_t appended);
    void refuseWhenClosed() const;
    void writeChangingMemory(const std::function<void(db::Connection&)>& body);

    std::shared_ptr<Library> library_;
    Removal removal_;
    std::mutex callMutex_;

    ListID listID_{0};
    NameSortKey::Kind keyKind_ = NameSortKey::Kind::v2;
    bool scanPackages_ = false;
    bool hasTrigram_ = false;
    bool closed_ = false;
    bool failed_ = false;

    std::vector<FilePath> roots_;
    std::unordered_map<std::string, int64_t> rootIndex_;  // by the root's bytes
    bool rootsChanged_ = false;

    // The structure's directory roots by their position in it: path and
    // root index.
    std::unordered_map<int64_t, std::pair<std::string, int64_t>> structureRoots_;
    bool rootsMadeAhead_ = false;
    size_t foldersMadeAhead_ = 0;
    bool structureAdded_ = false;
    // The state before the first write ahead of the structure.
    struct BeforeAhead {
        std::vector<FilePath> roots;
        std::unordered_map<std::string, int64_t> rootIndex;
        bool rootsChanged = false;
        int64_t nextFolderOrd = 0;
    };
    std::optional<BeforeAhead> beforeAhead_;

    std::unordered_map<std::string, Folder> folders_;       // by canonical path
    std::unordered_map<std::string, std::string> topKeys_;  // path → canonical key
    int64_t nextFolderOrd_ = 0;
    int64_t orphanTops_ = 0;

    std::vector<StoredVolume> volumes_;
    std::unordered_map<StoredVolume, int64_t, StoredVolumeHash> volumeIndex_;
    bool volumesChanged_ = false;

    std::array<uint8_t, kColumnCount> columnTypes_{};
    // Trusted by finish only while no batch has failed: a rolled-back
    // batch leaves its rows counted here.
    OwnFileTotals ownFiles_;
    int64_t rowCount_ = 0;
    int64_t folderRowCount_ = 0;
    int64_t totalBytes_ = 0;
    int64_t appendedSinceCheckpoint_ = 0;
    int64_t checkpointsRun_ = 0;
};

}  // namespace kel

// Closing a list: finishing gives it its final counters, the aggregates of
// every folder and, from the index threshold on, three partial indexes of
// its own with planner statistics; cancelling keeps the rows written so far
// as a cancelled list, or deletes everything the writer wrote.
#include <string>

#include "model/TimePoint.h"
#include "store/folders/FolderTotals.h"
#include "store/history/IdentityIndex.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"

namespace kel {

namespace {

constexpr const char* kIndexWords[] = {"namekey", "size", "date"};
constexpr const char* kIndexColumns[] = {"name_key", "c_size", "c_date"};

}  // namespace

std::string perListIndexName(ListID list, int which) {
    return "file_" + std::string(kIndexWords[which]) + "_L" + std::to_string(list.rawValue);
}

std::string perListIndexStatement(ListID list, int which) {
    return "CREATE INDEX IF NOT EXISTS " + perListIndexName(list, which) + " ON file(" +
           kIndexColumns[which] + ") WHERE " + listRangeCondition(list);
}

KelvaneInfo ListWriter::finishList(db::Connection& c, int64_t indexThreshold) {
    FileStore::listInfo(c, listID_);
    saveListState(c);
    // Every row came through this writer, and no batch failed (the writer
    // refuses to finish after one), so its own totals are the rows'.
    FileStore::computeFolderAggregates(c, listID_, ownFiles_.accumulators());
    const bool indexed = rowCount_ >= indexThreshold;
    if (indexed) {
        for (int i = 0; i < 3; ++i) c.execute(perListIndexStatement(listID_, i));
        c.execute("PRAGMA analysis_limit = 1000");
        for (int i = 0; i < 3; ++i) c.execute("ANALYZE " + perListIndexName(listID_, i));
    }
    c.run("UPDATE list SET state = 1, finished = ?, indexed = ? WHERE id = ?",
          TimePoint::now().referenceSeconds(), int64_t(indexed ? 1 : 0), listID_.rawValue);
    indexSnapshotIdentities(c, listID_);
    return FileStore::listInfo(c, listID_);
}

// After a failed batch the writer's counters include rows that were rolled
// back; a list kept as cancelled gets counters recounted from its rows.
void ListWriter::recountFromRows(db::Connection& c) {
    const std::string range = listRangeCondition(listID_);
    db::Statement s = c.prepare(
        "SELECT count(*), total(flags & 4 <> 0), total(CASE WHEN flags & 4 = 0 THEN (CASE "
        "typeof(c_size) "
        "WHEN 'integer' THEN c_size WHEN 'real' THEN CAST(round(c_size) AS INTEGER) END) END) FROM "
        "file WHERE " +
        range);
    s.step();
    rowCount_ = s.row().int64(0);
    folderRowCount_ = int64_t(s.row().real(1));
    totalBytes_ = saturatingInt64(s.row().real(2));
}

void ListWriter::cancelList(db::Connection& c, bool keepRows) {
    if (!keepRows) {
        FileStore::deleteListsNow(c, {listID_});
        return;
    }
    FileStore::listInfo(c, listID_);
    if (failed_) recountFromRows(c);
    saveListState(c);
    FileStore::computeFolderAggregates(c, listID_);
    c.run("UPDATE list SET state = 2, finished = ? WHERE id = ?",
          TimePoint::now().referenceSeconds(), listID_.rawValue);
    indexSnapshotIdentities(c, listID_);
}

}  // namespace kel

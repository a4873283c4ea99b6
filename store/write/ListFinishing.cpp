// Closing a list: finishing gives it its final counters, the aggregates of
// every folder and, from the index threshold on, partial indexes of its own
// with planner statistics; cancelling keeps the rows written so far
// as a cancelled list, or deletes everything the writer wrote.
#include <iterator>
#include <string>

#include "model/TimePoint.h"
#include "store/folders/FolderLinks.h"
#include "store/folders/FolderTotals.h"
#include "store/folders/Folders.h"
#include "store/library/IdentityIndex.h"
#include "store/library/ListRows.h"
#include "store/library/PerListIndexes.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/StoredAttributes.h"
#include "store/views/StoredNames.h"
#include "store/views/StoredPathOrder.h"
#include "store/views/StoredViewOrders.h"
#include "store/write/ListWriter.h"

namespace kel {

KelvaneInfo ListWriter::finishList(db::Connection& c, int64_t indexThreshold) {
    ListRows::listInfo(c, listID_);
    // A file with several names counts once in the list's total and in
    // each folder's, as du counts them.
    const std::vector<int64_t> linked = ownFiles_.takeRowsSharingAnInode();
    const LinkedFiles links = readLinkedFiles(c, listID_, linked);
    totalBytes_ = lessLinkedBytes(totalBytes_, links);
    saveListState(c);
    // Every row came through this writer, and no batch failed (the writer
    // refuses to finish after one), so its own totals are the rows'.
    Folders::computeFolderAggregates(c, listID_, ownFiles_.accumulators(), links);
    const bool indexed = rowCount_ >= indexThreshold;
    if (indexed) {
        makePerListIndexes(c, listID_, 0);
        storePathOrder(c, listID_);
        storeViewOrders(c, listID_);
        storeNames(c, listID_);
        storeAttributes(c, listID_);
    }
    c.run("UPDATE list SET state = 1, finished = ?, indexed = ? WHERE id = ?",
          TimePoint::now().referenceSeconds(), int64_t(indexed ? 1 : 0), listID_.rawValue);
    indexSnapshotIdentities(c, listID_);
    return ListRows::listInfo(c, listID_);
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
        removal_.now(c, listID_);
        return;
    }
    ListRows::listInfo(c, listID_);
    forgetFoldersAhead(c);
    if (failed_) recountFromRows(c);
    totalBytes_ = lessLinkedBytes(totalBytes_, readLinkedFiles(c, listID_));
    saveListState(c);
    Folders::computeFolderAggregates(c, listID_);
    c.run("UPDATE list SET state = 2, finished = ? WHERE id = ?",
          TimePoint::now().referenceSeconds(), listID_.rawValue);
    indexSnapshotIdentities(c, listID_);
}

}  // namespace kel

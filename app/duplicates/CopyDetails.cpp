/*
 * Reads the records of a set's copies on the pool and swaps them in as a whole on the main thread.
 * Each load() raises the serial, and a result is taken only while its own serial is still the
 * latest.
 */
#include "app/duplicates/CopyDetails.h"

#include <algorithm>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/model/Posting.h"

namespace kel {

CopyDetails::CopyDetails(QThreadPool& pool, QObject* parent) : QObject(parent), pool_(pool) {}

void CopyDetails::load(std::shared_ptr<FileStore> store, ListID list, const DuplicateGroup& group) {
    const uint64_t serial = ++serial_;
    setNumber_ = group.number;
    loading_ = true;
    std::vector<RowID> ids;
    const size_t count = std::min(group.members.size(), kMostCopiesShown);
    ids.reserve(count);
    // Row ids pair the list with the record number, which is also the key the rows look up later.
    for (size_t i = 0; i < count; ++i)
        ids.push_back(RowID(list, uint32_t(group.members[i].recordID)));
    runInBackground(
        pool_, this,
        [store = std::move(store), ids = std::move(ids)] {
            try {
                return store->views().recordsWithColumns(
                    ids, {ColumnID::dateCreated, ColumnID::date, ColumnID::kind});
            } catch (...) {
                return std::vector<FileRecord>();
            }
        },
        [this](BackgroundResult<std::vector<FileRecord>> result) {
            // A dropped result doesn't get here, so loading_ stays true until the latest read
            // ends.
            loading_ = false;
            Records records;
            if (result.value)
                for (FileRecord& record : *result.value) {
                    const int64_t id = record.id;
                    records.insert_or_assign(id, std::move(record));
                }
            records_ = std::move(records);
            emit recordsChanged();
        },
        [this, serial] { return serial == serial_; });
}

}  // namespace kel

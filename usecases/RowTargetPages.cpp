/*
 * Serves one sequence of rows from either of two sources: targets held in memory, or row ids
 * resolved through the store when a page is asked for. At most one source is set, and with neither
 * the sequence is empty. Page bounds come from the held sequence, so they don't shift when rows
 * vanish from the store; such a page just comes back shorter.
 */
#include "usecases/RowTargetPages.h"

#include <algorithm>
#include <span>

#include "store/FileStore.h"

namespace kel {

// Leaves `folderID` unset, so code that needs the folder record has to look it up by path.
RowTarget rowTargetOf(const FileRecord& record, ListID list) {
    RowTarget target;
    target.url = record.url;
    target.rowID = RowID(list, uint32_t(record.id));
    target.isFolder = record.isDirectory && !record.isPackage;
    if (!record.scanRoot.empty()) target.scanRoot = record.scanRoot;
    return target;
}

RowTargetPages::RowTargetPages(RowTargets targets)
    : targets_(std::make_shared<const RowTargets>(std::move(targets))) {}

RowTargetPages::RowTargetPages(ListID list, std::vector<RowID> ids)
    : list_(list), ids_(std::make_shared<const std::vector<RowID>>(std::move(ids))) {}

size_t RowTargetPages::size() const {
    if (targets_) return targets_->size();
    return ids_ ? ids_->size() : 0;
}

// Can be shorter than size(), because targets without a row add nothing; don't pair the result
// with targets by index.
std::vector<RowID> RowTargetPages::rowIDs() const {
    if (ids_) return *ids_;
    std::vector<RowID> ids;
    if (targets_)
        for (const RowTarget& target : *targets_)
            if (target.rowID) ids.push_back(*target.rowID);
    return ids;
}

bool RowTargetPages::everyRowID(const std::function<bool(RowID)>& test) const {
    if (ids_) return std::all_of(ids_->begin(), ids_->end(), test);
    if (!targets_) return true;
    return std::all_of(targets_->begin(), targets_->end(), [&](const RowTarget& target) {
        // A target without a row fails the whole test, so `test` never sees a missing id.
        return target.rowID && test(*target.rowID);
    });
}

RowTargets RowTargetPages::page(FileStore& store, size_t index) const {
    // With 2,500 rows, page 2 starts at 2,000 and holds min(1,000, 500) = 500; page 3 starts past
    // the end and is empty.
    const size_t first = index * kPageSize;
    if (first >= size()) return {};
    const size_t count = std::min(kPageSize, size() - first);
    if (targets_)
        return RowTargets(targets_->begin() + ptrdiff_t(first),
                          targets_->begin() + ptrdiff_t(first + count));
    RowTargets targets;
    targets.reserve(count);
    // `ids_` is set here: the size is above 0 and there are no targets.
    store.views().forEachRecordByID(std::span<const RowID>(*ids_).subspan(first, count), {},
                                    [&](FileRecord&& record) {
                                        targets.push_back(rowTargetOf(record, list_));
                                        return true;
                                    });
    return targets;
}

}  // namespace kel

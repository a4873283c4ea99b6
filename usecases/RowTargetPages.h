// The rows a job over many of them acts on, held as slim as the job
// allows: either the targets a layout handed over (held once, shared by
// every copy), or only the ids of the list's rows, whose targets are read
// from the store a page at a time while the job runs. A million checked
// rows then cost the job their ids, 8 bytes each: no path, no scan root,
// no record is kept beyond the page at hand.
//
// A value type; copies share what they hold. page() reads the store: a
// pool thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "usecases/RowTarget.h"

namespace kel {

class FileStore;
struct FileRecord;

class RowTargetPages {
  public:
    // Targets read or handed out at once.
    static constexpr size_t kPageSize = 1000;

    RowTargetPages() = default;
    explicit RowTargetPages(RowTargets targets);
    // The rows `ids` of `list`, in that order.
    RowTargetPages(ListID list, std::vector<RowID> ids);

    size_t size() const;
    bool empty() const { return size() == 0; }
    size_t pageCount() const { return (size() + kPageSize - 1) / kPageSize; }
    // The targets of page `index` in order; rows gone from the list since
    // are left out. Throws the store's error.
    RowTargets page(FileStore& store, size_t index) const;

    // The targets handed over, when these rows were made from them.
    const RowTargets* targets() const { return targets_.get(); }
    // The rows' own ids in order (targets without a row left out); rows
    // gone from the list since are still named.
    std::vector<RowID> rowIDs() const;
    // Whether every target has a row whose id satisfies `test` (read
    // without the store); true for none.
    bool everyRowID(const std::function<bool(RowID)>& test) const;

  private:
    std::shared_ptr<const RowTargets> targets_;
    ListID list_;
    std::shared_ptr<const std::vector<RowID>> ids_;
};

// The target a record of `list` gives.
RowTarget rowTargetOf(const FileRecord& record, ListID list);

}  // namespace kel

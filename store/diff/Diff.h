// Comparing two scans: the comparison of two stored lists (DiffEngine.h
// says how rows are paired and what each change means), and pages of a
// comparison's entries with the stored records of their two sides
// (ChangeRows.h). A comparison runs in one read, so what it reports comes
// from one snapshot; the records of a page are read with one statement per
// list, never one read per row, and a row that no longer exists (its list
// changed or went after the comparison) leaves that side absent, which is
// no error.
//
// Threading: any thread; it holds nothing but the library, which guards
// itself. Each call blocks its caller, its reads routed as Library reads
// (the main-thread connection on the main thread). Errors: HistoryError
// (notAFolderScan, settingsMismatch), FileStoreError::listNotFound, and the
// database's errors; no result or rows are returned then.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "store/library/Library.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

struct ChangeFilter;
struct ChangeRow;
struct DiffOptions;
struct DiffResult;

class Diff {
  public:
    explicit Diff(Library& library) : library_(library) {}

    // The comparison of `base` with `target`, in one read.
    std::shared_ptr<const DiffResult> compare(ListID base, ListID target,
                                              const DiffOptions& options);

    // Skips `offset` entries of `result` that pass `filter`, takes up to
    // `limit` (at least 1) more and reads their records. An offset at or
    // past the passing entries reads nothing.
    std::vector<ChangeRow> changeRows(const DiffResult& result, const ChangeFilter& filter,
                                      int64_t offset, int64_t limit);
    // The entries at `positions` (indexes into result.entries, as a
    // filtering kept them), in that order, with their records; positions
    // past the end are skipped. Walks no filter: a page of a filtered list
    // costs its own reads only.
    std::vector<ChangeRow> changeRows(const DiffResult& result,
                                      std::span<const uint32_t> positions);

  private:
    Library& library_;
};

}  // namespace kel

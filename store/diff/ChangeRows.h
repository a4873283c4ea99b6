// One page of the entries that pass a filter, each with the stored records
// of its two sides. The records are read with one statement per list (at
// most the base list and the target list), never one read per row. A row
// that no longer exists (its list changed or went after the comparison)
// leaves that side absent; it is no error.
//
// Threading: the reads run synchronously on the calling thread, routed as
// FileStore::performRead (the main-thread connection on the main thread).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/FileRecord.h"
#include "store/diff/ChangeEntry.h"
#include "store/diff/ChangeFilter.h"
#include "store/diff/DiffResult.h"

namespace kel {

class FileStore;

struct ChangeRow {
    ChangeEntry entry;
    std::optional<FileRecord> base;    // the record of the entry's base row
    std::optional<FileRecord> target;  // the record of its target row

    // `target` when present, else `base`.
    const std::optional<FileRecord>& record() const { return target ? target : base; }
};

// Skips `offset` passing entries, takes up to `limit` (at least 1) more and
// reads their records. An offset at or past the passing entries reads
// nothing. Database errors pass through; no rows are returned then.
std::vector<ChangeRow> changeRows(const DiffResult& result, const ChangeFilter& filter,
                                  int64_t offset, int64_t limit, FileStore& store);

// The entries at `positions` (indexes into result.entries, as a filtering
// kept them), in that order, with their records; positions past the end
// are skipped. Walks no filter: a page of a filtered list costs its own
// reads only.
std::vector<ChangeRow> changeRows(const DiffResult& result, std::span<const uint32_t> positions,
                                  FileStore& store);

}  // namespace kel

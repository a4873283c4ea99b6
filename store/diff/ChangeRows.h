// An entry of a comparison with the stored records of its two sides, as a
// page of entries reads them (Diff::changeRows, store/diff/Diff.h). A value;
// any thread.
#pragma once

#include <optional>

#include "model/FileRecord.h"
#include "store/diff/ChangeEntry.h"
#include "store/diff/ChangeFilter.h"
#include "store/diff/DiffResult.h"

namespace kel {

struct ChangeRow {
    ChangeEntry entry;
    std::optional<FileRecord> base;    // the record of the entry's base row
    std::optional<FileRecord> target;  // the record of its target row

    // `target` when present, else `base`.
    const std::optional<FileRecord>& record() const { return target ? target : base; }
};

}  // namespace kel

// What a move to the Trash acts on and what its question says of it, held
// slim: the rows as RowTargetPages (a million checked rows as their ids),
// the folders among them, and the few facts the question shows. Made on a
// pool thread from one read of the rows; the job reads the targets again
// a page at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "usecases/BinCandidates.h"
#include "usecases/RowTargetPages.h"

namespace kel {

struct BinTargets {
    RowTargetPages rows;
    // The first target's path (the question names it when it is alone).
    std::optional<FilePath> first;
    // The normalised paths of the folders among the rows: what lies below
    // one of them moves with it and is not moved on its own.
    BinFolders folders;
    // The bytes of the rows that are files (packages included).
    int64_t fileBytes = 0;

    size_t size() const { return rows.size(); }
    bool anyFolder() const { return !folders.empty(); }
};

// The targets as they are, held once.
BinTargets binTargetsOf(RowTargets targets);

}  // namespace kel

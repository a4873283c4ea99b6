// The blocking work a duplicates model hands to its pool: the search of a
// view, writing a report's set numbers into the list, reading them back,
// moving a plan's copies to the Trash, and the start and stop of scoped
// folder access. The standard work is the
// analyses' and the store's own; tests replace parts to hold, fail or watch
// them.
//
// Threading: each function runs on a pool thread and may throw.
#pragma once

#include <functional>
#include <vector>

#include "analysis/bin/BinMover.h"
#include "analysis/bin/KeepPlan.h"
#include "analysis/duplicates/DuplicateFinder.h"
#include "app/model/ScopedAccess.h"
#include "store/FileStore.h"
#include "store/views/ViewSpec.h"

namespace kel {

struct DuplicatesWork {
    // The sets of identical files among the view's rows; ends with
    // CancellationError soon after the token is cancelled.
    std::function<DuplicateReport(FileStore&, const ViewSpec&,
                                  const DuplicateFinder::ProgressCallback&,
                                  const CancellationToken&)>
        find;
    // Stores the report's set numbers for the view's rows.
    std::function<void(const DuplicateReport&, FileStore&, const ViewSpec&)> annotate;
    // The sets the list's stored numbers make (SavedGroups.h).
    std::function<std::vector<DuplicateGroup>(FileStore&, ListID)> readSaved;
    // Moves the plan's copies of list `list` with the trasher: each copy
    // reached as its listed item from the list's `roots` without following
    // a link, checked again against the kept copy, and left alone when a
    // check fails; stops at the next copy once the token is cancelled.
    std::function<BinResult(FileStore&, ListID list, const KeepPlan&,
                            const std::vector<FilePath>& roots, BinMover::FolderTrasher,
                            const CancellationToken&)>
        move;
    // Watches the folders a search opens; empty: the system's (nothing on
    // Linux but the bookkeeping).
    ScopedAccess::Hooks access;

    // findDuplicates with the application's options (the default
    // concurrency, 64 KiB partial chunks), annotate, readSavedGroups and
    // ListedTrash::moveCopies.
    static DuplicatesWork standard();
};

}  // namespace kel

// Moving listed items to the Trash: the one way the file table (its row
// menu, keys and checked rows), the duplicates screen and `kelvane
// duplicates` reach BinMover. Every item moves as its listed item
// (ListedItems.h): reached from the folder its list scanned without
// following a link, and only while it is still what the list recorded;
// anything else stays, with the sentence that says why.
//
// The rows of a list (moveRows) go one at a time, a folder with what it
// holds; the surplus copies of a keep plan (moveCopies) go as BinMover
// moves them, each hashed again against the copy being kept.
//
// Threading: any thread but the main one; each call reads the store and
// blocks. The trasher is called on the calling thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/bin/BinMover.h"
#include "analysis/bin/KeepPlan.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "store/types/StoreIdentifiers.h"
#include "usecases/BinTargets.h"

namespace kel {

class FileStore;

class ListedTrash {
  public:
    // The list's items, reached from `roots` (the list's folders); moved
    // by `trasher`.
    ListedTrash(FileStore& store, ListID list, std::vector<FilePath> roots,
                BinMover::FolderTrasher trasher);

    struct Moved {
        // The rows whose items went: the rows moved and, for a folder, the
        // rows below it; ascending, each once.
        std::vector<RowID> ids;
        // The first refusals (name, reason), and how many there were: a
        // million rows may be refused.
        std::vector<std::pair<std::string, std::string>> refusals;
        size_t refused = 0;
    };

    // Opens what a page of targets needs read for as long as the holder
    // lives (the window's scoped folder access); may be empty.
    using PageAccess = std::function<std::shared_ptr<void>(const RowTargets& page)>;

    // Moves the targets, read a page at a time; what lies below a folder
    // among them goes with the folder. Lists at most `mostRefusalsListed`
    // refusals. Throws the store's error.
    Moved moveRows(const BinTargets& targets, const PageAccess& access,
                   size_t mostRefusalsListed) const;

    // Moves the plan's surplus copies (BinMover::executeListed): a copy
    // whose listed item is refused stays. Stops at the next copy once
    // `cancel` is cancelled.
    BinResult moveCopies(const KeepPlan& plan, const CancellationToken& cancel = {}) const;

  private:
    FileStore& store_;
    ListID list_;
    std::vector<FilePath> roots_;
    BinMover::FolderTrasher trasher_;
};

}  // namespace kel

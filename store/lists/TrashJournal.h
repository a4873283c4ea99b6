// The copies a move to the Trash of a list's duplicates is about to move,
// written beside the library before the first of them moves and removed
// once the list shows what the move did. A run the program doesn't live to
// finish (killed, the machine stopped) leaves its journal behind, and the
// next start settles it: each copy no longer at its place leaves the list
// as the finished move would have taken it out, so the list and the Trash
// agree.
//
// What a move takes out of a list: the rows of a plain list; nothing of a
// scan of a tracked folder, which is the record of what its folder held
// (the comparisons, the changes since the scan before and a file's history
// read it), so only the duplicate-set numbers of the moved copies go. Sets
// left with one copy lose their number as well.
//
// The journal of list N is "<library>.trash-moves-N", JSON: {"version": 1,
// "list": N, "keepsRows": bool, "copies": [{"row", "inode", "path"}]}, the
// path's bytes in hexadecimal. It is written whole to a file of its own
// and renamed into place.
//
// Threading: every function blocks its caller on the file system and,
// for settling, on the store's writes; any thread but the main one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/FilePath.h"
#include "store/types/StoreIdentifiers.h"
#include "store/types/StoreTypes.h"

namespace kel {

class Lists;
class Views;

// Whether a move of files to the Trash leaves the list's rows in place: a
// scan of a tracked folder does.
bool keepsRowsOfTrashedFiles(const std::optional<KelvaneInfo>& list);

struct TrashJournalCopy {
    RowID row;
    uint64_t inode = 0;  // of the file when the move began; 0 unknown
    FilePath path;

    bool operator==(const TrashJournalCopy&) const = default;
};

struct TrashJournal {
    ListID list;
    bool keepsRows = false;
    std::vector<TrashJournalCopy> copies;

    // The journal's file for `list` beside `library`.
    static FilePath pathFor(const FilePath& library, ListID list);

    // Writes the journal beside `library`, replacing the list's earlier
    // one; std::runtime_error when it can't be written (the move then
    // doesn't start).
    void write(const FilePath& library) const;
    // Removes the list's journal; a missing one is no error.
    static void remove(const FilePath& library, ListID list);

    // Brings the list of every journal left beside `library` to what its
    // move did (see above) and removes the journal; returns the lists
    // settled. A journal that can't be read, or whose list is gone, is
    // removed; one whose store update fails stays for the next start.
    static std::vector<ListID> settleAll(Lists& lists, Views& views, const FilePath& library);

    // The store update of one journal: what the move took out of the list
    // for the copies that are no longer at their place.
    void settle(Lists& lists, Views& views) const;
};

}  // namespace kel

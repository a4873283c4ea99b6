// Hard links in a list's totals. One file reached through several names of
// a list (file rows with one volume, inode and size) adds its bytes once to
// each folder that holds any of those names below it, and once to the
// list's total, as du counts a folder; every name still counts as a file,
// and each row keeps its own size.
//
// Threading: the reads run on a connection the caller holds inside a read
// or write; the rest is plain arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/db/Connection.h"
#include "store/folders/FolderHierarchy.h"
#include "store/folders/FolderTotals.h"
#include "store/types/StoreTypes.h"

namespace kel {

// One name of a file with several names in the list.
struct LinkedName {
    int64_t row = 0;
    std::optional<int64_t> folder;  // none: the row lies in no folder of the tree
    size_t kind = 0;                // as the totals count it (outside the known kinds: other)
    int64_t bytes = 0;              // the row's size as the totals sum it
};

// The files of a list that have more than one name there, each with its
// names in row order (the first name counts, the later ones are left out).
using LinkedFiles = std::vector<std::vector<LinkedName>>;

// Every such file of the list, from its stored rows (one grouped read).
LinkedFiles readLinkedFiles(db::Connection& c, ListID list);

// The same among `rows` only (rows of one list, each known to share its
// volume and inode with another of them); rows not found are left out.
LinkedFiles readLinkedFiles(db::Connection& c, ListID list, std::span<const int64_t> rows);

// A plain sum of the rows' sizes without what it counts more than once:
// every name after a file's first, at the file's size. A sum that reached
// a limit of the 64-bit range stays there.
int64_t lessLinkedBytes(int64_t sum, const LinkedFiles& files);

// Takes the later names of each file out of the byte totals: a folder's
// own bytes (`direct`) count a file once among its own names, its total
// bytes (`total`, already rolled up the tree) once among all names below
// it. Kind bytes go down with the name left out, so the kinds still add
// up to the folder's bytes.
void discountLinkedNames(const LinkedFiles& files, const Hierarchy::Parents& tree,
                         std::unordered_map<int64_t, FolderAccumulator>& direct,
                         std::unordered_map<int64_t, FolderAccumulator>& total);

// Whether one of `rows` (a JSON array of row ids of `list`) shares its file
// with another row of the list, or with another of them: then totals that
// follow the rows' own sizes would count that file wrongly.
bool rowsShareAFile(db::Connection& c, ListID list, const std::string& rowsJSON);

}  // namespace kel

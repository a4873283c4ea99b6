// The folders of the stored lists: each folder's node (its path, parent,
// order key and stored totals), the lookups of folders by identifier, path
// and place in the tree, and the stored totals of every folder kept up to
// date from the rows below it (store/folders/FolderTotals.h says what a
// total holds). The members taking a connection run inside the caller's
// read or write; the others are one read each, routed as Library reads.
//
// Threading: any thread; it holds nothing but the library, which guards
// itself. Errors: FileStoreError::folderNotFound where a folder is missing,
// and the database's errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/db/Connection.h"
#include "store/library/Library.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct FolderAccumulator;
struct FolderRowShare;
struct LinkedName;

class Folders {
  public:
    explicit Folders(Library& library) : library_(library) {}

    // ---- Totals and nodes inside the caller's transaction
    // (FolderHierarchy.cpp, FolderAggregates.cpp, FolderTotalsFollowing.cpp) ----

    // Recomputes the totals of every folder of the list, inside the
    // caller's write.
    static void computeFolderAggregates(db::Connection& c, ListID list);
    // The same from each folder's own files as the caller already knows
    // them (folder identifier → totals of the files directly in it, every
    // name counted) and the list's files with several names
    // (store/folders/FolderLinks.h), which count once in each total.
    static void computeFolderAggregates(db::Connection& c, ListID list,
                                        std::unordered_map<int64_t, FolderAccumulator> direct,
                                        const std::vector<std::vector<LinkedName>>& links);
    // The node of one folder; folderNotFound when there is no such row.
    static FolderNode fetchFolder(db::Connection& c, FolderID folder);
    // The nodes of the given folders by identifier; missing ones are left out.
    static std::unordered_map<FolderID, FolderNode> fetchFolders(
        db::Connection& c, const std::vector<FolderID>& folders);
    // The folder's own order key and the key just past its subtree.
    static std::pair<db::Bytes, db::Bytes> folderKeyRange(db::Connection& c, FolderID folder);

    // ---- Lookups (FolderLookups.cpp) ----
    // Each one read; folders in tree order (order_key) wherever ordered.

    FolderNode folder(FolderID folder);
    // The folder stored at `path` (trailing separators ignored; exact,
    // case-sensitive bytes), or nothing.
    std::optional<FolderNode> folderAtPath(ListID list, const FilePath& path);
    // The folders without a parent, in root order.
    std::vector<FolderNode> rootFolders(ListID list);
    // The folders above `folder`, top folder first, the folder itself left out.
    std::vector<FolderNode> ancestors(FolderID folder);
    // The folder and all its descendants, in tree order.
    std::vector<FolderNode> subtreeFolders(FolderID folder);
    std::vector<FolderNode> allFolders(ListID list);
    // Where each folder of the list lies and whether it was listed as a
    // package or as the folder above the files of a plain list, in
    // identifier order: a narrow read for callers that visit every folder.
    struct FolderPlace {
        std::string path;
        bool isPackage = false;
        bool isDroppedFilesParent = false;
    };
    std::vector<FolderPlace> folderPlaces(ListID list);

    // Brings the totals of the folders whose own rows changed, and of every
    // folder above them, up to date from their rows and the stored totals
    // of their other children (FolderAggregates.cpp). False, having
    // written nothing, when a stored total it would build on is missing;
    // the caller then computes the whole list's totals.
    static bool updateFolderAggregates(db::Connection& c, ListID list,
                                       const std::vector<int64_t>& changedFolders);
    // Moves the stored totals of the rows' folders and every folder above
    // them by the rows' shares, put back (`added`) or taken out, without
    // reading any other row (FolderTotalsFollowing.cpp).
    // False, having written nothing, where only reading the folders' rows
    // can give what a computation over all rows would: totals or kept
    // counts of the date extremes missing, a removed row that was the last
    // at a folder's newest or oldest date, sums past exact arithmetic.
    static bool followFolderAggregates(db::Connection& c, ListID list,
                                       const std::vector<FolderRowShare>& rows, bool added);

  private:
    Library& library_;
};

}  // namespace kel

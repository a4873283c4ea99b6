// What a list's scan covered, as the comparison of two scans and the
// tracked folders' history both ask it: the one folder the list scanned,
// and the folders the scan could not read. Both read the list's own rows
// (its list row and its top folder) on a connection the caller holds.
//
// Threading: inside the caller's read or write, on its thread. Errors:
// FileStoreError::listNotFound (unreadable folders of a list that is
// missing or being deleted) and the database's errors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/db/Connection.h"
#include "store/types/StoreTypes.h"

namespace kel {

class ScanCoverage {
  public:
    // The one folder a list scanned (trailing slashes stripped), or nothing
    // for a query result, several roots, or dropped files.
    static std::optional<FilePath> singleFolderRoot(db::Connection& c, const KelvaneInfo& list);
    // The folders the list's scan could not read; stored text that does
    // not decode gives none.
    static std::vector<std::string> fetchUnreadableFolders(db::Connection& c, ListID list);
};

}  // namespace kel

// The partial indexes a finished large list has of its own, over its range
// of row ids, by number and by name. The writer makes them when it
// finishes a list past the index threshold; views choose them by name,
// deletion drops them, migrations add the ones older lists lack.
//
// Threading: the functions taking a connection run inside the caller's
// transaction; the others are pure.
#pragma once

#include <string>

#include "store/db/Connection.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

// A finished large list's own indexes, partial over its range of row ids:
// 0 name key, 1 size, 2 date, then the view indexes: 3 sizes largest first,
// 4 the narrow attributes (kind, size, flags, date, folder), 5 the
// attributes by folder. Names have no index: their kept chunks
// (store/views/StoredNames.h) serve the text tests that read every name.
inline constexpr int kPerListIndexCount = 6;
inline constexpr int kSizeDescendingIndex = 3;
inline constexpr int kAttributesIndex = 4;
inline constexpr int kFolderAttributesIndex = 5;
// The first index that lists indexed before the view indexes existed lack.
inline constexpr int kFirstViewIndex = kSizeDescendingIndex;

// The statement that makes one of those indexes (IF NOT EXISTS).
std::string perListIndexStatement(ListID list, int which);
// That index's name: "file_namekey_L7", "file_size_L7", "file_attrs_L7"…
std::string perListIndexName(ListID list, int which);
// Makes the list's indexes from `first` on, with their planner statistics.
void makePerListIndexes(db::Connection& c, ListID list, int first);

}  // namespace kel

// What the tool says about folders a scan could not read: a sentence after
// the scan's summary (and the paths when asked), and a count per list.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "store/types/StoreTypes.h"

namespace kel {
class FileStore;
}  // namespace kel

namespace kel::cli {

// "1 folder couldn't be read." or "1,234 folders couldn't be read."; empty
// for no folder.
std::string unreadableFoldersSentence(int64_t count);

// Prints the sentence for the list's unreadable folders on `out` and, with
// `listPaths`, each path on a line of its own (control characters escaped),
// followed by a tab and "too deeply nested" for a folder at the path bound.
// Returns the paths.
std::vector<std::string> reportUnreadableFolders(FileStore& store, ListID list, bool listPaths,
                                                 std::FILE* out);

}  // namespace kel::cli

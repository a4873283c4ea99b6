// Opening a folder from the Insights screen (a folder map block, a
// largest-folders bar): the folder is looked up by its path on the open
// list's pool, never on the main thread, and the list's scope moves to it
// only if, when the answer comes back, the list still exists and shows
// the same view as when the folder was clicked (same scope, filter,
// search and sort). A failed or empty lookup does nothing, silently: the
// folder may be gone from the library after a rescan.
//
// Also the sentence the "Folder map" panel shows in place of a map.
//
// Threading: main thread; the lookup runs on ListViewModel's pool.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "store/types/StoreTypes.h"

namespace kel {

class ListViewModel;

// Looks `path` up and scopes `list` to it (see the file comment). `done`,
// when given, runs on the main thread after the answer was applied or
// dropped, with whether the scope moved.
void openFolderAtPath(ListViewModel& list, const std::string& path,
                      std::function<void(bool moved)> done = {});

// "Photos has no subfolders. Its 1,204 files take 3.2 GB." ("This folder"
// without a scope folder; "1 file takes"; "files and links" when `links`
// of the files are symbolic links, filesNoun).
std::string folderMapSentence(const std::optional<FolderNode>& scopeFolder, int64_t files,
                              int64_t bytes, int64_t links = 0);

}  // namespace kel

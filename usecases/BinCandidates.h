// Which of the targets of a move to the Trash are moved: when folders are
// among them, the targets inside one of those folders go with their folder
// and are dropped here. Paths compare as bytes, one trailing "/" ignored.
#pragma once

#include <string>
#include <unordered_set>

#include "usecases/RowTarget.h"

namespace kel {

// The normalised paths of the folders a move to the Trash takes.
using BinFolders = std::unordered_set<std::string>;

// The path with one trailing "/" removed when it is longer than "/".
std::string normalisedBinPath(const FilePath& path);

// The targets, in order, without those that lie below a selected folder.
RowTargets binCandidates(const RowTargets& targets);
// The same with the selected folders given: a job that reads its targets
// a page at a time knows every folder among them before the first page.
RowTargets binCandidates(const RowTargets& targets, const BinFolders& folders);

// The normalised paths of the folders among `targets`.
BinFolders binFoldersOf(const RowTargets& targets);

// Whether `path` lies strictly below the folder `folder` (both normalised).
bool isBelowBinFolder(const std::string& path, const std::string& folder);

}  // namespace kel

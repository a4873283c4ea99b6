/*
 * Takes the first path and the folders out of the targets before moving them into pages.
 */
#include "usecases/BinTargets.h"

namespace kel {

BinTargets binTargetsOf(RowTargets targets) {
    BinTargets bin;
    if (!targets.empty()) bin.first = targets.front().url;
    bin.folders = binFoldersOf(targets);
    bin.rows = RowTargetPages(std::move(targets));
    return bin;
}

}  // namespace kel

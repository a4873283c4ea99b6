// One row a layout acts on: the item on disk and, when it has them, its
// stored row and folder record. Layouts build these from the rows they
// show; RowActions takes them in display order.
#pragma once

#include <optional>
#include <vector>

#include "model/FilePath.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

struct RowTarget {
    FilePath url;
    // Absent for a folder of the tree that is not itself a row.
    std::optional<RowID> rowID;
    // The folder record, for a folder the list's hierarchy knows.
    std::optional<FolderID> folderID;
    // A plain folder (a package counts as a file).
    bool isFolder = false;
    std::optional<FilePath> scanRoot;

    bool operator==(const RowTarget&) const = default;
};

using RowTargets = std::vector<RowTarget>;

}  // namespace kel

/*
 * Moves a list's scope up to the parent of its loaded scope folder.
 */
#include "app/list/EnclosingFolder.h"

#include "app/list/ListViewModel.h"

namespace kel {

void goToEnclosingFolder(ListViewModel& list) {
    if (!list.scope()) return;
    std::optional<FolderID> parent;
    const std::optional<FolderNode>& folder = list.scopeFolder();
    // A scope folder of another id is ignored, so its parent is never used.
    if (folder && folder->id == *list.scope()) parent = folder->parentID;
    list.setScope(parent);
}

}  // namespace kel

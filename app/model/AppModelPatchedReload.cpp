// The reload that reads again only the lists a few writes touched: at a
// scan's start and end the main thread reads the scan's own records (and
// its folder's), never the whole library.
#include "app/model/AppModel.h"
#include "app/model/PatchedLists.h"
#include "store/FileStore.h"

namespace kel {

bool AppModel::reloadListsOf(std::set<ListID> lists, std::optional<TrackedFolderID> folder) {
    assertMainThread();
    if (services_.readLists) return reloadLists();
    // A background read begun before this one holds the old records of
    // these lists: it is dropped, and begun again once they are in place.
    const bool backgroundPending =
        backgroundReloadSerial_ != 0 && backgroundReloadSerial_ == reloadSerial_;
    ++reloadSerial_;
    backgroundReloadSerial_ = 0;
    bool ok = true;
    try {
        // Lists that leave the folder are read again by id.
        if (folder)
            for (const KelvaneInfo& info : *lists_)
                if (info.trackedFolderID == folder) lists.insert(info.id);
        std::optional<std::vector<KelvaneInfo>> patched =
            patchedLists(*lists_, lists, store_->lists().recordsOf(lists, folder));
        if (patched) {
            lists_ = std::make_shared<const std::vector<KelvaneInfo>>(std::move(*patched));
            emit listsChanged();
        }
        resolveRoots();
        takeFolders(store_->history().trackedFolderSummaries(*lists_));
    } catch (const std::exception& e) {
        presentError(kListsUnreadable, e.what());
        ok = false;
    }
    afterReload();
    if (backgroundPending) reloadListsInBackground();
    return ok;
}

}  // namespace kel

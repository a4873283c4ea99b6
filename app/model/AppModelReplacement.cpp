// A plain list scanned again: the new list takes the old one's place.
#include "app/model/AppModel.h"
#include "app/model/AppModelScanState.h"
#include "store/FileStore.h"

namespace kel {

void AppModel::completeReplacement(ListID replaced, ListID replacement, const ScanResult& result) {
    assertMainThread();
    std::optional<KelvaneInfo> old;
    try {
        old = store_->lists().info(replaced);
    } catch (const std::exception&) {
    }
    const KelvaneInfo* info = std::get_if<KelvaneInfo>(&result);
    if (old && info && info->state == KelvaneInfo::State::finished) {
        // Each step is bookkeeping: a store error skips that step only.
        try {
            store_->lists().rename(replacement, old->name);
        } catch (const std::exception&) {
        }
        if (old->isSaved) {
            try {
                store_->lists().setSaved(replacement, true);
            } catch (const std::exception&) {
            }
        }
        if (sidebarSelection_ == SidebarItem::list(replaced)) selectList(replacement);
        if (!old->trackedFolderID) {
            try {
                store_->lists().deleteList(replaced);
            } catch (const std::exception&) {
            }
            columns_->removeOwnLayout(ColumnLayoutOwner::list(replaced));
        }
        return;
    }
    if (old && sidebarSelection_ == SidebarItem::list(replacement)) selectList(replaced);
}

}  // namespace kel

// The application model's open list: how it follows the sidebar selection,
// what a reload brings up to date in it, the comparison that closes when
// its lists go or the selection leaves its target, and the column layout
// owner that follows the open list.
#include "app/model/AppModel.h"

namespace kel {
namespace {

constexpr const char* kLastLayoutKey = "LastLayout";

}  // namespace

void AppModel::setOpenList(std::unique_ptr<ListViewModel> list) {
    assertMainThread();
    // Kept alive until observers have heard of the new one.
    std::unique_ptr<ListViewModel> previous = std::move(openList_);
    openList_ = std::move(list);
    emit openListChanged();
    syncLayoutOwner();
    previous.reset();
}

void AppModel::setComparison(std::unique_ptr<ComparisonModel> comparison) {
    assertMainThread();
    std::unique_ptr<ComparisonModel> previous = std::move(comparison_);
    const bool closing = previous && !comparison;
    comparison_ = std::move(comparison);
    emit comparisonChanged();
    previous.reset();
    if (closing) applyPendingRetention();
}

void AppModel::closeComparison() {
    setComparison(nullptr);
}

void AppModel::selectionChanged(const std::optional<SidebarItem>& old) {
    if (sidebarSelection_ == old) {
        openSelectedList(false);
        return;
    }
    if (comparison_) closeComparison();
    openSelectedList(false);
}

void AppModel::openSelectedList(bool force) {
    assertMainThread();
    const std::optional<ListID> selected = selectedListID();
    if (comparison_ && (!selected || comparison_->target().id != *selected)) closeComparison();
    if (openList_)
        preferences().set(kLastLayoutKey,
                          std::string(ListViewModel::layoutRawValue(openList_->layout())));
    if (!selected) {
        setOpenList(nullptr);
        return;
    }
    if (openList_ && openList_->listID() == *selected && !force) return;

    auto list = std::make_unique<ListViewModel>(store_, *selected, listInfo(*selected),
                                                services_.preferences);
    list->setIsReadOnly(isOlderScan(*selected));
    // Reopening the running scan's list shows it scanning again.
    if (runningScan_ == *selected) list->setIsScanning(true);
    std::optional<ListViewModel::Layout> layout;
    if (std::optional<std::string> word = preferences().string(kLastLayoutKey))
        layout = ListViewModel::layoutFromRawValue(*word);
    list->setLayout(layout.value_or(ListViewModel::Layout::list));
    setOpenList(std::move(list));
}

void AppModel::syncLayoutOwner() {
    std::optional<ColumnLayoutOwner> wanted;
    if (openList_) wanted = layoutOwner(openList_->listID());
    if (columns_->activeOwner() != wanted) columns_->setActiveOwner(wanted);
}

void AppModel::updateAfterReload() {
    if (openList_) {
        const ListID id = openList_->listID();
        if (std::optional<KelvaneInfo> info = listInfo(id); info && !openList_->isScanning())
            openList_->setInfo(std::move(info));
        openList_->setIsReadOnly(isOlderScan(id));
    }
    if (comparison_ && (!listInfo(comparison_->base().id) || !listInfo(comparison_->target().id)))
        closeComparison();
    syncLayoutOwner();
}

}  // namespace kel

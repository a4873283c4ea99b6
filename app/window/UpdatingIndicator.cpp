/*
 * Turns the list's busy signals into a delayed shown state. Every state signal leads to update(),
 * which acts only when the combined busy value flips: it then starts the timer, or stops it and
 * hides. The text is worked out from the list on demand, and textChanged only tells listeners to
 * ask again.
 */
#include "app/window/UpdatingIndicator.h"

namespace kel {

UpdatingIndicator::UpdatingIndicator(ListViewModel& list, std::unique_ptr<DelayTimer> timer,
                                     QObject* parent)
    : QObject(parent), list_(list), timer_(std::move(timer)) {
    for (auto signal : {&ListViewModel::isRefreshingChanged, &ListViewModel::refreshPendingChanged,
                        &ListViewModel::layoutIsLoadingChanged, &ListViewModel::isScanningChanged})
        connect(&list_, signal, this, &UpdatingIndicator::update);
    for (auto signal : {&ListViewModel::filterChanged, &ListViewModel::searchTextChanged,
                        &ListViewModel::isRefreshingChanged, &ListViewModel::refreshPendingChanged,
                        &ListViewModel::layoutIsLoadingChanged})
        connect(&list_, signal, this, &UpdatingIndicator::textChanged);
    // The list may already be busy when the indicator is made, and no signal would report that.
    update();
}

bool UpdatingIndicator::isBusy(const ListViewModel& list) {
    return (list.isRefreshing() || list.refreshPending() || list.layoutIsLoading()) &&
           !list.isScanning();
}

std::string UpdatingIndicator::text(const ListViewModel& list) {
    // This wording is only for a layout loading on its own; a running or waiting refresh takes
    // precedence.
    if (list.layoutIsLoading() && !list.isRefreshing() && !list.refreshPending())
        return "Finding folders with matches\u2026";
    if (!list.filter() && !ListViewModel::nameSearchQuery(list.searchText()))
        return "Updating\u2026";
    return "Applying filter\u2026";
}

void UpdatingIndicator::update() {
    const bool busy = isBusy(list_);
    // More signals during one busy spell don't restart the delay: busy at 0 ms and signalled again
    // at 200 ms still shows at 350 ms.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        timer_->start(kDelay, [this] { setShown(true); });
    } else {
        // The timer is stopped before hiding, so a pending start can't show the indicator after
        // the work has ended.
        timer_->stop();
        setShown(false);
    }
}

void UpdatingIndicator::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    emit shownChanged();
}

}  // namespace kel

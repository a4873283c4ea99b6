/*
 * Gathers inputs behind one scheduled_ flag and queues the owner's callback once per burst; the
 * callback must call beginApply, or no later request is queued.
 */
#include "app/history/ChangeViewInputs.h"

#include <QMetaObject>

#include "app/values/ValueFormatter.h"

namespace kel {

ChangeViewInputs::ChangeViewInputs(QObject* owner, std::function<void()> apply)
    : owner_(owner), apply_(std::move(apply)) {}

void ChangeViewInputs::setSizeUnit(SizeUnit unit) {
    pendingUnit_ = unit;
    request();
}

void ChangeViewInputs::setLayout(const ColumnLayout& layout) {
    pendingLayout_ = layout;
    request();
}

void ChangeViewInputs::request() {
    if (scheduled_) return;
    scheduled_ = true;
    // The owner is the call's context object, so Qt drops a queued call when the owner is
    // destroyed first.
    QMetaObject::invokeMethod(owner_, apply_, Qt::QueuedConnection);
}

bool ChangeViewInputs::takeSizeUnit() {
    std::optional<SizeUnit> unit = pendingUnit_;
    pendingUnit_.reset();
    // Switching away and back within one pass ends here, as only the last pending unit is
    // compared.
    if (!unit || unit == appliedUnit_) return false;
    appliedUnit_ = unit;
    ValueFormatter::shared().setSizeUnit(*unit);
    return true;
}

std::optional<ColumnLayout> ChangeViewInputs::takeLayout() {
    std::optional<ColumnLayout> layout = std::move(pendingLayout_);
    pendingLayout_.reset();
    if (!layout || layout == appliedLayout_) return std::nullopt;
    appliedLayout_ = layout;
    return layout;
}

}  // namespace kel

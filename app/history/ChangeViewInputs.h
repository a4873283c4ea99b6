// What the changes table and the changes tree take from their screen,
// coalesced: any number of updates (a size unit, the table's column layout)
// and requests (a new filtering, a tree that arrived) within one pass of
// the event loop lead to one call of the owner's apply on the next pass.
// There the owner takes what changed: a size unit that differs from the
// one applied last (it becomes the shared formatter's), a layout that
// differs from the one applied last.
//
// Threading: main thread.
#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "app/list/ColumnLayout.h"
#include "model/SizeUnit.h"

namespace kel {

class ChangeViewInputs {
  public:
    // `apply` runs on `owner`'s thread while `owner` lives.
    ChangeViewInputs(QObject* owner, std::function<void()> apply);

    void setSizeUnit(SizeUnit unit);
    void setLayout(const ColumnLayout& layout);
    // Asks for an apply without new inputs.
    void request();

    // Called first thing in apply: clears the request, so an update made
    // during the apply asks for another pass.
    void beginApply() { scheduled_ = false; }
    // The pending size unit applied (to the shared value formatter); true
    // when it differs from the one applied before. Clears the pending one.
    bool takeSizeUnit();
    // The pending layout when it differs from the one applied before (it
    // becomes the applied one); nothing otherwise. Clears the pending one.
    std::optional<ColumnLayout> takeLayout();
    const std::optional<ColumnLayout>& appliedLayout() const { return appliedLayout_; }

  private:
    QObject* owner_;
    std::function<void()> apply_;
    bool scheduled_ = false;
    std::optional<SizeUnit> pendingUnit_;
    std::optional<SizeUnit> appliedUnit_;
    std::optional<ColumnLayout> pendingLayout_;
    std::optional<ColumnLayout> appliedLayout_;
};

}  // namespace kel

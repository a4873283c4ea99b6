// The open list's updating indicator: when a refresh (or the layout's own
// loading) keeps the list busy for longer than 0.35 s, the layout dims and
// a capsule says what is being computed. Busy: a refresh runs or waits, or
// the layout loads, and the list isn't being scanned (a scan's live
// refreshes never show it). Each change of busy restarts the delay; not
// busy hides at once, so a refresh shorter than the delay never shows.
//
// Threading: main thread. The list must outlive the indicator.
#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <string>

#include "app/list/ListViewModel.h"
#include "app/window/DelayTimer.h"

namespace kel {

class UpdatingIndicator : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kDelay{350};
    static constexpr double kDimmedOpacity = 0.55;

    explicit UpdatingIndicator(ListViewModel& list,
                               std::unique_ptr<DelayTimer> timer = DelayTimer::make(),
                               QObject* parent = nullptr);

    static bool isBusy(const ListViewModel& list);
    // "Finding folders with matches…", "Updating…" or "Applying filter…".
    static std::string text(const ListViewModel& list);

    bool isShown() const { return shown_; }
    std::string text() const { return text(list_); }

  signals:
    void shownChanged();
    void textChanged();

  private:
    void update();
    void setShown(bool shown);

    ListViewModel& list_;
    std::unique_ptr<DelayTimer> timer_;
    bool busy_ = false;
    bool shown_ = false;
};

}  // namespace kel

// A view's appearance sequence: the first time the view is shown, an
// AnimationClock of the sequence's length starts, and every frame hands
// the seconds since then to `tick` (which then repaints or moves what the
// time changes). Before the first showing the time is 0. Once the clock
// has run out nothing ticks any more.
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/onboarding/AnimationClock.h"

namespace kel {

class AppearanceSequence : public QObject {
    Q_OBJECT

  public:
    AppearanceSequence(QWidget* view, double seconds, std::function<void(double)> tick);

    double seconds() const { return seconds_; }
    bool started() const { return started_; }
    AnimationClock& clock() { return *clock_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AnimationClock* clock_;
    std::function<void(double)> tick_;
    double seconds_ = 0;
    bool started_ = false;
};

}  // namespace kel

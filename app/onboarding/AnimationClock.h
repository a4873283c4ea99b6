// The time of one animated sequence of the tour: seconds since it started,
// ticking with Qt's animation timer until the sequence's end, then still.
// It is a QAbstractAnimation, so a test that installs its own
// QAnimationDriver sets the time, and a grab at a chosen instant shows the
// same picture on every machine.
//
// Threading: main thread.
#pragma once

#include <QAbstractAnimation>

namespace kel {

class AnimationClock : public QAbstractAnimation {
    Q_OBJECT

  public:
    // Runs for `seconds` once started (a sequence that is complete at once
    // runs for none, ticking once at 0).
    explicit AnimationClock(double seconds, QObject* parent = nullptr);

    int duration() const override { return durationMs_; }
    double seconds() const { return currentTime() / 1000.0; }

  signals:
    void ticked(double seconds);

  protected:
    void updateCurrentTime(int ms) override;

  private:
    int durationMs_;
};

}  // namespace kel

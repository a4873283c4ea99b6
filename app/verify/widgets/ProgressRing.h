// The running check's ring: a full track, an accent arc from the top
// clockwise with round caps, and the percentage (or "…") in its centre.
// A new arc length slides there over 0.3 s, easing out.
//
// Threading: main thread.
#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include "app/verify/VerifyViewTexts.h"

namespace kel {

class ProgressRing : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSide = 110;
    static constexpr int kLineWidth = 8;
    static constexpr int kAnimationMs = 300;

    explicit ProgressRing(QWidget* parent = nullptr);

    // Shows `state`; the arc moves there animated when `animate`.
    void setState(const RingState& state, bool animate);
    const RingState& state() const { return state_; }
    // The arc's length as drawn now, 0 to 1.
    double shownFraction() const { return shown_; }

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return {kSide, kSide}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    RingState state_;
    double shown_ = kRingActivityFraction;
    QVariantAnimation animation_;
};

}  // namespace kel

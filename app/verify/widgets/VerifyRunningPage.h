// The running check: the progress ring, the headline, the count line, the
// rate line and "Stop" (Esc), in a centred column. Redrawn with each
// progress value the model puts into its phase; the rate line reads the
// clock then.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "model/TimePoint.h"

namespace kel {

class ProgressRing;
class ValueFormatter;
class VerifyModel;

class VerifyRunningPage : public QWidget {
    Q_OBJECT

  public:
    // `now` reads the clock (tests give their own); `bytes` formats sizes.
    VerifyRunningPage(VerifyModel& model, const ValueFormatter& bytes,
                      std::function<TimePoint()> now, QWidget* parent = nullptr);

    ProgressRing* ring() const { return ring_; }
    QLabel* headline() const { return headline_; }
    QLabel* countLine() const { return count_; }
    QLabel* rateLine() const { return rate_; }
    QPushButton* stopButton() const { return stop_; }

    void refresh();

  private:
    VerifyModel& model_;
    const ValueFormatter& bytes_;
    std::function<TimePoint()> now_;
    ProgressRing* ring_;
    QLabel* headline_;
    QLabel* count_;
    QLabel* rate_;
    QPushButton* stop_;
    int64_t shownBytes_ = -1;
};

}  // namespace kel

/*
 * Implements the delay with one single-shot QTimer and one stored callback, which the timeout
 * runs.
 */
#include "app/window/DelayTimer.h"

namespace kel {

namespace {

class QtDelayTimer : public DelayTimer {
  public:
    QtDelayTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (call_) call_();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> call) override {
        call_ = std::move(call);
        // Starting a running QTimer restarts it, so the earlier deadline is dropped together with
        // the earlier call.
        timer_.start(delay);
    }
    void stop() override {
        timer_.stop();
        call_ = nullptr;
    }

  private:
    QTimer timer_;
    std::function<void()> call_;
};

}  // namespace

std::unique_ptr<DelayTimer> DelayTimer::make() {
    return std::make_unique<QtDelayTimer>();
}

}  // namespace kel

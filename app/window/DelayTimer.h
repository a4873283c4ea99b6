// A restartable one-shot delay, so timed view behaviour can be tested on a
// fake clock: start() replaces any pending call; stop() drops it.
//
// Threading: main thread; the call runs there.
#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace kel {

class DelayTimer {
  public:
    virtual ~DelayTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> call) = 0;
    virtual void stop() = 0;

    // A QTimer on the main thread's event loop.
    static std::unique_ptr<DelayTimer> make();
};

}  // namespace kel

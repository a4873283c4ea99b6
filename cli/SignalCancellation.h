// Turns Ctrl-C (SIGINT), SIGTERM and SIGHUP into the cancellation of one job.
// While an instance lives, both signals are blocked in every thread the
// process starts afterwards and a watcher thread waits for them; the first
// one cancels the source. Make it before any other thread is started.
// A command that was cancelled exits with 128 + signal().
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

#include "model/Cancellation.h"

namespace kel::cli {

// The signal that cancelled the running command, or 0; the exit code of a
// cancelled command is 128 + this signal.
inline std::atomic<int>& cancellingSignal() {
    static std::atomic<int> signal{0};
    return signal;
}

class SignalCancellation {
  public:
    explicit SignalCancellation(CancellationSource source);
    ~SignalCancellation();
    SignalCancellation(const SignalCancellation&) = delete;
    SignalCancellation& operator=(const SignalCancellation&) = delete;

    // The signal that cancelled the job, or 0.
    int signal() const { return received_.load(); }

  private:
    CancellationSource source_;
    sigset_t previousMask_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> received_{0};
    std::thread watcher_;
};

}  // namespace kel::cli

#include "cli/SignalCancellation.h"

#include <pthread.h>

#include <ctime>

namespace kel::cli {

namespace {

sigset_t cancellingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

SignalCancellation::SignalCancellation(CancellationSource source) : source_(std::move(source)) {
    sigset_t set = cancellingSignals();
    // Threads inherit the mask, so the signals reach only the watcher.
    pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    watcher_ = std::thread([this, set] {
        // Looks every 100 ms whether the job has ended.
        const timespec pause{0, 100 * 1000 * 1000};
        while (!stopping_.load()) {
            int signal = sigtimedwait(&set, nullptr, &pause);
            if (signal > 0) {
                received_.store(signal);
                source_.cancel();
                return;
            }
        }
    });
}

SignalCancellation::~SignalCancellation() {
    stopping_.store(true);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace kel::cli

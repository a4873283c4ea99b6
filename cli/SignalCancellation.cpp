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
    sigaddset(&set, SIGHUP);  // a closed terminal
    return set;
}

}  // namespace

SignalCancellation::SignalCancellation(CancellationSource source) : source_(std::move(source)) {
    sigset_t set = cancellingSignals();
    // Threads inherit the mask, so the signals reach only the watcher.
    pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    watcher_ = std::thread([this, set] {
        // The pause only bounds how long a lost wake-up could delay the end.
        const timespec pause{1, 0};
        while (!stopping_.load()) {
            int signal = sigtimedwait(&set, nullptr, &pause);
            // The destructor wakes this thread with a SIGINT of its own.
            if (signal > 0 && !stopping_.load()) {
                received_.store(signal);
                cancellingSignal().store(signal);
                source_.cancel();
                return;
            }
        }
    });
}

SignalCancellation::~SignalCancellation() {
    stopping_.store(true);
    // A signal sent to the watcher alone ends its wait at once.
    pthread_kill(watcher_.native_handle(), SIGINT);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace kel::cli

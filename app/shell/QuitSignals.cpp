/*
 * Carries signals from an async handler to the event loop through a non-blocking pipe, one byte
 * per signal.
 */
#include "app/shell/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace kel {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// At file scope because a signal handler receives no object pointer.
int pipeEnds[2] = {-1, -1};

void writeSignal(int signal) {
    // write() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // Without a pipe no handler is installed, so the signals keep their previous effect.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        // Empties the pipe, then ends because the non-blocking read fails.
        while (::read(pipeEnds[0], &number, 1) == 1) {
            if (onSignal_) onSignal_(number);
        }
    });
    struct sigaction action {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    // Handlers go first, so that none writes to a closed descriptor.
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
    notifier_.reset();
    for (int& end : pipeEnds) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

}  // namespace kel

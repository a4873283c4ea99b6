/*
 * Writes a buffer piece by piece, dropping what each write took, and waits in poll when the
 * descriptor is full. Cancellation is looked at only in that wait.
 */
#include "model/WriteAll.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kel {

namespace {
constexpr int kWaitSliceMs = 100;
}  // namespace

bool waitUntilWritable(int fd, const CancellationToken& cancel) {
    for (;;) {
        if (cancel.isCancelled()) return false;
        struct pollfd waited {
            fd, POLLOUT, 0
        };
        // The short timeout brings the loop back to the token. poll also reports errors and
        // hang-ups here, which the next write turns into a failure.
        const int ready = ::poll(&waited, 1, kWaitSliceMs);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the write reports it
    }
}

bool writeAll(int fd, std::string_view bytes, const CancellationToken& cancel) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitUntilWritable(fd, cancel)) continue;
            errno = ECANCELED;
            return false;
        }
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace kel

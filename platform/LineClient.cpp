/*
 * Connects to a local socket without blocking, then sends and receives whole lines on it. Both
 * directions try the socket and fall back on waitFor(), which polls in short slices so that
 * deadline and cancellation are seen. Bytes received beyond one line stay in the object for the
 * next readLine().
 */
#include "platform/LineClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kel {

namespace {

// Polls in slices of this length, so that a cancellation is seen soon.
constexpr std::chrono::milliseconds kCancelCheck{50};

// At most a poll slice: a far deadline (time_point::max) fits an int too.
int millisecondsUntil(LineClient::Clock::time_point deadline) {
    const auto now = LineClient::Clock::now();
    if (deadline <= now) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // With 20 ms left this gives 20, with 10 s left 50. Less than a millisecond is cut to 0, which
    // makes waitFor() poll once more and then give up.
    return static_cast<int>(std::min<int64_t>(left.count(), kCancelCheck.count()));
}

}  // namespace

LineClient::Connection LineClient::connect(const FilePath& socketFile) {
    Connection result;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The size must stay below the array's, so that a zero byte from the cleared address still
    // ends the path.
    if (socketFile.bytes().size() >= sizeof(address.sun_path)) {
        result.refused = true;
        return result;
    }
    std::memcpy(address.sun_path, socketFile.c_str(), socketFile.bytes().size());

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.refused = true;
        return result;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // A full backlog (EAGAIN) is a listener that is busy, not a refusal.
        if (errno != EAGAIN && errno != EINPROGRESS) result.refused = true;
        ::close(fd);
        return result;
    }
    result.client.reset(new LineClient(fd));
    return result;
}

LineClient::~LineClient() {
    ::close(fd_);
}

bool LineClient::waitFor(short events, Clock::time_point deadline,
                         const CancellationToken& cancel) const {
    for (;;) {
        if (cancel.isCancelled()) return false;
        const int left = millisecondsUntil(deadline);
        pollfd p{fd_, events, 0};
        const int ready = ::poll(&p, 1, left);
        // Hang-ups and errors count as ready too; the send or receive that follows then reports
        // them.
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        // An empty poll ends the wait only when no time was left; otherwise just one slice has
        // passed.
        if (ready == 0 && left == 0) return false;
    }
}

bool LineClient::writeLine(std::string_view text, Clock::time_point deadline,
                           const CancellationToken& cancel) {
    const std::string line = std::string(text) + "\n";
    size_t written = 0;
    while (written < line.size()) {
        // Without MSG_NOSIGNAL, a peer that has gone would raise SIGPIPE, which by default ends
        // the process. A send may take only part of the line, so the loop goes on from `written`.
        ssize_t n = ::send(fd_, line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(POLLOUT, deadline, cancel)) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<std::string> LineClient::readLine(Clock::time_point deadline,
                                                const CancellationToken& cancel) {
    char buffer[4096];
    for (;;) {
        // The buffer is searched before receiving, as one receive may have brought several lines.
        if (size_t end = received_.find('\n'); end != std::string::npos) {
            std::string line = received_.substr(0, end);
            received_.erase(0, end + 1);
            return line;
        }
        // Tested before each receive, so the buffer holds at most 64 KiB plus one read of 4096
        // bytes.
        if (received_.size() > kLongestLine) return std::nullopt;
        if (!waitFor(POLLIN, deadline, cancel)) return std::nullopt;
        ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;  // closed without a whole line
        received_.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace kel

#include "app/shell/InstanceClaim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

namespace kel {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd` until the deadline; false on timeout or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, millisecondsUntil(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const FilePath& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), file.text());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return nullptr;
        throw std::system_error(error, std::generic_category(), file.text());
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    ::close(fd_);
}

InstanceExchange exchangeRequest(const FilePath& socketFile, const std::string& request,
                                 Clock::time_point deadline) {
    InstanceExchange result;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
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
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // A full backlog (EAGAIN) is a listener that is busy, not a refusal.
        if (errno != EAGAIN && errno != EINPROGRESS) result.refused = true;
        return result;
    }

    const std::string line = request + "\n";
    size_t written = 0;
    while (written < line.size()) {
        ssize_t n = ::send(fd, line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline)) return result;
        } else {
            return result;
        }
    }

    std::string received;
    char buffer[512];
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline)) return result;
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return result;  // closed without a whole line
        received.append(buffer, static_cast<size_t>(n));
        if (size_t end = received.find('\n'); end != std::string::npos) {
            result.answer = received.substr(0, end);
            return result;
        }
        if (received.size() > 64 * 1024) return result;  // no sane answer is this long
    }
}

InstanceClaim claimInstance(const InstanceFolder& folder, const std::string& request,
                            std::chrono::milliseconds patience, std::chrono::milliseconds startup) {
    InstanceClaim claim;
    if (std::optional<std::string> problem = folder.prepare()) {
        claim.error = *problem;
        return claim;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point answerDeadline = start + patience;
    const Clock::time_point deadline = start + std::max(patience, startup);
    for (;;) {
        try {
            claim.lock = InstanceLock::tryAcquire(folder.lockFile());
        } catch (const std::system_error& e) {
            claim.error =
                "Kelvane couldn\u2019t take its instance lock: " + std::string(e.what()) + ".";
            return claim;
        }
        if (claim.lock) {
            claim.role = InstanceRole::primary;
            return claim;
        }
        if (request.empty()) {
            claim.role = InstanceRole::handedOver;
            return claim;
        }
        InstanceExchange exchange =
            exchangeRequest(folder.socketFile(), request, Clock::now() + patience);
        if (exchange.answer) {
            claim.role = InstanceRole::handedOver;
            claim.answer = *exchange.answer;
            return claim;
        }
        // A listener that takes requests but doesn't answer them is stuck;
        // one that isn't listening yet may still be starting.
        const Clock::time_point now = Clock::now();
        if (now >= (exchange.refused ? deadline : answerDeadline)) {
            claim.role = InstanceRole::unresponsive;
            return claim;
        }
        // Still starting, or just gone: look again shortly.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(50, millisecondsUntil(deadline))));
    }
}

}  // namespace kel

/*
 * Decides whether this process becomes the primary instance or hands its request to the one
 * already running. claimInstance() prepares the folder, then in each round tries the file lock
 * first and the socket second, until it holds the lock, gets an answer or runs out of time. The
 * lock alone makes a process primary; the socket just carries the request and its answer.
 */
#include "app/shell/InstanceClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/LineClient.h"

namespace kel {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at 0, so a deadline already past never gives a negative wait.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// Null means another holder has the lock; every other failure throws. The lock belongs to the open
// descriptor, not to the file's existence, so a file left behind by an ended process doesn't block
// the next one.
std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const FilePath& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), file.text());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() may overwrite errno.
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
    LineClient::Connection connection = LineClient::connect(socketFile);
    // Kept even when there is no client: claimInstance() chooses its time limit by it.
    result.refused = connection.refused;
    if (!connection.client || !connection.client->writeLine(request, deadline)) return result;
    result.answer = connection.client->readLine(deadline);
    return result;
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
    // At least as long as patience, so a short startup value can't cut the wait for an answer.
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
        // With nothing to pass on, a held lock is enough to finish, and the socket isn't touched.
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
        // With a patience of 2 s and a startup of 10 s, refused connections are retried until 10 s
        // after the start, while other failures end the wait once 2 s have passed. Each retry goes
        // back to the lock, so this process becomes primary if the holder has exited meanwhile.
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

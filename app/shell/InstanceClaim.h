// Decides at start whether this process is the application's one instance
// or a second start that hands its request to the running one.
//
// The instance is whoever holds an exclusive flock on the folder's
// "app.lock" for as long as it runs. The kernel drops the lock when its
// holder ends in any way, so a crashed instance never blocks a start, and
// of two starts at once exactly one wins. The winner removes whatever
// socket file a crashed instance left and listens anew (InstanceServer).
//
// A second start connects to the socket, writes its request as one JSON
// line ({"request":"reopen"}) and waits for the one-line answer. While the
// socket refuses connections (the instance is still starting, or has just
// ended) it keeps trying, and takes the lock over if it comes free. An
// instance that takes the request but doesn't answer within the patience is
// unresponsive; so is one that isn't listening yet when the longer startup
// patience runs out (a slow machine can take seconds to start one).
//
// Threading: any thread; blocking, meant for the start before the
// application object exists.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/InstanceFolder.h"

namespace kel {

// The held lock; released when destroyed.
class InstanceLock {
  public:
    // Nothing when another process holds it. Throws std::system_error when
    // the lock file can't be opened.
    static std::unique_ptr<InstanceLock> tryAcquire(const FilePath& file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

enum class InstanceRole {
    // This process is the instance: it holds the lock and must listen.
    primary,
    // The running instance answered the request.
    handedOver,
    // Another process holds the lock but didn't answer in time.
    unresponsive,
    // The folder or lock can't be used; `error` says why.
    failed,
};

struct InstanceClaim {
    InstanceRole role = InstanceRole::failed;
    std::unique_ptr<InstanceLock> lock;  // primary only
    std::string answer;                  // handedOver only: the answer line
    std::string error;                   // failed only
};

inline constexpr const char* kInstanceUnresponsive =
    "Kelvane is already running but doesn\u2019t respond.";

// Claims the instance in `folder`, or sends `request` (one JSON object, no
// newline) to the running one and waits at most `patience` for its answer.
// While the lock's holder doesn't listen yet it keeps trying for up to
// `startup` (at least `patience`) from the call. An empty request only
// checks: a running instance counts as handed over.
InstanceClaim claimInstance(const InstanceFolder& folder, const std::string& request,
                            std::chrono::milliseconds patience,
                            std::chrono::milliseconds startup = {});

// One request to the socket: connects, writes `request` and a newline,
// reads one line until `deadline`. Nothing when the socket doesn't exist,
// refuses, or gives no whole line in time (`refused` tells the first two
// apart from a silent listener).
struct InstanceExchange {
    bool refused = false;
    std::optional<std::string> answer;
};
InstanceExchange exchangeRequest(const FilePath& socket, const std::string& request,
                                 std::chrono::steady_clock::time_point deadline);

}  // namespace kel

/*
 * Limits how many calls run at once, gives up on those that pass their deadline, and stops
 * admitting calls for a while after repeated timeouts. admit decides whether a call may go on,
 * acquire and release hand out permits, and a watchdog thread runs the expiry actions of overdue
 * calls. The actions built here report each outcome back to the shared counters. Those counters
 * live in a GateCore that actions and cancellation callbacks reach through weak pointers, so they
 * do nothing once it is gone.
 */
#include "metadata/MediaGate.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kel {

namespace {

// Seconds as a nanosecond count; negative and NaN give 0, too large saturates.
uint64_t nanoseconds(double seconds) {
    // Written as a negation because every comparison with NaN is false; "seconds <= 0" would let
    // NaN through.
    if (!(seconds > 0)) return 0;
    double ns = seconds * 1e9;
    // As a double this literal is 2^64. The test must precede the cast, since converting a value
    // that large to uint64_t is undefined.
    if (ns >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(ns);
}

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    // Compares by subtraction because the sum itself could wrap: with a two below the maximum and
    // b = 5, the result is the maximum.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

// A caller waiting for a permit: resumed exactly once with a flag.
class Waiter {
  public:
    // The waiting thread may return once the flag is set, before notify_one runs, so the caller
    // must hold its own shared_ptr through this call.
    void resume(bool permit) {
        {
            std::lock_guard lock(mutex_);
            permit_ = permit;
        }
        changed_.notify_one();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and a resume that came before the wait began.
        changed_.wait(lock, [this] { return permit_.has_value(); });
        return *permit_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> permit_;
};

}  // namespace

namespace detail {

// The gate's mutable bookkeeping behind one lock. Decisions are taken under
// the lock; resumptions and actions happen after it is released.
class GateCore {
  public:
    GateCore(int64_t maxConcurrent, int64_t maxAbandoned, uint64_t cooldownNs,
             MediaGate::Clock clock)
        : maxAbandoned(maxAbandoned),
          cooldownNs(cooldownNs),
          clock(std::move(clock)),
          available(maxConcurrent) {}

    const int64_t maxAbandoned;
    const uint64_t cooldownNs;
    const MediaGate::Clock clock;

    mutable std::mutex lock;
    // Free permits. Callers queue only when this is below 1, and release raises it only when
    // nobody is queued.
    int64_t available;
    std::deque<std::pair<uint64_t, std::shared_ptr<Waiter>>> waiters;
    // Ids whose cancellation found no queued waiter, either because it came before queueing or
    // after the decision. acquire removes its own id in both cases.
    std::unordered_set<uint64_t> cancelledWaiters;
    uint64_t nextID = 0;
    // Units given up on and not yet reported back: raised on timeout and cancellation, lowered by
    // unitReturnedLate.
    int64_t abandoned = 0;
    // A running total that also counts skipped calls and units that could not start; a success
    // does not reset it.
    int64_t timeouts = 0;
    int64_t consecutiveTimeouts = 0;
    // Trips since the last success, which set the length of the next pause.
    int64_t trips = 0;
    bool tripped = false;
    // True while one call is testing whether a tripped gate can reopen; admit then skips the
    // others.
    bool probing = false;
    // Read only while tripped, so a stale value after a success has no effect.
    uint64_t skipUntil = 0;
    struct Deadline {
        uint64_t at;
        std::function<void()> expire;
    };
    std::unordered_map<uint64_t, Deadline> deadlines;

    // Under the lock: pause for cooldown x 2^min(trips, 4), counted from now.
    void trip(uint64_t now) {
        // Read before trips is raised, so the first pause is the plain cooldown. A cooldown of 10
        // s gives pauses of 10, 20, 40, 80 and then 160 s for each later trip.
        int64_t exponent = std::min(trips, MediaGate::kMaxBackoffExponent);
        uint64_t pause = cooldownNs;
        for (int64_t i = 0; i < exponent; ++i) pause = saturatingAdd(pause, pause);
        skipUntil = saturatingAdd(now, pause);
        trips += 1;
        tripped = true;
        probing = false;
        consecutiveTimeouts = 0;
    }

    // Whoever takes the waiter out of the queue under the lock, this or release, is the one to
    // resume it; that is how it gets a single answer.
    void cancelWaiter(uint64_t id) {
        std::shared_ptr<Waiter> found;
        {
            std::lock_guard guard(lock);
            auto it = std::find_if(waiters.begin(), waiters.end(),
                                   [id](const auto& w) { return w.first == id; });
            if (it != waiters.end()) {
                found = std::move(it->second);
                waiters.erase(it);
            } else {
                cancelledWaiters.insert(id);
            }
        }
        if (found) found->resume(false);
    }
};

}  // namespace detail

using detail::GateCore;

MediaGate::MediaGate(int64_t maxConcurrent, double timeout, int64_t maxAbandoned, double cooldown,
                     Clock clock)
    : maxConcurrent_(std::max<int64_t>(maxConcurrent, 1)),
      timeout_(timeout),
      maxAbandoned_(std::max<int64_t>(maxAbandoned, 0)),
      cooldown_(cooldown > 0 ? cooldown : 0.0) {
    double quarter = timeout * 0.25;
    // NaN is handled first because it would pass through max and min unchanged. A timeout of 0.4 s
    // is checked every 0.1 s; one of 10 s every 0.25 s, not 2.5 s.
    watchdogInterval_ = std::isnan(quarter) ? 0.01 : std::min(std::max(quarter, 0.01), 0.25);
    core_ = std::make_shared<GateCore>(maxConcurrent_, maxAbandoned_, nanoseconds(cooldown_),
                                       clock ? std::move(clock) : Clock(monotonicNanoseconds));
    // Started last, because the loop uses the interval and the core at once.
    watchdog_ = std::thread(&MediaGate::watchdogLoop, this);
}

MediaGate::~MediaGate() {
    {
        std::lock_guard guard(watchdogMutex_);
        // Set under the mutex so that the watchdog cannot miss it between testing the flag and
        // going to sleep.
        stopping_ = true;
    }
    watchdogWake_.notify_all();
    watchdog_.join();
    // Calls still pending lose their deadlines; units still running find no
    // gate once the last reference to its state is gone.
    std::unordered_map<uint64_t, GateCore::Deadline> dropped;
    {
        std::lock_guard guard(core_->lock);
        // Swapped out so that the actions, and whatever they captured, are destroyed after the
        // lock is released.
        dropped.swap(core_->deadlines);
    }
}

void MediaGate::watchdogLoop() {
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(watchdogInterval_));
    auto next = std::chrono::steady_clock::now() + interval;
    std::unique_lock lock(watchdogMutex_);
    for (;;) {
        if (watchdogWake_.wait_until(lock, next, [this] { return stopping_; })) return;
        // Released during the tick so that expiry actions do not run under the watchdog's mutex.
        lock.unlock();
        tick();
        lock.lock();
        // A late firing is not made up for with a burst of ticks.
        next = std::max(next + interval, std::chrono::steady_clock::now());
    }
}

// Expired actions are collected under the lock and run after it. One that takes the lock itself,
// as those from timeoutAction do, would otherwise deadlock.
void MediaGate::tick() {
    std::vector<std::function<void()>> expired;
    {
        uint64_t now = core_->clock();
        std::lock_guard guard(core_->lock);
        for (auto it = core_->deadlines.begin(); it != core_->deadlines.end();) {
            if (it->second.at <= now) {
                expired.push_back(std::move(it->second.expire));
                // Removal under the lock means an expiry action is taken at most once.
                it = core_->deadlines.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& expire : expired) expire();
}

// The tests run in order of precedence. Too many abandoned units block a call even when the gate
// is not tripped, and with maxAbandoned 0 that holds from the first call. Once a pause is over, a
// call with claim set becomes the probe; without it the call is let through and nothing is marked.
MediaGate::Admission MediaGate::admit(bool claim) {
    uint64_t now = core_->clock();
    std::lock_guard guard(core_->lock);
    GateCore& s = *core_;
    auto skip = [&s] {
        // A skip adds to the total but not to the consecutive count, so skipped calls cannot cause
        // a trip.
        s.timeouts += 1;
        return Admission{false, false};
    };
    if (s.abandoned >= s.maxAbandoned) return skip();
    if (!s.tripped) return {true, false};
    if (now < s.skipUntil) return skip();
    if (s.probing) return skip();
    if (claim) {
        s.probing = true;
        return {true, true};
    }
    return {true, false};
}

// Blocks until a permit or a cancellation arrives. True obliges the caller to call release once;
// false means no permit was taken.
bool MediaGate::acquire(const CancellationToken& caller) {
    uint64_t id = nextIdentifier();
    std::weak_ptr<GateCore> weakCore = core_;
    // Registered before queueing, so a cancellation at any moment either finds the waiter or
    // leaves a mark that the check below sees.
    CancellationRegistration registration = caller.onCancel([weakCore, id] {
        if (auto core = weakCore.lock()) core->cancelWaiter(id);
    });
    auto waiter = std::make_shared<Waiter>();
    std::optional<bool> decided;
    {
        std::lock_guard guard(core_->lock);
        if (core_->cancelledWaiters.erase(id) > 0) {
            decided = false;
        } else if (core_->available < 1) {
            core_->waiters.emplace_back(id, waiter);
        } else {
            core_->available -= 1;
            decided = true;
        }
    }
    bool permit = decided ? *decided : waiter->wait();
    // Unregistering precedes the erase; in the other order a cancellation in between would leave
    // its id in the set for good.
    registration.reset();
    // A cancellation that came after the decision left its mark; clear it.
    std::lock_guard guard(core_->lock);
    core_->cancelledWaiters.erase(id);
    return permit;
}

void MediaGate::release() {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard guard(core_->lock);
        if (!core_->waiters.empty()) {
            // available stays as it is here: the permit changes hands without becoming free, so a
            // newcomer cannot overtake the queue.
            next = std::move(core_->waiters.front().second);
            core_->waiters.pop_front();
        } else {
            core_->available += 1;
        }
    }
    // The permit passes straight to the longest waiter.
    if (next) next->resume(true);
}

uint64_t MediaGate::nextIdentifier() {
    std::lock_guard guard(core_->lock);
    return ++core_->nextID;
}

uint64_t MediaGate::deadlineFromNow() const {
    // An infinite timeout saturates to the largest count; a negative or NaN one is due at the next
    // tick.
    return saturatingAdd(core_->clock(), nanoseconds(timeout_));
}

void MediaGate::addDeadline(uint64_t id, uint64_t deadline, std::function<void()> expire) {
    std::lock_guard guard(core_->lock);
    core_->deadlines[id] = GateCore::Deadline{deadline, std::move(expire)};
}

// False means no thread could be started, so no unit is running. Other exceptions pass through.
bool MediaGate::startUnit(std::function<void()> unit) {
    try {
        runOnWorkerThread(std::move(unit));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// One success closes the gate's pause completely and returns the backoff to its first step.
std::function<void()> MediaGate::successAction(std::weak_ptr<GateCore> weakCore, uint64_t id) {
    return [weakCore = std::move(weakCore), id] {
        auto core = weakCore.lock();
        if (!core) return;
        std::lock_guard guard(core->lock);
        core->deadlines.erase(id);
        core->consecutiveTimeouts = 0;
        core->trips = 0;
        core->tripped = false;
        core->probing = false;
    };
}

// Takes no id, since tick removes a deadline before running its action.
std::function<void()> MediaGate::timeoutAction(std::weak_ptr<GateCore> weakCore, bool probe) {
    return [weakCore = std::move(weakCore), probe] {
        auto core = weakCore.lock();
        if (!core) return;
        uint64_t now = core->clock();
        std::lock_guard guard(core->lock);
        core->abandoned += 1;
        core->timeouts += 1;
        core->consecutiveTimeouts += 1;
        // A failed probe trips again at once, with a longer pause if the limit is not reached.
        // Otherwise it takes kTripAfter timeouts in a row, and calls admitted before a trip cannot
        // extend the pause when they time out later.
        if (probe || (core->consecutiveTimeouts >= kTripAfter && !core->tripped)) core->trip(now);
    };
}

// The unit may still be running, so it counts as abandoned, but a cancellation is not a timeout
// and leaves those counts alone. A cancelled probe frees its place for another while the gate
// stays tripped.
std::function<void()> MediaGate::cancelAction(std::weak_ptr<GateCore> weakCore, uint64_t id,
                                              bool probe) {
    return [weakCore = std::move(weakCore), id, probe] {
        auto core = weakCore.lock();
        if (!core) return;
        std::lock_guard guard(core->lock);
        core->deadlines.erase(id);
        core->abandoned += 1;
        if (probe) core->probing = false;
    };
}

// No unit runs, so nothing is abandoned. The call is added to the total without counting towards a
// trip.
std::function<void()> MediaGate::unstartedAction(std::weak_ptr<GateCore> weakCore, uint64_t id,
                                                 bool probe) {
    return [weakCore = std::move(weakCore), id, probe] {
        auto core = weakCore.lock();
        if (!core) return;
        std::lock_guard guard(core->lock);
        core->deadlines.erase(id);
        core->timeouts += 1;
        if (probe) core->probing = false;
    };
}

// Balances the increment made on timeout or cancellation, so it must run once for each abandoned
// unit; admit's limit depends on it.
void MediaGate::unitReturnedLate(const std::weak_ptr<GateCore>& weakCore) {
    if (auto core = weakCore.lock()) {
        std::lock_guard guard(core->lock);
        core->abandoned -= 1;
    }
}

int64_t MediaGate::timeoutCount() const {
    std::lock_guard guard(core_->lock);
    return core_->timeouts;
}

int64_t MediaGate::abandonedCount() const {
    std::lock_guard guard(core_->lock);
    return core_->abandoned;
}

// Copied under a single lock, so the values belong to the same moment, which separate getter calls
// would not ensure.
MediaGate::Snapshot MediaGate::snapshot() const {
    std::lock_guard guard(core_->lock);
    const GateCore& s = *core_;
    return Snapshot{s.available, s.waiters.size(), s.abandoned, s.timeouts,  s.consecutiveTimeouts,
                    s.trips,     s.tripped,        s.probing,   s.skipUntil, s.deadlines.size()};
}

}  // namespace kel

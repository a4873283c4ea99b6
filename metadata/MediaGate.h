// Runs units of work that may hang (media reads, blocking reads of file
// contents) so that the caller always gets an answer in bounded time.
//
// - At most maxConcurrent callers hold a permit; further callers wait and
//   are served oldest first.
// - Each unit runs on a worker thread and has a time-out. When it overruns,
//   the caller is resumed with timedOut at once while the unit goes on in the
//   background, abandoned and asked to cancel; its late value is dropped.
// - While maxAbandoned abandoned units are still running, calls are skipped.
// - Three consecutive time-outs trip the gate: for a cool-down of
//   cooldown x 2^min(trips, 4) it skips every call, then lets exactly one
//   call through as a probe. Any success returns it to normal.
//
// Every time is read from the monotonic clock. Units hold the gate's state
// only weakly, so a unit that outlives its gate changes nothing. The gate
// must outlive the calls made through it (a scan keeps its gates until its
// workers have stopped).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "metadata/WorkerThreads.h"
#include "model/Cancellation.h"
#include "model/MonotonicClock.h"

namespace kel {

namespace detail {
class GateCore;
}

class MediaGate {
  public:
    using Clock = std::function<uint64_t()>;

    enum class OutcomeCase { done, timedOut, skipped, cancelled };

    template <typename T>
    struct Outcome {
        OutcomeCase kind = OutcomeCase::skipped;
        std::optional<T> value;  // present exactly when kind is done

        static Outcome done(T v) { return {OutcomeCase::done, std::move(v)}; }
        static Outcome of(OutcomeCase k) { return {k, std::nullopt}; }
        bool isDone() const { return kind == OutcomeCase::done; }
    };

    // The bookkeeping at one moment, for tests and diagnostics.
    struct Snapshot {
        int64_t available = 0;
        size_t waiters = 0;
        int64_t abandoned = 0;
        int64_t timeouts = 0;
        int64_t consecutiveTimeouts = 0;
        int64_t trips = 0;
        bool tripped = false;
        bool probing = false;
        uint64_t skipUntil = 0;
        size_t deadlines = 0;
    };

    static constexpr int64_t kTripAfter = 3;
    static constexpr int64_t kMaxBackoffExponent = 4;

    // maxConcurrent below 1 becomes 1; maxAbandoned below 0 becomes 0; a
    // negative or not-a-number cooldown becomes 0. `clock` replaces the
    // monotonic clock (tests).
    MediaGate(int64_t maxConcurrent, double timeout, int64_t maxAbandoned, double cooldown,
              Clock clock = monotonicNanoseconds);
    ~MediaGate();
    MediaGate(const MediaGate&) = delete;
    MediaGate& operator=(const MediaGate&) = delete;

    // Runs `work` on a worker thread under the gate and returns exactly one
    // outcome. `work` gets a token that is cancelled when the gate gives up
    // on it (time-out or the caller's cancellation); honouring it lets an
    // abandoned unit end early. `caller` cancels the call itself. An
    // exception thrown by `work` is rethrown here when the unit won its race.
    // An abandoned unit outlives the call, so `work` must own what it uses
    // (capture by value, never references to the caller's locals).
    template <typename T>
    Outcome<T> run(std::function<T(const CancellationToken&)> work,
                   const CancellationToken& caller = {});

    // The same for a plain blocking body that cannot be interrupted: when the
    // gate gives up, the body still runs to its end and stays counted as
    // abandoned until then.
    template <typename T>
    Outcome<T> runBlocking(std::function<T()> body, const CancellationToken& caller = {}) {
        return run<T>([body = std::move(body)](const CancellationToken&) { return body(); },
                      caller);
    }

    int64_t maxConcurrent() const { return maxConcurrent_; }
    double timeout() const { return timeout_; }
    int64_t maxAbandoned() const { return maxAbandoned_; }
    double cooldown() const { return cooldown_; }
    int64_t tripAfter() const { return kTripAfter; }
    // How often deadlines are checked: a quarter of the time-out, kept
    // between 10 ms and 250 ms.
    double watchdogInterval() const { return watchdogInterval_; }

    int64_t timeoutCount() const;
    int64_t abandonedCount() const;
    Snapshot snapshot() const;

    // One pass of the watchdog: expires every call whose deadline has come.
    // The watchdog thread calls it; tests with their own clock may too.
    void tick();

  private:
    template <typename T>
    class Race;

    struct Admission {
        bool admitted = false;
        bool probe = false;
    };

    Admission admit(bool claim);
    bool acquire(const CancellationToken& caller);
    void release();
    uint64_t nextIdentifier();
    uint64_t deadlineFromNow() const;
    void addDeadline(uint64_t id, uint64_t deadline, std::function<void()> expire);
    // False when no worker thread could be started.
    static bool startUnit(std::function<void()> unit);

    // Bookkeeping actions run by the winner of a race before its caller is
    // resumed. They hold the state weakly.
    static std::function<void()> successAction(std::weak_ptr<detail::GateCore> core, uint64_t id);
    static std::function<void()> timeoutAction(std::weak_ptr<detail::GateCore> core, bool probe);
    static std::function<void()> cancelAction(std::weak_ptr<detail::GateCore> core, uint64_t id,
                                              bool probe);
    static std::function<void()> unstartedAction(std::weak_ptr<detail::GateCore> core, uint64_t id,
                                                 bool probe);
    static void unitReturnedLate(const std::weak_ptr<detail::GateCore>& core);

    void watchdogLoop();

    int64_t maxConcurrent_;
    double timeout_;
    int64_t maxAbandoned_;
    double cooldown_;
    double watchdogInterval_;
    std::shared_ptr<detail::GateCore> core_;

    std::mutex watchdogMutex_;
    std::condition_variable watchdogWake_;
    bool stopping_ = false;
    std::thread watchdog_;
};

// One call's race between its unit, its deadline and its caller's
// cancellation. It is decided exactly once; the winner runs its bookkeeping,
// asks an abandoned unit to stop, and then resumes the caller. A loser waits until that is done, so
// that counters it then adjusts are never seen half-updated.
template <typename T>
class MediaGate::Race {
  public:
    CancellationToken workToken() const { return work_.token(); }

    // True when this call decided the race.
    bool resolve(OutcomeCase kind, std::optional<T> value, std::exception_ptr error,
                 const std::function<void()>& action) {
        {
            std::unique_lock lock(mutex_);
            if (resolved_) {
                changed_.wait(lock, [this] { return delivered_; });
                return false;
            }
            resolved_ = true;
            kind_ = kind;
            value_ = std::move(value);
            error_ = std::move(error);
        }
        if (action) action();
        // An abandoned unit is asked to stop before its caller moves on.
        if (kind != OutcomeCase::done) work_.cancel();
        {
            std::lock_guard lock(mutex_);
            delivered_ = true;
        }
        changed_.notify_all();
        return true;
    }

    // Blocks the caller until the race is decided and delivered.
    Outcome<T> wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return delivered_; });
        if (error_) std::rethrow_exception(error_);
        return {kind_, std::move(value_)};
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool resolved_ = false;
    bool delivered_ = false;
    OutcomeCase kind_ = OutcomeCase::skipped;
    std::optional<T> value_;
    std::exception_ptr error_;
    CancellationSource work_;
};

template <typename T>
MediaGate::Outcome<T> MediaGate::run(std::function<T(const CancellationToken&)> work,
                                     const CancellationToken& caller) {
    if (caller.isCancelled()) return Outcome<T>::of(OutcomeCase::cancelled);
    if (!admit(false).admitted) return Outcome<T>::of(OutcomeCase::skipped);
    if (!acquire(caller)) return Outcome<T>::of(OutcomeCase::cancelled);
    Admission admission = admit(true);
    if (!admission.admitted) {
        release();
        return Outcome<T>::of(OutcomeCase::skipped);
    }
    const bool probe = admission.probe;

    auto race = std::make_shared<Race<T>>();
    const uint64_t id = nextIdentifier();
    const uint64_t deadline = deadlineFromNow();
    std::weak_ptr<detail::GateCore> weakCore = core_;

    // A cancellation that arrives from here on resolves the race at once;
    // one that arrived earlier runs the handler right now.
    CancellationRegistration registration = caller.onCancel([race, weakCore, id, probe] {
        race->resolve(OutcomeCase::cancelled, std::nullopt, nullptr,
                      cancelAction(weakCore, id, probe));
    });
    addDeadline(id, deadline, [race, weakCore, probe] {
        race->resolve(OutcomeCase::timedOut, std::nullopt, nullptr, timeoutAction(weakCore, probe));
    });
    bool started = startUnit([race, weakCore, id, work = std::move(work)]() mutable {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(work(race->workToken()));
        } catch (...) {
            error = std::current_exception();
        }
        work = nullptr;  // release what the unit held before reporting
        if (!race->resolve(OutcomeCase::done, std::move(value), std::move(error),
                           successAction(weakCore, id)))
            unitReturnedLate(weakCore);
    });
    if (!started)  // no thread could be started: nothing ran
        race->resolve(OutcomeCase::skipped, std::nullopt, nullptr,
                      unstartedAction(weakCore, id, probe));

    struct ReleaseOnExit {
        MediaGate* gate;
        CancellationRegistration& registration;
        ~ReleaseOnExit() {
            registration.reset();
            gate->release();
        }
    } releaseOnExit{this, registration};
    return race->wait();
}

}  // namespace kel

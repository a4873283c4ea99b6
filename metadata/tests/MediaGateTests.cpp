/*
 * Exercises a gate that runs a unit of work on another thread under a limit on concurrent calls, a
 * time-out and a cool-down after repeated time-outs, then the helper that maps its outcomes to an
 * optional and issue flags. Most cases park a unit on an event, poll the gate's snapshot until the
 * needed state shows, and only then move a hand-driven clock or cancel a token, so thread timing
 * doesn't decide the result. A timed-out or cancelled caller returns while its unit is still
 * parked. Units therefore share ownership of their event, and the tests open it and wait for
 * abandoned units to finish before leaving.
 */
#include "metadata/MediaGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "metadata/CallBlocking.h"

namespace kel {
namespace {

using namespace std::chrono_literals;
using Case = MediaGate::OutcomeCase;

constexpr uint64_t kSecond = 1'000'000'000ULL;

// A one-shot signal the test opens to let blocked units return.
class Event {
  public:
    void open() {
        {
            // The flag changes under the mutex, so a waiter can't test it, miss the notification
            // and then sleep for good.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // Notifying after the lock is released lets the woken threads take the mutex without
        // waiting for this one. All are woken because several units may share one event.
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers an open() that came first, which makes the wait return at once, and
        // spurious wake-ups. The flag is never reset, so units that start after open() pass
        // straight through.
        changed_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Polls `condition` for up to ten seconds (generous for loaded machines).
template <typename F>
bool eventually(F condition) {
    auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // One last check, because the condition may have become true during the final sleep. A false
    // result means the time ran out, and the caller turns it into a test failure.
    return condition();
}

// A clock the test moves by hand, so that time-outs and cool-downs happen
// exactly when the test says.
struct ManualClock {
    // The time is atomic because the test moves it while gate threads may read it. It sits behind
    // a shared pointer so that the function given to the gate keeps it alive by itself.
    std::shared_ptr<std::atomic<uint64_t>> now =
        std::make_shared<std::atomic<uint64_t>>(1000 * kSecond);
    MediaGate::Clock clock() const {
        // Copies the pointer and not the number, so a later advance() or set() is seen by a gate
        // that already holds this function.
        return [now = now] { return now->load(); };
    }
    void advance(uint64_t ns) { *now += ns; }
    void set(uint64_t ns) { *now = ns; }
    uint64_t get() const { return *now; }
};

// The unit ignores its token, so neither a time-out nor a cancellation ends it; only opening
// `release` does. It holds a share of the event because it can still be waiting after its caller
// has returned.
std::function<int(const CancellationToken&)> blockedUnit(std::shared_ptr<Event> release,
                                                         int value = 1) {
    return [release, value](const CancellationToken&) {
        release->wait();
        return value;
    };
}

std::function<int(const CancellationToken&)> quickUnit(int value) {
    return [value](const CancellationToken&) { return value; };
}

// Starts a call on its own thread and waits until its deadline is set, so
// the test can then move the clock past it.
std::future<MediaGate::Outcome<int>> startCall(MediaGate& gate,
                                               std::function<int(const CancellationToken&)> unit,
                                               size_t deadlinesBefore = 0) {
    // The unit is copied into the thread but the gate is captured by reference, so the gate must
    // outlive the returned future.
    auto future = std::async(std::launch::async, [&gate, unit] { return gate.run<int>(unit); });
    // `deadlinesBefore` is the number of deadlines already set. With one call running, a second
    // start must pass 1; with 0 the first call's deadline would satisfy the check before the
    // second had begun.
    EXPECT_TRUE(eventually([&] { return gate.snapshot().deadlines > deadlinesBefore; }));
    return future;
}

// One call whose unit blocks on `release` and that the manual clock times out.
Case timeOutOnce(MediaGate& gate, ManualClock& clock, const std::shared_ptr<Event>& release) {
    auto call = startCall(gate, blockedUnit(release));
    // Turns seconds into nanoseconds: a time-out of 1.0 advances the clock by 1,000,000,000,
    // exactly onto the deadline, which already counts as expired. The clock has to move before
    // tick(), which looks for expired deadlines without waiting for the watchdog's next pass.
    clock.advance(static_cast<uint64_t>(gate.timeout() * 1e9));
    gate.tick();
    // The caller gets its outcome although the unit is still blocked, so every use leaves one more
    // abandoned unit until `release` is opened.
    return call.get().kind;
}

TEST(MediaGate, ConstructorClampsItsSettings) {
    // The arguments are the permits, the time-out in seconds, the allowance of abandoned units and
    // the cool-down in seconds. Zero permits becomes 1, and the negative allowance and cool-down
    // become 0.
    MediaGate gate(0, 2.0, -1, -5.0);
    EXPECT_EQ(gate.maxConcurrent(), 1);
    EXPECT_EQ(gate.maxAbandoned(), 0);
    EXPECT_EQ(gate.cooldown(), 0.0);
    EXPECT_EQ(gate.timeout(), 2.0);
    EXPECT_EQ(gate.tripAfter(), 3);
    // Every ordered comparison with NaN is false, so a plain range check could let it through. It
    // has to end up as 0 like a negative value.
    EXPECT_EQ(MediaGate(1, 1.0, 1, std::nan("")).cooldown(), 0.0);
    EXPECT_EQ(gate.snapshot().available, 1);
}

TEST(MediaGate, WatchdogIntervalIsAQuarterOfTheTimeoutWithinBounds) {
    struct Row {
        double timeout, interval;
    };
    // A quarter of 2.0 is 0.5, which is capped at 0.25. A quarter of 0.1 is 0.025 and stays as it
    // is. A quarter of 0.02 is 0.005, which is raised to 0.01, as are zero and negative time-outs.
    for (Row r : {Row{2.0, 0.25}, Row{15.0, 0.25}, Row{0.02, 0.01}, Row{0.0, 0.01}, Row{-1.0, 0.01},
                  Row{0.1, 0.025}})
        EXPECT_DOUBLE_EQ(MediaGate(1, r.timeout, 1, 1).watchdogInterval(), r.interval) << r.timeout;
}

TEST(MediaGate, NoAbandonedAllowanceSkipsEveryCall) {
    // The allowance of -1 is clamped to 0, so zero abandoned units already use it up and no unit
    // is admitted, although four permits are free.
    MediaGate gate(4, 1.0, -1, 5.0);
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i) {
        auto outcome = gate.run<int>([&](const CancellationToken&) { return ++ran; });
        EXPECT_EQ(outcome.kind, Case::skipped);
        EXPECT_FALSE(outcome.value);
    }
    EXPECT_EQ(ran.load(), 0);
    // Each skipped call adds to the time-out count even though no unit ran. The permits stay
    // complete.
    EXPECT_EQ(gate.timeoutCount(), 3);
    EXPECT_EQ(gate.snapshot().available, 4);
}

TEST(MediaGate, DoneCarriesTheValueAndLeavesNoTrace) {
    MediaGate gate(2, 5.0, 4, 5.0);
    auto outcome =
        gate.run<std::string>([](const CancellationToken&) { return std::string("value"); });
    ASSERT_EQ(outcome.kind, Case::done);
    EXPECT_EQ(*outcome.value, "value");
    auto blocking = gate.runBlocking<int>([] { return 42; });
    ASSERT_TRUE(blocking.isDone());
    EXPECT_EQ(*blocking.value, 42);
    // By the time the calls return, their permits are back and their deadlines removed, so the
    // snapshot needs no polling.
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_EQ(s.available, 2);
    EXPECT_EQ(s.deadlines, 0u);
    EXPECT_EQ(s.abandoned, 0);
    EXPECT_EQ(s.timeouts, 0);
}

TEST(MediaGate, UnitRunsOnAnotherThread) {
    MediaGate gate(1, 5.0, 1, 5.0);
    auto outcome = gate.runBlocking<std::thread::id>([] { return std::this_thread::get_id(); });
    ASSERT_TRUE(outcome.isDone());
    EXPECT_NE(*outcome.value, std::this_thread::get_id());
}

TEST(MediaGate, AnExceptionOfTheUnitReachesTheCaller) {
    MediaGate gate(1, 5.0, 1, 5.0);
    EXPECT_THROW(gate.runBlocking<int>([]() -> int { throw std::runtime_error("bad file"); }),
                 std::runtime_error);
    // An exception ends the call like a normal return as far as the books go: the permit is back,
    // and a failing unit isn't taken for a slow one.
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_EQ(s.available, 1);
    EXPECT_EQ(s.timeouts, 0);
}

// Real clock: a unit that overruns a short time-out releases its caller
// while it is still running, and is asked to cancel.
TEST(MediaGate, SlowUnitTimesOutAndIsAbandonedUntilItReturns) {
    // No clock is passed in and tick() isn't called, so the gate's own watchdog has to expire the
    // 50 ms deadline.
    MediaGate gate(2, 0.05, 4, 5.0);
    auto release = std::make_shared<Event>();
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    auto start = std::chrono::steady_clock::now();
    auto outcome = gate.run<int>([release, sawCancel](const CancellationToken& token) {
        release->wait();
        *sawCancel = token.isCancelled();
        return 7;
    });
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.kind, Case::timedOut);
    EXPECT_FALSE(outcome.value);
    // The lower bound shows that the caller wasn't released early. The upper one is wide because a
    // loaded machine may run the watchdog late.
    EXPECT_GE(elapsed, 50ms);
    EXPECT_LT(elapsed, 8s);
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_EQ(s.abandoned, 1);
    EXPECT_EQ(s.timeouts, 1);
    EXPECT_EQ(s.consecutiveTimeouts, 1);
    EXPECT_EQ(s.available, 2);  // the permit came back with the caller
    EXPECT_EQ(s.deadlines, 0u);

    release->open();
    // The abandoned count falls only when the unit has returned, so after this wait its write to
    // `sawCancel` has happened and can be checked.
    EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
    EXPECT_TRUE(*sawCancel);
    EXPECT_EQ(gate.timeoutCount(), 1);  // never decreases
}

// Real clock: three slow units in a row trip the gate; the next call is
// skipped at once without running.
TEST(MediaGate, TripsAfterThreeConsecutiveTimeouts) {
    // The allowance of 10 is far above the three units abandoned here, so the later skip can come
    // only from the trip. The 60 s cool-down can't run out during the test.
    MediaGate gate(1, 0.03, 10, 60.0);
    auto release = std::make_shared<Event>();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gate.run<int>(blockedUnit(release)).kind, Case::timedOut) << i;
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_TRUE(s.tripped);
    EXPECT_EQ(s.trips, 1);
    // The trip starts the run of consecutive time-outs afresh; the total in `timeouts` goes on
    // counting.
    EXPECT_EQ(s.consecutiveTimeouts, 0);
    std::atomic<bool> ran{false};
    auto skipped = gate.run<int>([&](const CancellationToken&) {
        ran = true;
        return 1;
    });
    EXPECT_EQ(skipped.kind, Case::skipped);
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(gate.timeoutCount(), 4);  // a skip counts as a time-out
    release->open();
    EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
}

TEST(MediaGate, CooldownDoublesUpToSixteenTimesThenASuccessResetsIt) {
    ManualClock clock;
    // No unit is released before the end, so 3 + 6 + 3 = 12 of them pile up. The allowance of 100
    // keeps that from causing skips of its own.
    MediaGate gate(4, 1.0, 100, 5.0, clock.clock());
    auto release = std::make_shared<Event>();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
    ASSERT_TRUE(gate.snapshot().tripped);

    // In seconds: the base of 5 doubles with each trip in a row, 5 x 16 = 80 is reached at the
    // fifth, and the sixth stays there.
    const uint64_t expectedPauses[] = {5, 10, 20, 40, 80, 80};
    for (size_t trip = 0; trip < std::size(expectedPauses); ++trip) {
        MediaGate::Snapshot s = gate.snapshot();
        EXPECT_EQ(s.trips, static_cast<int64_t>(trip + 1));
        // The clock still stands where the trip happened, so the difference is the whole pause. In
        // the first round three time-outs of 1 s took it from 1000 s to 1003 s, and `skipUntil` is
        // 1008 s.
        EXPECT_EQ(s.skipUntil - clock.get(), expectedPauses[trip] * kSecond) << trip;
        // Still cooling down one nanosecond before the end.
        clock.set(s.skipUntil - 1);
        EXPECT_EQ(gate.run<int>(quickUnit(1)).kind, Case::skipped);
        // The pause ends at `skipUntil` itself, not after it. The skip just before neither
        // lengthened the pause nor used up the probe.
        clock.set(s.skipUntil);
        // The probe times out: the next pause is longer.
        ASSERT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
        // While the gate is tripped a single timed-out probe trips it again; three in a row are
        // needed only in the normal state.
        EXPECT_TRUE(gate.snapshot().tripped);
    }

    // A probe that succeeds returns the gate to normal.
    clock.set(gate.snapshot().skipUntil);
    auto probe = gate.run<int>(quickUnit(9));
    ASSERT_EQ(probe.kind, Case::done);
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_FALSE(s.tripped);
    EXPECT_FALSE(s.probing);
    // The length of a pause follows from the number of trips, so clearing it is what brings the
    // next pause back to 5 s.
    EXPECT_EQ(s.trips, 0);
    EXPECT_EQ(s.consecutiveTimeouts, 0);

    // The next trip pauses 5 s again.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
    s = gate.snapshot();
    EXPECT_TRUE(s.tripped);
    EXPECT_EQ(s.skipUntil - clock.get(), 5 * kSecond);
    release->open();
    EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
}

TEST(MediaGate, OnlyOneProbeAtATime) {
    ManualClock clock;
    MediaGate gate(4, 1.0, 100, 5.0, clock.clock());
    auto release = std::make_shared<Event>();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
    clock.set(gate.snapshot().skipUntil);

    // The probe gets an event of its own, so it can finish while the three earlier units stay
    // blocked on `release`.
    auto probeRelease = std::make_shared<Event>();
    // Waiting for any deadline is enough here, since the timed-out calls no longer have one.
    auto probe = startCall(gate, blockedUnit(probeRelease, 5));
    EXPECT_TRUE(gate.snapshot().probing);
    // Concurrent calls are skipped while the probe runs.
    EXPECT_EQ(gate.run<int>(quickUnit(1)).kind, Case::skipped);
    EXPECT_EQ(gate.run<int>(quickUnit(1)).kind, Case::skipped);
    probeRelease->open();
    auto outcome = probe.get();
    ASSERT_EQ(outcome.kind, Case::done);
    EXPECT_EQ(*outcome.value, 5);
    EXPECT_FALSE(gate.snapshot().tripped);
    // The successful probe closed the trip, so this call is admitted although the clock hasn't
    // moved.
    EXPECT_EQ(gate.run<int>(quickUnit(2)).kind, Case::done);
    release->open();
    EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
}

TEST(MediaGate, ASuccessBetweenTimeoutsPreventsTheTrip) {
    ManualClock clock;
    MediaGate gate(2, 1.0, 100, 5.0, clock.clock());
    auto release = std::make_shared<Event>();
    EXPECT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
    EXPECT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
    // The run of time-outs goes 1, 2, back to 0 with this success, then 1, 2. It never reaches 3,
    // while the total still rises to 4.
    EXPECT_EQ(gate.run<int>(quickUnit(1)).kind, Case::done);
    EXPECT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
    EXPECT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_FALSE(s.tripped);
    EXPECT_EQ(s.consecutiveTimeouts, 2);
    EXPECT_EQ(s.timeouts, 4);
    release->open();
    EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
}

TEST(MediaGate, ZeroTimeoutExpiresAtTheNextTick) {
    // The clock never moves: the deadline equals the start time, so the
    // watchdog's next pass expires it.
    ManualClock clock;
    MediaGate gate(1, 0.0, 10, 5.0, clock.clock());
    auto release = std::make_shared<Event>();
    // Nothing calls tick() here. The watchdog's passes are paced by real time, so it runs even
    // though the manual clock stands still.
    EXPECT_EQ(gate.run<int>(blockedUnit(release)).kind, Case::timedOut);
    release->open();
    EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
}

TEST(MediaGate, PermitsAreGrantedInTheOrderCallersBeganToWait) {
    // One permit makes the callers queue, and the 60 s time-out keeps the watchdog out of the
    // test.
    MediaGate gate(1, 60.0, 10, 5.0);
    auto holderRelease = std::make_shared<Event>();
    auto holder = startCall(gate, blockedUnit(holderRelease));
    EXPECT_EQ(gate.snapshot().available, 0);

    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::future<MediaGate::Outcome<int>>> callers;
    for (int i = 1; i <= 4; ++i) {
        callers.push_back(std::async(std::launch::async, [&, i] {
            return gate.run<int>([&, i](const CancellationToken&) {
                std::lock_guard lock(orderMutex);
                order.push_back(i);
                return i;
            });
        }));
        // The next caller is started only once this one is counted as waiting. Otherwise the
        // scheduler would decide the order of the queue and the expected result would be
        // arbitrary.
        ASSERT_TRUE(eventually([&] { return gate.snapshot().waiters == static_cast<size_t>(i); }));
    }
    holderRelease->open();
    EXPECT_EQ(holder.get().kind, Case::done);
    // Collecting every caller first means that all units have written to `order`, so it can be
    // read below without the mutex.
    for (auto& c : callers) EXPECT_EQ(c.get().kind, Case::done);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(gate.snapshot().available, 1);
}

TEST(MediaGate, AThirdCallerWaitsForOneOfTwoPermits) {
    MediaGate gate(2, 60.0, 10, 5.0);
    auto release = std::make_shared<Event>();
    auto first = startCall(gate, blockedUnit(release));
    // Passes 1 because the first call's deadline is already set; the helper then waits for the
    // second.
    auto second = startCall(gate, blockedUnit(release), 1);
    std::atomic<bool> thirdRan{false};
    auto third = std::async(std::launch::async, [&] {
        return gate.run<int>([&](const CancellationToken&) {
            thirdRan = true;
            return 3;
        });
    });
    // Once the third call is counted as a waiter it has asked for a permit and not got one, so the
    // check that its unit hasn't run isn't merely early.
    ASSERT_TRUE(eventually([&] { return gate.snapshot().waiters == 1; }));
    EXPECT_FALSE(thirdRan.load());
    release->open();
    EXPECT_EQ(first.get().kind, Case::done);
    EXPECT_EQ(second.get().kind, Case::done);
    EXPECT_EQ(*third.get().value, 3);
    EXPECT_EQ(gate.snapshot().available, 2);
}

TEST(MediaGate, ACallerCancelledWhileWaitingLosesNoPermit) {
    MediaGate gate(1, 60.0, 10, 5.0);
    auto release = std::make_shared<Event>();
    auto holder = startCall(gate, blockedUnit(release));
    CancellationSource cancel;
    std::atomic<bool> ran{false};
    auto waiting = std::async(std::launch::async, [&] {
        return gate.run<int>(
            [&](const CancellationToken&) {
                ran = true;
                return 1;
            },
            cancel.token());
    });
    ASSERT_TRUE(eventually([&] { return gate.snapshot().waiters == 1; }));
    // The waiter leaves the queue without a permit, so it has none to give back: `available` stays
    // 0 now and becomes 1, not 2, when the holder finishes.
    cancel.cancel();
    EXPECT_EQ(waiting.get().kind, Case::cancelled);
    EXPECT_FALSE(ran.load());
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_EQ(s.waiters, 0u);
    EXPECT_EQ(s.available, 0);  // still held by the first call
    EXPECT_EQ(s.timeouts, 0);
    EXPECT_EQ(s.abandoned, 0);
    release->open();
    EXPECT_EQ(holder.get().kind, Case::done);
    EXPECT_EQ(gate.snapshot().available, 1);
    // Shows that the freed permit wasn't handed to the cancelled waiter and lost; the gate still
    // admits a call.
    EXPECT_EQ(gate.run<int>(quickUnit(3)).kind, Case::done);
}

TEST(MediaGate, AnAlreadyCancelledCallerTouchesNothing) {
    MediaGate gate(1, 1.0, 1, 5.0);
    CancellationSource cancel;
    // Cancelled before the call, while a permit is free, so the gate has to look at the token
    // before it starts the unit.
    cancel.cancel();
    std::atomic<bool> ran{false};
    auto outcome = gate.run<int>(
        [&](const CancellationToken&) {
            ran = true;
            return 1;
        },
        cancel.token());
    EXPECT_EQ(outcome.kind, Case::cancelled);
    EXPECT_FALSE(ran.load());
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_EQ(s.available, 1);
    EXPECT_EQ(s.timeouts, 0);
    EXPECT_EQ(s.abandoned, 0);
    EXPECT_EQ(s.deadlines, 0u);
}

TEST(MediaGate, ACallerCancelledWhileItsUnitRunsIsResumedAtOnce) {
    MediaGate gate(1, 60.0, 10, 5.0);
    auto release = std::make_shared<Event>();
    auto unitSawCancel = std::make_shared<std::atomic<bool>>(false);
    CancellationSource cancel;
    auto call = std::async(std::launch::async, [&] {
        return gate.run<int>(
            [release, unitSawCancel](const CancellationToken& token) {
                release->wait();
                *unitSawCancel = token.isCancelled();
                return 1;
            },
            cancel.token());
    });
    // A set deadline shows that the call is past the queue. Cancelling sooner would test a waiting
    // caller instead.
    ASSERT_TRUE(eventually([&] { return gate.snapshot().deadlines == 1; }));
    cancel.cancel();
    EXPECT_EQ(call.get().kind, Case::cancelled);
    MediaGate::Snapshot s = gate.snapshot();
    // Cancelling leaves the unit abandoned just as a time-out does, but counts neither as a
    // time-out nor towards a trip. The permit comes back at once, although the unit is still
    // running.
    EXPECT_EQ(s.abandoned, 1);
    EXPECT_EQ(s.timeouts, 0);
    EXPECT_EQ(s.consecutiveTimeouts, 0);
    EXPECT_EQ(s.deadlines, 0u);
    EXPECT_EQ(s.available, 1);
    release->open();
    EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
    EXPECT_TRUE(*unitSawCancel);
    EXPECT_EQ(gate.timeoutCount(), 0);
}

TEST(MediaGate, ACancelledProbeLetsAnotherCallProbe) {
    ManualClock clock;
    MediaGate gate(4, 1.0, 100, 5.0, clock.clock());
    auto release = std::make_shared<Event>();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(timeOutOnce(gate, clock, release), Case::timedOut);
    clock.set(gate.snapshot().skipUntil);
    CancellationSource cancel;
    auto probe = std::async(std::launch::async,
                            [&] { return gate.run<int>(blockedUnit(release), cancel.token()); });
    // Waits until the call has been taken as the probe; cancelled before that, it would have no
    // probe state to give up.
    ASSERT_TRUE(eventually([&] { return gate.snapshot().probing; }));
    cancel.cancel();
    EXPECT_EQ(probe.get().kind, Case::cancelled);
    MediaGate::Snapshot s = gate.snapshot();
    EXPECT_TRUE(s.tripped);  // a cancelled probe does not trip again
    EXPECT_FALSE(s.probing);
    EXPECT_EQ(s.trips, 1);
    // The clock still stands at the end of the pause, so this call becomes the new probe, and its
    // success ends the trip.
    EXPECT_EQ(gate.run<int>(quickUnit(4)).kind, Case::done);
    EXPECT_FALSE(gate.snapshot().tripped);
    release->open();
    EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
}

// A unit that does not return while the scan goes on: the caller gets its
// time-out, further calls are refused once the abandoned allowance is used,
// and the unit may outlive the gate without touching freed state.
TEST(MediaGate, AUnitThatNeverReturnsDoesNotHoldTheScan) {
    auto release = std::make_shared<Event>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        // A single time-out is below the three needed for a trip, so the skip that follows can
        // come only from the allowance of 1.
        MediaGate gate(2, 0.03, 1, 5.0);
        auto outcome = gate.run<int>([release, finished](const CancellationToken&) {
            release->wait();
            *finished = true;
            return 1;
        });
        EXPECT_EQ(outcome.kind, Case::timedOut);
        EXPECT_EQ(gate.abandonedCount(), 1);
        // The allowance of one abandoned unit is used up: skipped at once.
        std::atomic<bool> ran{false};
        EXPECT_EQ(gate.run<int>([&](const CancellationToken&) {
                          ran = true;
                          return 2;
                      })
                      .kind,
                  Case::skipped);
        EXPECT_FALSE(ran.load());
        EXPECT_EQ(gate.timeoutCount(), 2);
    }  // the gate is destroyed while its unit still runs
    // The gate is gone, so its abandoned count can't be polled. The unit's own shared flag shows
    // that it ran to its end.
    release->open();
    EXPECT_TRUE(eventually([&] { return finished->load(); }));
}

TEST(CallBlocking, WithoutAGateRunsOnTheCallingThreadAndNeverFlags) {
    RecordIssues issues;
    auto caller = std::this_thread::get_id();
    // Without a gate the function runs inline. Its nullopt is passed on as an ordinary result, so
    // an empty return alone doesn't mean a time-out and no issue is recorded.
    auto result = callBlocking<int64_t>(
        [caller]() -> std::optional<int64_t> {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            return std::nullopt;
        },
        nullptr, issues);
    EXPECT_FALSE(result);
    EXPECT_TRUE(issues.empty());
    EXPECT_EQ(callBlocking<int64_t>([] { return std::optional<int64_t>(12); }, nullptr, issues),
              12);
}

TEST(CallBlocking, MapsTheGateOutcome) {
    // done
    {
        MediaGate gate(1, 5.0, 1, 5.0);
        RecordIssues issues;
        EXPECT_EQ(callBlocking<int64_t>([] { return std::optional<int64_t>(3); }, &gate, issues),
                  3);
        EXPECT_TRUE(issues.empty());
    }
    // skipped sets the flag like a time-out
    {
        // An allowance of 0 makes the gate skip every call, which gives a skip without any
        // waiting.
        MediaGate gate(1, 5.0, 0, 5.0);
        RecordIssues issues;
        EXPECT_FALSE(
            callBlocking<int64_t>([] { return std::optional<int64_t>(3); }, &gate, issues));
        EXPECT_TRUE(issues.contains(RecordIssues::metadataTimedOut()));
        EXPECT_FALSE(issues.contains(RecordIssues::mediaTimedOut()));
    }
    // timed out
    {
        MediaGate gate(1, 0.02, 2, 5.0);
        RecordIssues issues;
        auto release = std::make_shared<Event>();
        EXPECT_FALSE(callBlocking<int64_t>(
            [release] {
                release->wait();
                return std::optional<int64_t>(3);
            },
            &gate, issues));
        EXPECT_TRUE(issues.contains(RecordIssues::metadataTimedOut()));
        // The unit has to be let go and counted out before the block ends, so that no thread is
        // left behind for the next case.
        release->open();
        EXPECT_TRUE(eventually([&] { return gate.abandonedCount() == 0; }));
    }
    // cancelled sets nothing
    {
        MediaGate gate(1, 5.0, 1, 5.0);
        RecordIssues issues;
        CancellationSource cancel;
        // The result is empty as with a time-out, but no issue is recorded, so a cancelled scan
        // doesn't mark the file as slow.
        cancel.cancel();
        EXPECT_FALSE(callBlocking<int64_t>([] { return std::optional<int64_t>(3); }, &gate, issues,
                                           cancel.token()));
        EXPECT_TRUE(issues.empty());
    }
}

}  // namespace
}  // namespace kel

/*
 * Checks how a source's cancellation reaches its tokens and their handlers, on one thread and
 * across two. A handler stays registered only while the object returned by onCancel lives, so the
 * tests hold that object in a local even where they never read it.
 */
#include "model/Cancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kel {
namespace {

TEST(Cancellation, DefaultTokenIsNeverCancelled) {
    CancellationToken token;
    EXPECT_FALSE(token.isCancelled());
    EXPECT_FALSE(token.canBeCancelled());
    int calls = 0;
    auto registration = token.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(Cancellation, HandlersRunOnceAndOnlyWhileRegistered) {
    CancellationSource source;
    CancellationToken token = source.token();
    int first = 0, second = 0;
    auto r1 = token.onCancel([&] { ++first; });
    {
        auto r2 = token.onCancel([&] { ++second; });
    }  // r2 removed
    // The second call must change nothing: first stays at 1.
    source.cancel();
    source.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // Registering on a cancelled token runs the handler at once.
    int late = 0;
    auto r3 = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(Cancellation, CancelFromAnotherThread) {
    CancellationSource source;
    std::atomic<int> calls{0};
    auto registration = source.token().onCancel([&] { calls++; });
    std::thread t([&] { source.cancel(); });
    // Joining first guarantees that cancel() has returned before the count is read.
    t.join();
    EXPECT_EQ(calls.load(), 1);
}

TEST(Cancellation, ThrowIfCancelled) {
    CancellationSource source;
    EXPECT_NO_THROW(source.token().throwIfCancelled());
    source.cancel();
    EXPECT_THROW(source.token().throwIfCancelled(), CancellationError);
}

}  // namespace
}  // namespace kel
